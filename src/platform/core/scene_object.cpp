/*
 * Keeps the tree of scene objects consistent: parents own their children, and each object holds
 * its own active flag, from which the effective state is derived through its ancestors. Changes to
 * activity or parentage compare that effective state before and after, and call the engine only
 * when it flips. While an object is under construction, these calls and the component hooks are
 * skipped.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Components go before children so that a component's destructor still sees its subtree.
    components_.clear();
    children_.clear();
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Read before the flag changes, since only a change of effective state counts: toggling an
    // object under an inactive parent leaves both values false and calls nothing.
    bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    if (constructing_) return;
    bool nowActive = activeInHierarchy();
    Engine& e = scene_->engine();
    if (wasActive && !nowActive) e.DeactivateTree(*this);
    if (!wasActive && nowActive) e.ActivateTree(*this);
}

SceneObject& SceneObject::AddChild(std::string name) {
    auto child = std::make_unique<SceneObject>(*scene_, std::move(name));
    child->constructing_ = constructing_;
    child->parent_ = this;
    SceneObject& ref = *child;
    children_.push_back(std::move(child));
    ref.transform_.MarkDirty();
    return ref;
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->IsDescendantOf(*this))) {
        Debug::LogError("SetParent refused: '" + name_ + "' cannot become a child of its own subtree");
        return;
    }
    // The world pose depends on the old parent chain, so it is captured before the links change.
    Vec3 worldPos = transform_.position();
    float worldRot = transform_.rotation();
    Vec3 worldScale = transform_.lossyScale();
    bool wasActive = activeInHierarchy();

    std::unique_ptr<SceneObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == this; });
        // Ownership moves into self before the erase, which would otherwise destroy this object in
        // the middle of its own method.
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = scene_->DetachRoot(*this);
    }
    parent_ = newParent;
    if (newParent) {
        if (newParent->scene_ != scene_) SetSceneRecursive(newParent->scene_);
        newParent->children_.push_back(std::move(self));
    } else {
        scene_->AdoptRoot(std::move(self));
    }
    if (keepWorld) {
        // The local scale is the world scale divided per axis by the parent's: 6 under a parent of
        // 2 becomes 3. A parent scale near zero leaves the value undivided.
        Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3{1, 1, 1};
        auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        transform_.localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                                  safeDiv(worldScale.z, ps.z)};
        transform_.MarkDirty();
        transform_.SetRotation(worldRot);
        transform_.SetPosition(worldPos);
    } else {
        transform_.MarkDirty();
    }
    if (constructing_) return;
    bool nowActive = activeInHierarchy();
    Engine& e = scene_->engine();
    if (wasActive && !nowActive) e.DeactivateTree(*this);
    if (!wasActive && nowActive) e.ActivateTree(*this);
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* cur = this;
    // Each pass consumes one path segment and takes the first child with that name, with no
    // backtracking. For "a/b" it finds a, then b inside it; an empty path returns this object.
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

void SceneObject::VisitDepthFirst(bool includeInactive,
                                  const std::function<bool(const SceneObject&)>& visit) const {
    // Ancestors are checked once here; VisitImpl then needs only each object's own flag on the way
    // down.
    if (!includeInactive && !activeInHierarchy()) return;
    VisitImpl(includeInactive, visit);
}

bool SceneObject::VisitImpl(bool includeInactive,
                            const std::function<bool(const SceneObject&)>& visit) const {
    // True skips this subtree yet lets siblings continue; false, which comes from visit, ends the
    // entire walk.
    if (!includeInactive && !activeSelf_) return true;
    if (!visit(*this)) return false;
    for (auto& c : children_)
        if (!c->VisitImpl(includeInactive, visit)) return false;
    return true;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.object_ = this;
    components_.push_back(std::move(c));
    if (constructing_ || !activeInHierarchy()) return;
    Engine& e = scene_->engine();
    Handle<Component> h(&ref);
    ref.awoken_ = true;
    ref.Awake();
    // Awake can destroy or disable the component or deactivate the object, so its state is checked
    // again before registration and OnEnable.
    if (!h || !ref.enabled_ || ref.destroyPending_ || !activeInHierarchy()) return;
    ref.hookEnabled_ = true;
    e.Register(ref);
    e.QueueStart(ref);
    ref.OnEnable();
}

void SceneObject::DestroyComponent(Component& c) {
    scene_->engine().Destroy(c);
}

}  // namespace engine
