#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/headless_runner.h"
#include "content/level_scene.h"
#include "content/ui_templates.h"
#include "driving/collision_box.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "driving/line.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/render_module.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/sdk_services.h"
#include "platform/tween/tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"
#include "support/drawn_rects.h"
#include "ui/hud.h"
#include "ui/play_controls.h"
#include "ui/play_speed.h"
#include "ui/screen_manager.h"
#include "ui/ui_result.h"

// The player's controls in a real level scene: redrawing a line by tapping its car, undo, the Go-button
// setting, pause and double speed. Touches go through the input module as a finger's would.
namespace {

std::vector<content::ScriptStroke> Solution(int level) {
    std::vector<content::ScriptStroke> strokes;
    const std::string file =
        fmt::format("{}/scenarios/solutions/level_{:02}.json", STREETSCRIBE_TESTS_DIR, level);
    EXPECT_EQ(content::ParseStrokeScript(file, strokes), "");
    return strokes;
}

class PlayControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_.OpenInMemory();
        engine::PrefsStore::Install(&store_);
        Database::ForgetLiveRecords();
    }
    void TearDown() override {
        e_.reset();
        engine::PrefsStore::Install(nullptr);
    }

    void Load(int levelIndex) {
        e_ = std::make_unique<engine::Engine>();
        e_->AddModule<engine::Input>(*e_);
        e_->AddModule<engine::Physics2D>(*e_);
        e_->AddModule<engine::Audio>(*e_);
        e_->AddModule<engine::Tweens>(*e_);
        e_->AddModule<engine::RenderModule>(*e_);
        sdk::InstallLocalAds(*e_);
        results_ = &e_->AddModule<ResultJournal>();
        content::Register(*e_);  // the traffic's templates: levels with bots need them
        content::GameData data = content::LoadGameData(*e_);
        content::RegisterLevelSceneWithFlow(*e_, data);
        Util::SavedEntries::SetCurrentMapIndex(levelIndex);
        e_->LoadSceneNow(MapManager::kLevelScene);
        e_->Tick();  // the level loader spawns the cars in its first late tick
        map_ = e_->FindObjectOfType<MapManager>();
        controls_ = e_->FindObjectOfType<PlayControls>();
        ASSERT_NE(map_, nullptr);
        ASSERT_NE(controls_, nullptr);
    }

    // Plays one stroke of a solution (map frame) from this frame on, one point per frame, then lifts.
    void Draw(const content::ScriptStroke& stroke) {
        auto s = stroke;
        s.frame = e_->clock().frameCount() + 1;
        content::AddStrokeInput(*e_, {s});
        e_->TickFrames(static_cast<int>(s.points.size()) + 2);
    }
    // A tap on car i where it stands.
    void TapCar(int i) {
        engine::Vec3 at = Car(i).transform().position();
        engine::Vec3 screen = engine::Camera::main(*e_)->WorldToScreenPoint(at);
        content::ScriptStroke tap;
        tap.space = content::ScriptStroke::Space::Screen;
        tap.frame = e_->clock().frameCount() + 1;
        tap.points = {{screen.x, screen.y}};
        content::AddStrokeInput(*e_, {tap});
        e_->TickFrames(2);
    }
    FollowPathManager& Path(int i) { return *map_->FollowPaths().at(i); }
    Line& LineOf(int i) { return *Path(i).GetComponent<Line>(); }
    engine::SceneObject& Car(int i) { return Path(i).currentCar->gameObject(); }
    bool Started() {
        for (auto& p : map_->FollowPaths())
            if (p->HasStarted()) return true;
        return false;
    }
    bool Shown(const engine::Handle<engine::Button>& b) { return b && b->gameObject().activeInHierarchy(); }
    // Ticks until a result is reported (or the budget runs out); the number of frames it took.
    int FramesToResult(int budget) {
        for (int i = 1; i <= budget; ++i) {
            e_->Tick();
            if (!results_->entries.empty()) return i;
        }
        return -1;
    }

    engine::PrefsStore store_;
    std::unique_ptr<engine::Engine> e_;
    ResultJournal* results_ = nullptr;
    MapManager* map_ = nullptr;
    PlayControls* controls_ = nullptr;
};

