// What going on to the next level costs: from the result popup's load button to the end of the next
// level's first frame (the frame in which the tap lands and the pre-loaded level scene switches in, then
// the first frame of the new level, which fits the map and spawns the cars). The floor is one frame of
// the level loop while the player draws, in the same app: the switch costs one extra frame when the
// ratio is 2.
#include <string>

#include "content/level_scene.h"
#include "content/ui_templates.h"
#include "figure.h"
#include "level/map_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render_module.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/sdk_services.h"
#include "platform/tween/tweens.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"
#include "ui/popup_controller.h"
#include "ui/screen_manager.h"

namespace {

// The game headless, with every module of a play (drawing through the recording backend).
struct FlowApp {
    FlowApp() {
        engine::Debug::SetConsoleEnabled(false);
        store.OpenInMemory();
        engine::PrefsStore::Install(&store);
        Database::ForgetLiveRecords();
        e.AddModule<engine::Input>(e);
        e.AddModule<engine::Physics2D>(e);
        e.AddModule<engine::Audio>(e);
        e.AddModule<engine::Tweens>(e);
        e.AddModule<engine::RenderModule>(e);
        sdk::InstallLocalAds(e);
        content::RegisterLevelSceneWithFlow(e, content::LoadGameData(e));
        Util::SavedEntries::SetCurrentMapIndex(0);
        e.LoadSceneNow(1);
        e.TickFrames(3);
    }
    ~FlowApp() { engine::PrefsStore::Install(nullptr); }

    bool PopupShown() {
        PopupController* popups = e.FindObjectOfType<PopupController>();
        return popups && popups->result && popups->result->activeInHierarchy();
    }
    // A won level and its popup, as the player sees it before tapping on.
    void WinAndShowPopup() {
        e.FindObjectOfType<ScreenManager>()->ShowUIResult(true, 3, 20);
        for (int i = 0; i < 120 && !PopupShown(); ++i) e.Tick();
        e.TickFrames(5);
    }

    engine::PrefsStore store;
    engine::Engine e;
};

void BM_NextLevelSwitch(benchmark::State& state) {
    FlowApp app;
    for (auto _ : state) {
        state.PauseTiming();
        app.WinAndShowPopup();
        state.ResumeTiming();
        if (!PressResultPopupButton(app.e, "load")) {
            state.SkipWithError("the load button is not shown");
            break;
        }
        app.e.Tick();  // the tap lands; the next level scene switches in at the end of the frame
        app.e.Tick();  // the next level's first frame
    }
}
BENCHMARK(BM_NextLevelSwitch)->Unit(benchmark::kMicrosecond);

void BM_LevelFrame(benchmark::State& state) {
    FlowApp app;
    for (auto _ : state) app.e.Tick();
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndReport(argc, argv,
                               {{"next level switch", "BM_NextLevelSwitch", "BM_LevelFrame", 1, "us"}});
}
