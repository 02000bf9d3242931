#pragma once
// A level scene with its screen flow (popups, HUD header, coin pile, ad layer, play tracking) over small
// code-made levels, with the tween library and the ad stand-in, for tests that play the end of a level.
#include <string>
#include <vector>

#include "content/ui_templates.h"
#include "platform/core/log.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/sdk_services.h"
#include "platform/tween/tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/database/record_holders.h"
#include "services/admob_manager.h"
#include "services/firebase_init.h"
#include "services/network_reachability.h"
#include "services/play_count.h"
#include "support/level_fixture.h"
#include "ui/hud.h"
#include "ui/popup_controller.h"
#include "ui/popup_motion.h"
#include "ui/reward_manager.h"
#include "ui/screen_manager.h"
#include "ui/ui_result.h"

namespace testing_support {

class FlowFixture {
  public:
    explicit FlowFixture(int levels = 3) {
        // Events stay off until a test calls SendEvents(), whatever the build's own debug flag.
        engine::Debug::SetDebugBuild(true);
        Database::ForgetLiveRecords();
        NetworkReachability::SetReachable(true);
        for (int i = 0; i < levels; ++i) {
            LevelLayout layout;
            layout.name = "FlowLevel" + std::to_string(i);
            layout.markers.push_back({{0, -2, 0}});
            level.AddLevel(layout);
        }
    }
    ~FlowFixture() {
        NetworkReachability::SetReachable(true);
        engine::Debug::SetDebugBuild(wasDebug_);
    }

    // Builds the level scene with its flow and runs its first frame.
    void Load() {
        content::RegisterLevelSceneWithFlow(engine, level.data, ExactSettings());
        engine.LoadSceneNow(1);
        engine.Tick();
    }
    // A release build whose analytics start-up has completed: events are sent.
    void SendEvents() {
        engine::Debug::SetDebugBuild(false);
        FirebaseInit::Instance()->isInitialized = true;
    }

    ScreenManager& screen() const { return *engine.FindObjectOfType<ScreenManager>(); }
    PopupController& popups() const { return *engine.FindObjectOfType<PopupController>(); }
    UIResult& ui() const { return *popups().result->GetComponent<UIResult>(); }
    engine::SceneObject& resultPopup() const { return *popups().result; }
    MapManager& map() const { return *engine.FindObjectOfType<MapManager>(); }

    // Ticks until the given game time has passed.
    void Seconds(double seconds) { level.RunSeconds(seconds); }
    // Ticks until the result popup shows, at most the given number of frames; false when it never does.
    bool RunUntilPopup(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (resultPopup().activeInHierarchy()) return true;
            engine.Tick();
        }
        return resultPopup().activeInHierarchy();
    }
    // Presses a popup button as a tap would and runs the frame in which the tap lands.
    bool Press(const char* which) {
        const bool pressed = PressResultPopupButton(engine, which);
        engine.Tick();
        return pressed;
    }

    int32_t SavedCoins() const { return Database::CurrencyData::GetCurrencyData().coin; }
    std::string Saved(const char* key) const { return DataPrefs::LoadData(key); }
    // How often the catalogue entry of that name was started.
    int Played(const std::string& name) const {
        int n = 0;
        AudioManager* manager = AudioManager::Instance();
        if (!manager) return 0;
        for (const engine::AudioCall& call : level.audio.nullBackend()->calls())
            for (const Sound& s : manager->sounds)
                if (call.kind == engine::AudioCall::Kind::Play && s.source &&
                    s.source->index() == call.channel && s.clipName == name)
                    ++n;
        return n;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& e : level.analytics.events) names.push_back(e.name);
        return names;
    }

    LevelFixture level;
    engine::Engine& engine = level.engine;
    engine::Tweens& tweens = engine.AddModule<engine::Tweens>(engine);
    sdk::LocalAds& ads = sdk::InstallLocalAds(engine);

  private:
    bool wasDebug_ = engine::Debug::isDebugBuild();
};

}  // namespace testing_support
