/*
 * Focus changes and ResumeGame all end in SetRunning, which moves the engine clock and the audio
 * module together. The speed to resume at is looked up from PlaySpeed on each call and not saved
 * at the pause. The two single-instance components share one pattern: the first claims the static
 * handle and keeps its object across scene loads, and a later copy destroys only its own
 * component.
 */
#include "services/app_lifecycle.h"

#include "platform/app/screen_settings.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "ui/play_speed.h"

engine::Handle<SetSleepTimeout> SetSleepTimeout::instance_;
engine::Handle<KeepGameActiveInNotification> KeepGameActiveInNotification::instance_;

namespace AppLifecycle {

float ChosenTimeScale(engine::Engine& engine) {
    // Focus changes are rare: looking the level play's speed up each time costs nothing.
    if (const PlaySpeed* speed = engine.FindObjectOfType<PlaySpeed>()) return speed->ChosenTimeScale();
    return PlaySpeed::kNormalSpeed;
}

void SetRunning(engine::Engine& engine, bool running) {
    // At double speed, losing focus sets 0 and regaining it asks PlaySpeed again, which gives
    // double speed back.
    engine.clock().SetTimeScale(running ? ChosenTimeScale(engine) : 0.0f);
    if (engine::Audio* audio = engine.module<engine::Audio>()) audio->SetPaused(!running);
}

}  // namespace AppLifecycle

void FrameRate::Awake() {
    engine().clock().SetTargetFrameRate(kTargetFrameRate);
    if (auto* screen = engine().module<engine::ScreenSettings>()) screen->SetVSyncCount(0);
}

void FrameRate::OnApplicationFocus(bool hasFocus) {
    AppLifecycle::SetRunning(engine(), hasFocus);
}

void SetSleepTimeout::Awake() {
    if (instance_ && instance_.get() != this) {
        gameObject().DestroyComponent(*this);
        return;
    }
    instance_ = this;
    engine().DontDestroyOnLoad(gameObject());
}

void SetSleepTimeout::OnEnable() {
    // A copy turned away in Awake must not touch the screen if it is still enabled.
    if (instance_.get() != this) return;
    auto* screen = engine().module<engine::ScreenSettings>();
    if (!screen) {
        engine::Debug::LogWarning("SetSleepTimeout: the engine has no screen settings; the time-out stays");
        return;
    }
    screen->SetSleepTimeout(engine::ScreenSettings::kSystemSetting);
}

void KeepGameActiveInNotification::OnEnable() {
    // The claim is made here, not in Awake, so it runs again on re-activation; the holder then
    // finds itself and passes.
    if (instance_ && instance_.get() != this) {
        gameObject().DestroyComponent(*this);
        return;
    }
    instance_ = this;
    engine().DontDestroyOnLoad(gameObject());
}

void KeepGameActiveInNotification::OnApplicationFocus(bool) {
    if (instance_.get() != this) return;
    ResumeGame();
}

void KeepGameActiveInNotification::ResumeGame() {
    AppLifecycle::SetRunning(engine(), true);
}
