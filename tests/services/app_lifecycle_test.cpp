#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/level_scene.h"
#include "platform/app/app.h"
#include "platform/app/screen_settings.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "services/app_lifecycle.h"
#include "ui/play_speed.h"

namespace {

namespace fs = std::filesystem;

enum class Holds { FrameRate, KeepActive, Both };

// One app run whose scene 0 holds the chosen lifecycle components, built the way the level scene builds
// them: the run's single instances first, then the scene's FrameRate.
class AppRun {
  public:
    AppRun() {
        engine_.RegisterScene(0, {"Scene", nullptr, [this](engine::Scene& s) {
                                      if (holds_ != Holds::FrameRate) {
                                          s.CreateObject("KeepGameActiveInNotification")
                                              .AddComponent<KeepGameActiveInNotification>();
                                          s.CreateObject("SetSleepTimeout").AddComponent<SetSleepTimeout>();
                                      }
                                      if (holds_ != Holds::KeepActive)
                                          s.CreateObject("FrameRate").AddComponent<FrameRate>();
                                  }});
    }
    void Load(Holds holds) {
        holds_ = holds;
        engine_.LoadSceneNow(0);
        engine_.Tick();
    }
    // Root objects of that name, and root objects carrying a T, over the active and persistent scenes.
    int Objects(const char* name) {
        int n = 0;
        for (engine::Scene* s : {&engine_.activeScene(), &engine_.persistentScene()})
            for (const auto& o : s->roots()) n += o->name() == name;
        return n;
    }
    template <class T>
    int Carrying() {
        int n = 0;
        for (engine::Scene* s : {&engine_.activeScene(), &engine_.persistentScene()})
            for (const auto& o : s->roots()) n += o->GetComponent<T>() != nullptr;
        return n;
    }

    engine::Engine engine_;
    engine::Audio& audio_ = engine_.AddModule<engine::Audio>(engine_);
    engine::ScreenSettings& screen_ = engine_.AddModule<engine::ScreenSettings>(engine_);

  private:
    Holds holds_ = Holds::Both;
};

TEST(AppLifecycle, FocusLossFreezesOrKeepsTheGameByWhichComponentsAreAlive) {
    struct Case {
        const char* name;
        std::vector<Holds> loads;  // scenes loaded one after the other
        float lostScale;
        bool lostPaused;
    };
    for (const Case& c :
         {Case{"FrameRate alone", {Holds::FrameRate}, 0, true},
          Case{"KeepGameActiveInNotification alone", {Holds::KeepActive}, 1, false},
          Case{"both in one scene", {Holds::Both}, 0, true},
          Case{
              "both, the scene's FrameRate after the run's instance", {Holds::Both, Holds::Both}, 0, true}}) {
        SCOPED_TRACE(c.name);
        AppRun run;
        engine::Engine& engine_ = run.engine_;
        for (Holds h : c.loads) run.Load(h);
        engine_.clock().SetTimeScale(1);
        const double before = engine_.clock().time();
        engine_.NotifyFocus(false);
        EXPECT_EQ(engine_.clock().timeScale(), c.lostScale);
        EXPECT_EQ(run.audio_.paused(), c.lostPaused);
        engine_.TickFrames(5);
        EXPECT_EQ(engine_.clock().time() > before, !c.lostPaused) << "game time runs only when not frozen";
        engine_.NotifyFocus(true);
        EXPECT_EQ(engine_.clock().timeScale(), 1);
        EXPECT_FALSE(run.audio_.paused());
    }
}

TEST(AppLifecycle, TwoSceneLoadsKeepOneOfEachSingleInstanceAndSetTheSleepTimeOutOnce) {
    AppRun run;
    run.Load(Holds::Both);
    KeepGameActiveInNotification* keep = KeepGameActiveInNotification::Instance();
    SetSleepTimeout* sleep = SetSleepTimeout::Instance();
    run.Load(Holds::Both);
    EXPECT_EQ(KeepGameActiveInNotification::Instance(), keep);
    EXPECT_EQ(SetSleepTimeout::Instance(), sleep);
    EXPECT_EQ(run.Objects("KeepGameActiveInNotification"), 2)
        << "a later copy removes itself, not its object";
    EXPECT_EQ(run.Carrying<KeepGameActiveInNotification>(), 1);
    EXPECT_EQ(run.Carrying<SetSleepTimeout>(), 1);
    EXPECT_EQ(run.screen_.sleepTimeoutSets(), 1);
    EXPECT_EQ(run.screen_.sleepTimeout(), engine::ScreenSettings::kSystemSetting);
}

TEST(AppLifecycle, FrameRateAsksForSixtyFramesWithVsyncOff) {
    AppRun run;
    run.engine_.clock().SetTargetFrameRate(30);
    run.screen_.SetVSyncCount(1);
    run.Load(Holds::FrameRate);
    EXPECT_EQ(run.engine_.clock().targetFrameRate(), 60);
    EXPECT_EQ(run.screen_.vSyncCount(), 0);
}

TEST(AppLifecycle, RegainingFocusRestoresThePlayersChosenSpeed) {
    struct Case {
        bool doubleSpeed, paused;
        float scale;
    };
    for (Case c : {Case{false, false, 1}, Case{true, false, 2}, Case{true, true, 0}}) {
        for (Holds holds : {Holds::FrameRate, Holds::KeepActive}) {
            AppRun run;
            run.Load(holds);
            PlaySpeed& speed = run.engine_.activeScene().CreateObject("PlaySpeed").AddComponent<PlaySpeed>();
            speed.SetDoubleSpeed(c.doubleSpeed);
            speed.SetPaused(c.paused);
            run.engine_.NotifyFocus(false);
            run.engine_.NotifyFocus(true);
            EXPECT_EQ(run.engine_.clock().timeScale(), c.scale) << c.doubleSpeed << c.paused;
            EXPECT_EQ(speed.ChosenTimeScale(), c.scale) << "the choice itself is untouched";
        }
    }
}

// The window's own focus events reach the scene's lifecycle components: play and sound stop while the
// window is away and go on when it is back.
TEST(AppLifecycle, TheWindowFreezesPlayWhileItHasNoFocus) {
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_focus_" + std::to_string(::getpid()));
    engine::AppOptions options;
    options.headless = false;
    options.frames = 3;
    options.dataDir = dir.string();
    // SDL's software renderer on the window's own pixels: no GL driver is loaded inside the test.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    engine::App app(options);
    ASSERT_TRUE(app.ready()) << "the offscreen video driver gives every test a window";
    engine::Engine& e = app.engine();
    e.RegisterScene(0, {"Scene", nullptr, [](engine::Scene& s) { content::BuildAppSettings(s); }});
    e.LoadSceneNow(0);
    struct Step {
        Uint8 event;
        float scale;
        bool paused;
    };
    for (Step step :
         {Step{SDL_WINDOWEVENT_FOCUS_LOST, 0, true}, Step{SDL_WINDOWEVENT_FOCUS_GAINED, 1, false}}) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = step.event;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
        ASSERT_EQ(app.Run(), 0);
        EXPECT_EQ(e.clock().timeScale(), step.scale);
        ASSERT_NE(e.module<engine::Audio>(), nullptr);
        EXPECT_EQ(e.module<engine::Audio>()->paused(), step.paused);
    }
    fs::remove_all(dir);
}

}  // namespace