TEST_F(PlayControlsTest, TappingACarClearsItsLineAndARedrawnLineWins) {
    Load(1);  // level 2: two cars
    auto solution = Solution(2);
    // A wrong line for the first car: a short stroke up its road.
    content::ScriptStroke wrong = solution[0];
    wrong.points.resize(8);
    Draw(wrong);
    EXPECT_EQ(map_->LineUserDraw(), 1);
    EXPECT_TRUE(LineOf(0).IsLineCompleted());
    EXPECT_TRUE(controls_->undoButton->interactable());

    TapCar(0);
    EXPECT_EQ(map_->LineUserDraw(), 0);
    EXPECT_FALSE(LineOf(0).IsLineCompleted());
    EXPECT_TRUE(Path(0).Points().empty());
    EXPECT_FALSE(controls_->undoButton->interactable()) << "nothing left to undo";

    Draw(solution[0]);
    Draw(solution[1]);
    EXPECT_EQ(map_->LineUserDraw(), 2);
    ASSERT_GT(FramesToResult(1500), 0);
    EXPECT_TRUE(results_->entries.front().isWin);
}

TEST_F(PlayControlsTest, UndoClearsTheLatestLineAndNothingOnceTheCarsStart) {
    Load(1);
    auto solution = Solution(2);
    Draw(solution[0]);
    Draw(solution[1]);
    EXPECT_EQ(map_->LineUserDraw(), 2);
    controls_->Undo();  // within the start delay: the start is called off
    EXPECT_EQ(map_->LineUserDraw(), 1);
    EXPECT_TRUE(LineOf(0).IsLineCompleted());
    EXPECT_FALSE(LineOf(1).IsLineCompleted());
    e_->TickFrames(60);
    EXPECT_FALSE(Started());

    Draw(solution[1]);
    e_->TickFrames(31);
    ASSERT_TRUE(Started());
    EXPECT_FALSE(Shown(controls_->undoButton));
    const size_t points = Path(1).Points().size();
    controls_->Undo();
    TapCar(0);
    EXPECT_EQ(map_->LineUserDraw(), 2);
    EXPECT_EQ(Path(1).Points().size(), points);
    EXPECT_TRUE(LineOf(0).IsLineCompleted());
}

TEST_F(PlayControlsTest, WithoutTheGoSettingTheCarsStartHalfASecondAfterTheLastLine) {
    Load(0);
    content::ScriptStroke stroke = Solution(1)[0];
    stroke.frame = e_->clock().frameCount() + 1;
    content::AddStrokeInput(*e_, {stroke});
    while (map_->LineUserDraw() == 0) e_->Tick();
    const double completedAt = e_->clock().time();
    while (!Started()) e_->Tick();
    EXPECT_NEAR(e_->clock().time() - completedAt, Line::kStartDelaySeconds, 1.0 / 60 + 1e-6);
    EXPECT_GE(e_->clock().time() - completedAt, Line::kStartDelaySeconds - 1e-6);
    EXPECT_FALSE(Shown(controls_->goButton));
}

TEST_F(PlayControlsTest, WithTheGoSettingTheCarsWaitForTheGoButton) {
    Util::SavedEntries::SetStartWithGoButton(true);
    Load(0);
    Draw(Solution(1)[0]);
    e_->TickFrames(120);
    EXPECT_FALSE(Started());
    EXPECT_TRUE(Shown(controls_->goButton));
    controls_->goButton->Click();
    EXPECT_TRUE(Started());
    e_->Tick();
    EXPECT_FALSE(Shown(controls_->goButton));
    EXPECT_TRUE(Shown(controls_->pauseButton));
    EXPECT_TRUE(Shown(controls_->speedButton));
}

TEST_F(PlayControlsTest, ABadGoSettingFallsBackToStartingOnTheirOwn) {
    engine::PlayerPrefs::SetInt("start_with_go_button", 7);
    EXPECT_FALSE(Util::SavedEntries::StartWithGoButton());
}

