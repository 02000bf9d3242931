#pragma once
// A scene: the root objects of one loaded scene (or of the persistent scene).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/template.h"

namespace engine {

class Engine;

class Scene {
  public:
    Scene(Engine& engine, int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return engine_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // Creates an empty object at the scene root (or under parent), active, with hooks run at once.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

    // Spawns a fresh copy of a template: at its stored pose, or at a world position and rotation, at the
    // root or under a parent (keeping the given world pose). Awake/OnEnable run in hierarchy order once
    // the whole tree stands. Returns null (and logs) for a null template.
    SceneObject* Instantiate(const TemplateRef& t, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const TemplateRef& t, Vec3 position, float rotationDegrees,
                             SceneObject* parent = nullptr);

    // Look-ups over active objects, roots in order, depth first.
    SceneObject* Find(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const {
        for (auto& r : roots_)
            if (r->activeSelf())
                if (T* t = r->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& r : roots_)
            if (r->activeSelf())
                for (T* t : r->GetComponentsInChildren<T>()) out.push_back(t);
        return out;
    }

  private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* Spawn(const TemplateRef& t, SceneObject* parent, const Vec3* position,
                       float rotationDegrees);
    std::unique_ptr<SceneObject> DetachRoot(SceneObject& o);
    void AdoptRoot(std::unique_ptr<SceneObject> o);

    Engine& engine_;
    int buildIndex_;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    bool building_ = false;  // a scene builder is running: hooks wait until the scene stands
};

}  // namespace engine
