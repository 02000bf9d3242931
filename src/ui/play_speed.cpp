/*
 * The setters store a flag and then rewrite the clock from both flags, whereas OnDisable resets
 * the clock alone, so enabling the component again brings the stored choice back.
 */
#include "ui/play_speed.h"

#include "platform/core/engine.h"

void PlaySpeed::SetPaused(bool on) {
    paused_ = on;
    Apply();
}

void PlaySpeed::SetDoubleSpeed(bool on) {
    double_ = on;
    Apply();
}

void PlaySpeed::Apply() {
    engine().clock().SetTimeScale(ChosenTimeScale());
}

void PlaySpeed::OnDisable() {
    engine().clock().SetTimeScale(kNormalSpeed);
}