TEST_F(PlayControlsTest, DoubleSpeedEndsTheLevelInHalfTheFramesAtTheSameGameTime) {
    struct Run {
        int frames;
        double gameTime;
        engine::Vec3 carAt;
    };
    auto play = [&](bool twice) {
        Load(0);
        Draw(Solution(1)[0]);
        while (!Started()) e_->Tick();
        const long long startFrame = e_->clock().frameCount();
        const double startTime = e_->clock().time();
        if (twice) controls_->speedButton->Click();
        const int frames = FramesToResult(1500);
        EXPECT_GT(frames, 0);
        Run run{static_cast<int>(e_->clock().frameCount() - startFrame), e_->clock().time() - startTime,
                Car(0).transform().position()};
        EXPECT_TRUE(results_->entries.front().isWin);
        return run;
    };
    const Run normal = play(false);
    const Run fast = play(true);
    EXPECT_NEAR(fast.frames, normal.frames / 2.0, 2);
    // Both runs take the same physics ticks; game time agrees to within one frame of the faster run.
    EXPECT_NEAR(fast.gameTime, normal.gameTime, 2.0 / 60 + 1e-6);
    EXPECT_NEAR(fast.carAt.x, normal.carAt.x, 1e-4);
    EXPECT_NEAR(fast.carAt.y, normal.carAt.y, 1e-4);
}

TEST_F(PlayControlsTest, PauseStopsTimeUntilResumedAndTheChosenSpeedIsKept) {
    Load(0);
    Draw(Solution(1)[0]);
    while (!Started()) e_->Tick();
    e_->TickFrames(20);
    controls_->speedButton->Click();
    controls_->pauseButton->Click();
    PlaySpeed& speed = *controls_->playSpeed;
    EXPECT_TRUE(controls_->pausePanel->activeInHierarchy());
    EXPECT_EQ(controls_->levelLabel->text(), "Level 1: Round the Bend");
    const engine::Vec3 before = Car(0).transform().position();
    const double timeBefore = e_->clock().time();
    e_->TickFrames(90);
    EXPECT_EQ(e_->clock().time(), timeBefore);
    EXPECT_EQ(Car(0).transform().position().y, before.y);
    EXPECT_EQ(speed.ChosenTimeScale(), 0);

    // Something else stopping time (the app losing focus) puts the player's choice back afterwards.
    e_->clock().SetTimeScale(0);
    e_->FindObjectOfType<PlayControls>()->Resume();
    EXPECT_FALSE(controls_->pausePanel->activeInHierarchy());
    EXPECT_EQ(e_->clock().timeScale(), PlaySpeed::kDoubleSpeed);
    e_->clock().SetTimeScale(0);
    speed.Apply();
    EXPECT_EQ(e_->clock().timeScale(), PlaySpeed::kDoubleSpeed);
    e_->TickFrames(5);
    EXPECT_NE(Car(0).transform().position().y, before.y);
}

TEST_F(PlayControlsTest, RestartFromThePausePanelLeavesTimeRunning) {
    Load(0);
    Draw(Solution(1)[0]);
    while (!Started()) e_->Tick();
    controls_->Pause();
    controls_->Restart();
    // A weak handle, not the address: a new level may be built where the old one was freed.
    engine::Handle<MapManager> played(map_);
    for (int i = 0; i < 30 && played; ++i) e_->Tick();
    EXPECT_FALSE(played) << "the pre-loaded copy replaced the level";
    EXPECT_NE(e_->FindObjectOfType<MapManager>(), nullptr);
    EXPECT_EQ(e_->clock().timeScale(), 1);
}

TEST_F(PlayControlsTest, TheLossPopupSaysWhyTheLevelWasLost) {
    Load(0);
    content::ScriptStroke shortLine = Solution(1)[0];
    shortLine.points.resize(10);
    Draw(shortLine);
    ASSERT_GT(FramesToResult(600), 0);
    EXPECT_EQ(results_->entries.front().cause, LossCause::PathEnded);
    e_->TickFrames(70);  // the popup shows a second after the report
    UIResult* ui = e_->FindObjectOfType<UIResult>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->gameObject().activeInHierarchy());
    ASSERT_TRUE(ui->textLossCause);
    EXPECT_TRUE(ui->textLossCause->gameObject().activeInHierarchy());
    EXPECT_EQ(ui->textLossCause->text(), "Ran out of road");
    ui->ActiveResult(true, 1, 10);
    EXPECT_FALSE(ui->textLossCause->gameObject().activeSelf()) << "a win shows no cause";
}

struct ScreenSize {
    int width, height;
};
const ScreenSize kScreens[] = {{360, 640}, {432, 936}, {600, 800}, {1080, 1920}, {360, 800}};

