/*
 * Tests when the drawing tutorial appears, what it shows and when it goes away. The first tests
 * build small levels, save an index and load the level scene, which picks its level from that
 * index. The later ones play shipped levels by feeding strokes from the solution scripts at chosen
 * frames, then compare overlay, hints and cars frame by frame. Saved data sits behind a
 * process-wide store pointer, so a store must be installed before a scene loads and taken out
 * before it is destroyed.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "content/content.h"
#include "content/headless_runner.h"
#include "content/level_scene.h"
#include "outcome/level_round.h"
#include "platform/tween/tweens.h"
#include "progress/database/record_holders.h"
#include "support/level_fixture.h"
#include "ui/cursor_animator.h"
#include "ui/tutorial_manager.h"

namespace {

using testing_support::LevelFixture;
using testing_support::LevelLayout;

// Dereferences the search result directly, so a scene with a TutorialManager must be loaded.
// Loading another scene calls for a fresh lookup.
TutorialManager& Manager(engine::Engine& e) {
    return *e.FindObjectOfType<TutorialManager>();
}
// tutorialLv is tested before use, as a level without a tutorial has no overlay. activeInHierarchy
// also counts a hidden parent as hidden.
bool OverlayShown(engine::Engine& e) {
    const TutorialManager& m = Manager(e);
    return m.isTutorial && m.tutorialLv && m.tutorialLv->activeInHierarchy();
}
// Only warnings count: the same text logged at another level does not match.
bool Warned(const engine::LogCapture& log, const std::string& part) {
    for (const engine::LogLine& line : log.Lines())
        if (line.level == engine::LogLevel::Warning && line.text.find(part) != std::string::npos) return true;
    return false;
}

// Six small levels, two cars on the fifth.
struct SixLevels {
    explicit SixLevels(const std::string& savedIndex) {
        for (int i = 0; i < 6; ++i) {
            LevelLayout layout;
            layout.name = "TutorialLevel" + std::to_string(i);
            layout.markers.push_back({{-1, -2, 0}});
            // The fifth level's tutorial works with two drawing lines, so this level needs a
            // second car with a category of its own.
            if (i == 4) layout.markers.push_back({{1, -2, 0}, PointCategory::ShopB});
            level.AddLevel(layout);
        }
        // The index must be saved and the levels added before the scene loads, because loading is
        // when the level is chosen.
        DataPrefs::SaveData("current_map_index", savedIndex);
        content::RegisterLevelScene(level.engine, level.data, testing_support::ExactSettings());
        level.engine.LoadSceneNow(1);
    }
    LevelFixture level;
};

TEST(TutorialManagerTest, OnlyTheFirstAndTheFifthLevelTeach) {
    struct Case {
        const char* saved;
        bool overlay;
    };
    // "9" names no level: the loader plays its start level, the first, and so does the tutorial.
    for (Case c : {Case{"0", true}, Case{"1", false}, Case{"2", false}, Case{"3", false}, Case{"4", true},
                   Case{"5", false}, Case{"9", true}, Case{"not a number", true}}) {
        SCOPED_TRACE(c.saved);
        SixLevels s(c.saved);
        s.level.engine.TickFrames(3);
        EXPECT_EQ(OverlayShown(s.level.engine), c.overlay);
        // Tutorial and map read the saved index separately, so they must agree, also when it names
        // no level.
        EXPECT_EQ(Manager(s.level.engine).currentMapIndex, s.level.map().currentMapIndex);
        // Called in every case, so it must also do no harm where no overlay is up.
        Manager(s.level.engine).setActiveTut();
        EXPECT_FALSE(OverlayShown(s.level.engine));
    }
}

TEST(TutorialManagerTest, AMissingOverlayOrAFifthLevelWithOneCarIsLoggedAndSkipped) {
    {
        SixLevels s("0");
        // The overlay is made during the first ticks and not by the load, so emptying the list
        // here is still in time.
        Manager(s.level.engine).tutorialTemplates.clear();
        engine::LogCapture log;
        s.level.engine.TickFrames(3);
        EXPECT_FALSE(Manager(s.level.engine).isTutorial);
        EXPECT_TRUE(Warned(log, "no tutorial template for level 1"));
    }
    {
        LevelFixture level;
        for (int i = 0; i < 5; ++i) {
            LevelLayout layout;
            layout.name = "OneCarLevel" + std::to_string(i);
            layout.markers.push_back({{0, -2, 0}});
            level.AddLevel(layout);
        }
        DataPrefs::SaveData("current_map_index", "4");
        // Capturing starts before Load, so that a warning given while the scene comes up is not
        // missed.
        engine::LogCapture log;
        level.Load();
        level.RunSeconds(0.2);
        EXPECT_TRUE(OverlayShown(level.engine));
        EXPECT_TRUE(Warned(log, "fewer than two drawing lines"));
        EXPECT_FALSE(level.LineOf(0)->IsLineCompleted()) << "the one car can still be drawn for";
        // The stroke starts on the car's marker at (0, -2) and runs upwards. It completes the only
        // line, and with that the overlay goes.
        level.Stroke({{0, -2, 0}, {0, -1.5f, 0}, {0, -1, 0}});
        EXPECT_TRUE(level.LineOf(0)->IsLineCompleted());
        EXPECT_FALSE(OverlayShown(level.engine));
    }
}

// The shipped levels played from the solution scripts, frame by frame as the headless runner does.
class ShippedTutorial : public ::testing::Test {
  protected:
    void SetUp() override {
        store.OpenInMemory();
        engine::PrefsStore::Install(&store);
        // Records kept live by an earlier test in the same process would hide the fresh store, so
        // they are dropped before anything is read.
        Database::ForgetLiveRecords();
        e.AddModule<engine::Input>(e);
        e.AddModule<engine::Physics2D>(e);
        e.AddModule<engine::Audio>(e);
        e.AddModule<engine::Tweens>(e);
        e.AddModule<engine::RenderModule>(e);
        e.AddModule<ResultJournal>();
        content::Register(e);
        content::RegisterLevelScene(e, content::LoadGameData(e));
    }
    // The installed pointer refers to a member of this fixture, so it is cleared before that
    // member is destroyed.
    void TearDown() override { engine::PrefsStore::Install(nullptr); }

    // index counts from zero while Feed's level counts from one: level five is Feed(5) with
    // Play(4).
    void Play(int index) {
        DataPrefs::SaveData("current_map_index", std::to_string(index));
        e.LoadSceneNow(1);
    }
    // The solution's strokes, given their frames in order of the cars they are for.
    void Feed(int level, std::vector<std::pair<int, long long>> strokesAtFrames) {
        std::vector<content::ScriptStroke> solution, fed;
        const std::string file =
            fmt::format("{}/scenarios/solutions/level_{:02}.json", STREETSCRIBE_TESTS_DIR, level);
        // A script that cannot be parsed ends the helper here, before any stroke is fed.
        ASSERT_EQ(content::ParseStrokeScript(file, solution), "");
        for (auto [stroke, frame] : strokesAtFrames) {
            // Works on a copy, so one stroke of the solution can be fed more than once at
            // different frames. at() throws for a stroke the script does not have.
            content::ScriptStroke s = solution.at(stroke);
            s.frame = frame;
            fed.push_back(s);
        }
        content::AddStrokeInput(e, fed);
    }
    LevelRound& Round() { return *e.FindObjectOfType<LevelRound>(); }
    engine::Vec3 CarPosition(int i) {
        return e.Find("Car_" + std::to_string(i))
            ->GetComponent<PlayerContainer>()
            ->Player()
            ->transform()
            .position();
    }
    // Looks at the first journal entry only. An empty journal means that the round is still open
    // and counts as not won.
    bool Won() {
        auto* journal = e.module<ResultJournal>();
        return !journal->entries.empty() && journal->entries.front().isWin;
    }

    // Declared before the engine, so it is destroyed after it.
    engine::PrefsStore store;
    engine::Engine e;
};

TEST_F(ShippedTutorial, LevelOneHidesItsOverlayOnTheLastPathBeforeTheCarMoves) {
    Feed(1, {{0, 5}});
    Play(0);
    e.Tick();
    ASSERT_TRUE(OverlayShown(e));
    const engine::Vec3 start = CarPosition(0);
    // -1 stands for not seen yet. Both are set to the frame in which the change is first noticed,
    // and the loop ends once the car has moved.
    long long hidden = -1, moved = -1;
    for (int i = 0; i < 400 && moved < 0; ++i) {
        e.Tick();
        if (hidden < 0 && !OverlayShown(e)) {
            hidden = e.clock().frameCount();
            EXPECT_EQ(Round().LineUserDraw(), 1) << "hidden as the path completes";
        }
        // The small threshold keeps rounding in the position from counting as movement.
        if (engine::Vec3::Distance(CarPosition(0), start) > 0.01f) moved = e.clock().frameCount();
    }
    ASSERT_GT(hidden, 0);
    ASSERT_GT(moved, 0);
    EXPECT_LT(hidden, moved);
}

TEST_F(ShippedTutorial, LevelFiveTeachesGreenThenBlueAndTheRightOrderWins) {
    // Blue first (it draws nothing), then green, then blue again.
    Feed(5, {{1, 10}, {0, 70}, {1, 130}});
    Play(4);
    // Stops at frame 9, one short of the first stroke, to read the opening hint and backdrops
    // untouched by input.
    e.TickFrames(9);
    auto* steps = Manager(e).tutorialLv->GetComponent<TutorialLv5>();
    ASSERT_NE(steps, nullptr);
    const std::string firstHint = steps->tutorialTxt->text();
    EXPECT_TRUE(steps->Backdrops[0]->activeInHierarchy());
    EXPECT_FALSE(steps->Backdrops[1]->activeInHierarchy());

    while (e.clock().frameCount() < 69) e.Tick();
    // By frame 69 the blue stroke of frame 10 has had plenty of time and the green one of frame 70
    // is still to come, so an empty path shows that the blue stroke was refused.
    auto* blue = e.Find("Line_1")->GetComponent<Line>();
    EXPECT_TRUE(blue->GetFollowPathManager()->Points().empty()) << "the blue car's line is held back";
    EXPECT_EQ(Round().LineUserDraw(), 0);
    EXPECT_EQ(steps->tutorialTxt->text(), firstHint);

    while (e.clock().frameCount() < 129) e.Tick();
    // At frame 129 the green line is complete and the second blue stroke has not begun, so hint,
    // backdrop and cursor have moved on because of green alone.
    EXPECT_EQ(Round().LineUserDraw(), 1);
    EXPECT_EQ(steps->tutorialTxt->text(), "Draw a line for Blue Vehicle");
    EXPECT_FALSE(steps->Backdrops[0]->activeInHierarchy());
    EXPECT_TRUE(steps->Backdrops[1]->activeInHierarchy());
    EXPECT_TRUE(steps->cursorAnimator->GetBool("CursorCar2"));
    EXPECT_EQ(steps->cursorAnimator->Current(), &steps->cursorAnimator->motions[1]);
    EXPECT_TRUE(OverlayShown(e));
    // The step changes once: the hint set by hand stays.
    steps->tutorialTxt->SetText("kept");
    e.Tick();
    EXPECT_EQ(steps->tutorialTxt->text(), "kept");

    // 1200 frames is only an upper limit: the loop ends as soon as the journal holds the win.
    for (int i = 0; i < 1200 && !Won(); ++i) e.Tick();
    EXPECT_TRUE(Won());
    EXPECT_FALSE(OverlayShown(e));
}

}  // namespace
