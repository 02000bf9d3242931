#pragma once
// Every game behaviour is a Component on a SceneObject. The engine calls the hooks below at fixed moments
// of the frame; each hook is a no-op by default. The default FixedUpdate, Update and LateUpdate mark the
// component so that the frame loop stops calling them: an override must not call the base version.
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace engine {

class SceneObject;
class Transform;
class Collider2D;
class Engine;
class Scene;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    // "On creation": once, when the object is first active (at spawn, in hierarchy order).
    virtual void Awake() {}
    // "On activation" / deactivation: every time, parent first. Routines end before OnDisable runs.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Once, before the component's first frame tick (and before its first physics tick).
    virtual void Start() {}
    // Each physics tick (fixed 0.02 s of game time).
    virtual void FixedUpdate() { skipFixedUpdate_ = true; }
    // Start of an overlap, delivered after the physics step. Must not assume `other` outlives the call.
    virtual void OnTriggerEnter2D(Collider2D& other) {}
    // Each frame tick / late frame tick.
    virtual void Update() { skipUpdate_ = true; }
    virtual void LateUpdate() { skipLateUpdate_ = true; }
    // Focus gained (true) or lost (false).
    virtual void OnApplicationFocus(bool focused) {}
    // Just before the component is destroyed (with its object or alone).
    virtual void OnDestroy() {}

    SceneObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    Scene& scene() const;

    // A disabled component gets no hooks but OnDisable; its object stays as it is.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Starts a routine now: it runs to its first wait before this call returns.
    RoutineId StartRoutine(Routine routine);
    // Starts a routine that deactivation does not end (awaited delays); destruction still ends it.
    RoutineId StartDetachedRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();  // ends every routine of this component but the detached ones

    // Convenience look-ups on the own object.
    template <class T>
    T* GetComponent() const;

  private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool hookEnabled_ = false;  // OnEnable ran without a matching OnDisable
    int registryIndex_ = -1;    // slot in the engine's list of live components while active and enabled
    int hookIndex_[3] = {-1, -1, -1};  // slots in the fixed, frame and late tick lists
    bool startQueued_ = false;
    bool destroyPending_ = false;
    bool skipFixedUpdate_ = false;
    bool skipUpdate_ = false;
    bool skipLateUpdate_ = false;
};

}  // namespace engine
