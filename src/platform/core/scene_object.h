#pragma once
// A node of the scene: name, tag, active flag, transform, components, ordered children.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/transform.h"

namespace engine {

class Scene;

class SceneObject : public Object {
  public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Activation propagates parent first (OnEnable), deactivation ends routines then calls OnDisable.
    void SetActive(bool active);
    bool isDestroyed() const { return destroyPending_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    size_t ChildCount() const { return children_.size(); }
    // Creates an empty child at the parent's origin.
    SceneObject& AddChild(std::string name);
    // Reparents, keeping the world pose (or the local values when keepWorld is false); null means root.
    void SetParent(SceneObject* newParent, bool keepWorld = true);
    // Searches the direct children by name; a path "a/b" walks down.
    SceneObject* FindChild(std::string_view path) const;
    bool IsDescendantOf(const SceneObject& ancestor) const;

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        AttachComponent(std::move(owned));
        return ref;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first component of type T on this object (enabled or not).
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
        return out;
    }
    // First component of type T on this object or a descendant, self first, depth first; only active
    // objects unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitDepthFirst(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    // Every component of type T in hierarchy order (parent before children, siblings in order).
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitDepthFirst(includeInactive, [&](const SceneObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Component of type T on this object or its nearest ancestor.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    // Visits this object and its descendants depth first while visit returns true; skips inactive
    // subtrees unless includeInactive.
    void VisitDepthFirst(bool includeInactive, const std::function<bool(const SceneObject&)>& visit) const;

    // Removes one component (deferred to the end of the frame like object destruction).
    void DestroyComponent(Component& c);

  private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class Transform;

    void AttachComponent(std::unique_ptr<Component> c);
    bool VisitImpl(bool includeInactive, const std::function<bool(const SceneObject&)>& visit) const;
    void SetSceneRecursive(Scene* scene);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform transform_{*this};
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    bool constructing_ = false;  // built by a template or scene builder: hooks wait until it is placed
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace engine