engine::Rect ScreenRect(engine::SceneObject& o) {
    engine::Vec2 c[4];
    o.GetComponent<engine::RectTransform>()->GetScreenCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// After the screen changes size mid-level, every car and destination is on screen between the HUD
// strips, and a drawn path still starts at its car.
TEST_F(PlayControlsTest, AResizedScreenShowsTheWholeMapBetweenTheStrips) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
        Load(2);  // level 3: three cars
        Draw(Solution(3)[0]);
        e_->SetScreenSize(size.width, size.height);
        e_->Tick();
        engine::Camera& camera = *engine::Camera::main(*e_);
        const engine::Rect top = ScreenRect(*e_->Find("TopPanel"));
        const engine::Rect bottom = ScreenRect(*e_->Find("BottomPanel"));
        std::vector<engine::Vec3> marks;
        for (size_t i = 0; i < map_->FollowPaths().size(); ++i)
            marks.push_back(Car(static_cast<int>(i)).transform().position());
        for (Shop* shop : map_->CurrentMapInstance()->GetComponentsInChildren<Shop>())
            marks.push_back(shop->transform().position());
        ASSERT_GE(marks.size(), 6u);
        // The map's own box, all of it: its corners are where the map meets the screen's sides.
        const std::optional<engine::Bounds> box = CollisionBoxBounds(*map_->CurrentMapInstance());
        ASSERT_TRUE(box);
        const engine::Vec3 lo = camera.WorldToScreenPoint(box->min());
        const engine::Vec3 hi = camera.WorldToScreenPoint(box->max());
        EXPECT_GE(lo.x, -0.5f);
        EXPECT_LE(hi.x, size.width + 0.5f);
        EXPECT_GE(lo.y, bottom.y + bottom.height - 0.5f);
        EXPECT_LE(hi.y, top.y + 0.5f);
        for (const engine::Vec3& mark : marks) {
            const engine::Vec3 p = camera.WorldToScreenPoint(mark);
            EXPECT_GT(p.x, 0);
            EXPECT_LT(p.x, size.width);
            EXPECT_GT(p.y, bottom.y + bottom.height - 1) << "under the bottom strip";
            EXPECT_LT(p.y, top.y + 1) << "under the top strip";
        }
        // A stroke still lands where its car is shown: a tap on the first car clears its line.
        TapCar(0);
        EXPECT_FALSE(LineOf(0).IsLineCompleted());
    }
}

// Everything the header and the bottom strip draw, icons and text runs included, keeps clear of its
// neighbours on phones from 360 pixels wide, on a tall screen and in a wide desktop window: a two-digit
// level number, a level with keys to pick up, a five-digit coin total, and both rows of the bottom strip
// (before and after Go).
TEST_F(PlayControlsTest, HudElementsNeverOverlapOnAnyScreen) {
    const ScreenSize screens[] = {{360, 640}, {360, 800},  {390, 844},   {450, 800}, {540, 960},
                                  {600, 800}, {720, 1280}, {1080, 1920}, {1280, 720}};
    for (int level : {10, 12}) {
        Load(level - 1);
        CurrencyView::Instance()->getCoinUI(99999);
        for (bool driving : {false, true}) {
            if (driving) {
                for (const content::ScriptStroke& stroke : Solution(level)) Draw(stroke);
                for (int i = 0; i < 60 && !Started(); ++i) e_->Tick();
                ASSERT_TRUE(Started()) << "level " << level;
            }
            for (const ScreenSize& size : screens) {
                SCOPED_TRACE(fmt::format("level {} at {}x{}{}", level, size.width, size.height,
                                         driving ? " driving" : ""));
                e_->SetScreenSize(size.width, size.height);
                e_->Tick();
                for (const char* strip : {"TopPanel", "BottomPanel"}) {
                    const auto drawn = testing_support::DrawnElements(*e_, *e_->Find(strip));
                    auto has = [&](const std::string& path) {
                        return std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) {
                            return d.path.find(path) != std::string::npos;
                        });
                    };
                    if (std::string(strip) == "TopPanel") {
                        for (const char* part :
                             {"HomeIcon/Glyph", "ReplayIcon/Glyph", "ShowLevelIngame", "KeyIcon/Counter/Icon",
                              "KeyIcon/Counter/Count", "CoinIcon/Counter/Icon", "CoinIcon/Counter/Count"})
                            EXPECT_TRUE(has(part)) << part << " drew nothing";
                    } else {
                        EXPECT_TRUE(has(driving ? "PauseButton/Glyph" : "UndoButton/Glyph"));
                    }
                    testing_support::ExpectNoCollisions(drawn, size.width);
                }
            }
        }
    }
}

