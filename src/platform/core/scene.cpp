/*
 * Owns a scene's root objects and turns templates into live object trees. Spawning creates the
 * root, lets the template build it while hooks are held back, applies a requested world pose and
 * then has the engine finish construction. The lookups walk the roots in list order and do not
 * descend into inactive objects. Roots leave and enter through DetachRoot and AdoptRoot, which
 * pass ownership as the hierarchy changes.
 */
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

Scene::Scene(Engine& engine, int buildIndex, std::string name)
    : engine_(engine), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
    roots_.clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    if (parent) return parent->AddChild(std::move(name));
    auto o = std::make_unique<SceneObject>(*this, std::move(name));
    // A root takes its hold on hooks from the scene's flag, whereas a child made by AddChild
    // inherits its parent's.
    o->constructing_ = building_;
    SceneObject& ref = *o;
    roots_.push_back(std::move(o));
    return ref;
}

SceneObject* Scene::Spawn(const TemplateRef& t, SceneObject* parent, const Vec3* position,
                          float rotationDegrees) {
    if (!t) {
        Debug::LogError("Instantiate called with no template");
        return nullptr;
    }
    SceneObject* root;
    if (parent) {
        root = &parent->AddChild(t->name);
    } else {
        auto o = std::make_unique<SceneObject>(*this, t->name);
        root = o.get();
        roots_.push_back(std::move(o));
    }
    Handle<SceneObject> handle(root);
    // Must be set before build runs: AddChild copies the flag to children, and AttachComponent
    // skips Awake while it is set.
    root->constructing_ = true;
    if (t->build) t->build(*root);
    // Comes after build so that the requested pose replaces the stored one; with no position the
    // stored pose stays.
    if (position) root->transform().SetPositionAndRotation(*position, rotationDegrees);
    engine_.FinishConstruction(*root);
    return handle.get();
}

SceneObject* Scene::Instantiate(const TemplateRef& t, SceneObject* parent) {
    return Spawn(t, parent, nullptr, 0);
}

SceneObject* Scene::Instantiate(const TemplateRef& t, Vec3 position, float rotationDegrees,
                                SceneObject* parent) {
    return Spawn(t, parent, &position, rotationDegrees);
}

SceneObject* Scene::Find(std::string_view name) const {
    SceneObject* found = nullptr;
    for (auto& r : roots_) {
        r->VisitDepthFirst(false, [&](const SceneObject& o) {
            if (o.name() == name && !o.isDestroyed()) found = const_cast<SceneObject*>(&o);
            // Returning false ends the walk in this root at the first match; the check after it
            // keeps later roots from being searched.
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

std::vector<SceneObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& r : roots_)
        r->VisitDepthFirst(false, [&](const SceneObject& o) {
            if (o.tag() == tag && !o.isDestroyed()) out.push_back(const_cast<SceneObject*>(&o));
            return true;
        });
    return out;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    for (auto& r : roots_) {
        r->VisitDepthFirst(false, [&](const SceneObject& o) {
            if (o.tag() == tag && !o.isDestroyed()) found = const_cast<SceneObject*>(&o);
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

std::unique_ptr<SceneObject> Scene::DetachRoot(SceneObject& o) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &o; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

void Scene::AdoptRoot(std::unique_ptr<SceneObject> o) {
    o->SetSceneRecursive(this);
    roots_.push_back(std::move(o));
}

}  // namespace engine
