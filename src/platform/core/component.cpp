/*
 * Ties a component's enabled flag to its hooks and to the engine's lists. While the object is
 * under construction SetEnabled only records the flag, which Engine::ActivateTree reads later;
 * after that it registers, queues Start and calls the hooks itself. Routine calls go to the
 * engine's scheduler with this component as owner.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene_object.h"

namespace engine {

Component::~Component() {
    if (object_ && registryIndex_ >= 0) object_->scene().engine().Unregister(*this);
}

Transform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return object_->scene();
}
Engine& Component::engine() const {
    return object_->scene().engine();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyPending_ && object_ && object_->activeInHierarchy() && !object_->constructing_;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_ || object_->constructing_) return;
    Engine& e = engine();
    if (!on) {
        if (hookEnabled_) {
            hookEnabled_ = false;
            e.Unregister(*this);
            OnDisable();
        }
        return;
    }
    if (!object_->activeInHierarchy() || hookEnabled_) return;
    // Awake may destroy this component or disable it again, so both are checked before it is
    // registered.
    Handle<Component> self(this);
    if (!awoken_) {
        awoken_ = true;
        Awake();
        if (!self || !enabled_) return;
    }
    hookEnabled_ = true;
    e.Register(*this);
    e.QueueStart(*this);
    OnEnable();
}

RoutineId Component::StartRoutine(Routine routine) {
    // Being disabled does not refuse a routine as long as the object is active; an inactive object
    // does, and the caller gets an empty id.
    if (!isActiveAndEnabled() && !(object_ && object_->activeInHierarchy())) {
        Debug::LogWarning("A routine was not started because its object '" + object_->name() +
                          "' is inactive");
        return {};
    }
    return engine().routines().Start(*this, std::move(routine), false);
}

RoutineId Component::StartDetachedRoutine(Routine routine) {
    return engine().routines().Start(*this, std::move(routine), true);
}

void Component::StopRoutine(RoutineId id) {
    engine().routines().Stop(id);
}
void Component::StopAllRoutines() {
    engine().routines().StopOwnedBy(this, false);
}

}  // namespace engine
