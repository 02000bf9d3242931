#pragma once
// The main menu over three vehicle kinds of the real car templates, with the level scene and its screen
// flow registered behind it, for tests that use the garage, the play button and the way back home.
#include <string>

#include "content/menu_scene.h"
#include "platform/assets/assets.h"
#include "progress/player_manager.h"
#include "ui/flow_fixture.h"
#include "ui/tap_to_play.h"

namespace testing_support {

struct KindStats {
    const char* carTemplate;
    float speed;
    int32_t health;
    int32_t earning;
};

class MenuFixture : public FlowFixture {
  public:
    MenuFixture() {
        level.data.players->players.clear();
        for (const KindStats& k : {KindStats{"car_red", 2.2f, 2, 10}, KindStats{"car_taxi", 3.5f, 4, 10},
                                   KindStats{"car_van", 0.1f, 3, 20}}) {
            InfoPlayerSO kind;
            kind.SetPlayerTemplates({engine.templates().Find(k.carTemplate)});
            kind.SetSpeed(k.speed);
            kind.SetHealth(k.health);
            kind.SetEarning(k.earning);
            level.data.players->players.push_back(kind);
        }
    }

    // Builds the menu and runs its first frame.
    void LoadMenu() {
        content::RegisterMenuScene(engine, level.data);
        content::RegisterLevelSceneWithFlow(engine, level.data, ExactSettings());
        engine.LoadSceneNow(0);
        engine.Tick();
    }

    PlayerManager& garage() const { return *engine.FindObjectOfType<PlayerManager>(); }
    RelatedParameter& labels() const { return *engine.FindObjectOfType<RelatedParameter>(); }
    // The text of one label of the garage, by its object path under the stats card ("SpeedRow/Next").
    std::string Label(const std::string& path) const {
        engine::SceneObject* stats = engine.Find("Stats");
        engine::SceneObject* o = stats ? stats->FindChild(path) : nullptr;
        return o ? o->GetComponent<engine::Text>()->text() : "<no label " + path + ">";
    }
    std::string ShownPicture() const { return garage().playerShowUI->sprite().path(); }
    // Taps a button of the active scene by its object's name and runs the frame in which the tap lands.
    void Tap(const std::string& name) {
        engine::SceneObject* o = engine.Find(name);
        ASSERT_NE(o, nullptr) << name;
        o->GetComponent<engine::Button>()->Click();
        engine.Tick();
    }
    int SceneIndex() const {
        return engine.FindObjectOfType<MapManager>() ? 1 : engine.Find("MenuCanvas") ? 0 : -1;
    }

    engine::Assets& assets = engine.AddModule<engine::Assets>();
};

}  // namespace testing_support