// The level's title shows on its card under the header as the level opens, inside the screen, and goes
// when the player's finger goes down, or on its own a few seconds later.
TEST_F(PlayControlsTest, TheLevelTitleShowsAtTheStartAndThenGoes) {
    const ScreenSize screens[] = {{360, 640}, {390, 844}, {1080, 1920}, {1280, 720}};
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "touched" : "left alone");
        Load(11);
        e_->Tick();  // the title is read once the level has spawned
        engine::SceneObject* banner = e_->Find("LevelTitle");
        ASSERT_NE(banner, nullptr);
        engine::SceneObject* card = banner->FindChild("Card");
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->activeInHierarchy());
        EXPECT_EQ(card->FindChild("Title")->GetComponent<engine::Text>()->text(), "Rush Hour");
        for (const ScreenSize& size : screens) {
            SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
            e_->SetScreenSize(size.width, size.height);
            e_->Tick();
            const auto header = testing_support::DrawnElements(*e_, *e_->Find("TopPanel"));
            const auto drawn = testing_support::DrawnElements(*e_, *banner);
            ASSERT_FALSE(drawn.empty());
            float headerBottom = static_cast<float>(size.height);  // screen pixels, y up
            for (const auto& d : header) headerBottom = std::min(headerBottom, d.min.y);
            for (const auto& d : drawn) {
                EXPECT_LE(d.max.y, headerBottom) << d.path << " runs under the header";
                EXPECT_GE(d.min.x, 0) << d.path;
                EXPECT_LE(d.max.x, size.width) << d.path;
            }
        }
        if (touched) {
            TapCar(0);
            EXPECT_FALSE(card->activeInHierarchy()) << "still covering the map after a touch";
        } else {
            e_->TickFrames(60);
            EXPECT_TRUE(card->activeInHierarchy()) << "gone before a player could read it";
            e_->TickFrames(4 * 60);
            EXPECT_FALSE(card->activeInHierarchy());
        }
    }
}

// The teaching levels open with their hint where the title card would stand, and show no card.
TEST_F(PlayControlsTest, TeachingLevelsShowTheirHintAndNoTitleCard) {
    for (int level : {0, 4}) {
        SCOPED_TRACE(fmt::format("level index {}", level));
        Load(level);
        for (int frame = 0; frame < 30; ++frame) {
            e_->Tick();
            const engine::SceneObject* card = e_->Find("LevelTitle")->FindChild("Card");
            ASSERT_FALSE(card->activeInHierarchy()) << "frame " << frame;
        }
    }
}

// The controls through the headless runner, pressed by name as a finger would press them.
nlohmann::json RunScript(const std::string& script, int level, int frames) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / fmt::format("streetscribe_controls_{}_{}", ::getpid(),
                                                                 fs::path(script).stem().string());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::AppOptions options;
    options.headless = true;
    options.frames = frames;
    options.dataDir = (dir / "data").string();
    options.extra = {"--level",  std::to_string(level),
                     "--script", fmt::format("{}/scenarios/controls/{}", STREETSCRIBE_TESTS_DIR, script),
                     "--report", (dir / "report.json").string()};
    EXPECT_EQ(content::RunHeadless(options), 0);
    std::ifstream in((dir / "report.json").string());
    nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    fs::remove_all(dir);
    return report;
}

TEST(ControlScripts, AWrongLineUndoneAndRedrawnWins) {
    const nlohmann::json report = RunScript("undo_level_02.json", 1, 1200);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["outcome"], "win");
    ASSERT_EQ(report["presses"].size(), 1u);
    EXPECT_EQ(report["presses"][0]["result"], "tapped");
}

TEST(ControlScripts, PauseAndDoubleSpeedByNameStillWin) {
    const nlohmann::json report = RunScript("pause_level_01.json", 0, 900);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["outcome"], "win");
    for (const auto& press : report["presses"]) EXPECT_EQ(press["result"], "tapped") << press.dump();
    bool paused = false, resumed = false;
    for (const auto& change : report["screens"]) {
        const bool open =
            std::find(change["open"].begin(), change["open"].end(), "pause") != change["open"].end();
        paused = paused || open;
        resumed = resumed || (paused && !open);
    }
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
}

}  // namespace
