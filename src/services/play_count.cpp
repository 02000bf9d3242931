/*
 * OnEnable claims the shared handle when it is empty or already its own, so enabling the same
 * counter again keeps it registered.
 */
#include "services/play_count.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

engine::Handle<PlayCount> PlayCount::instance_;

void PlayCount::OnEnable() {
    if (instance_ && instance_.get() != this) {
        gameObject().DestroyComponent(*this);  // the object itself stays
        return;
    }
    instance_ = this;
    engine().DontDestroyOnLoad(gameObject());
}
