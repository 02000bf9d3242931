/*
 * Plays a round of cars against its tally and checks the verdict after each kind of event. The
 * round's calls return a verdict and also move its own counters, while stars go into the tally
 * beside it on the same scene object, so an arrival is judged on both. The car count must be set
 * on the two of them before any event, which Round does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "outcome/level_round.h"
#include "outcome/map_result.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace {

using Kind = RoundVerdict::Kind;

// A round of `cars` cars beside its tally, as the level scene sets them up.
struct Round {
    explicit Round(int cars) {
        engine::SceneObject& o = engine.activeScene().CreateObject("GameManager");
        tally = &o.AddComponent<MapResult>();
        round = &o.AddComponent<LevelRound>();
        tally->SetTotalPointTarget(cars);
        round->SetTotalPlayerSpawn(cars);
    }
    // Owns the scene that holds both components, so the two pointers below stay valid just as long
    // as the Round does.
    engine::Engine engine;
    MapResult* tally = nullptr;
    LevelRound* round = nullptr;
};

TEST(LevelRound, EveryPathDrawnStartsTheCarsOnce) {
    Round r(2);
    EXPECT_FALSE(r.round->PathDrawn());
    EXPECT_TRUE(r.round->PathDrawn());
    EXPECT_FALSE(r.round->PathDrawn());  // a third line (redrawn) does not start them again
    // The redrawn line is counted too, so the counter passes the two cars; only the call that
    // brought it to 2 answered true.
    EXPECT_EQ(r.round->LineUserDraw(), 3);
}

TEST(LevelRound, TheArrivalThatCompletesTheCountDecidesWithItsCause) {
    enum class Step { Star, A, B, AWrong, BNoPackage, BPathEnds };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        RoundVerdict last;
    };
    const Case cases[] = {
        {"both home with a star", {Step::Star, Step::A, Step::B}, {Kind::Win, LossCause::None}},
        {"no star", {Step::A, Step::B}, {Kind::Loss, LossCause::NoStar}},
        {"the last car without its package",
         {Step::Star, Step::A, Step::BNoPackage},
         {Kind::Loss, LossCause::MissingPackage}},
        {"the other car ran out of path first",
         {Step::Star, Step::BPathEnds, Step::A},
         {Kind::Loss, LossCause::CarsUnfinished}},
        {"another colour once the count is complete",
         {Step::Star, Step::A, Step::B, Step::AWrong},
         {Kind::Loss, LossCause::WrongDestination}},
        {"one car home, one to come", {Step::Star, Step::A}, {Kind::Open, LossCause::None}},
    };
    for (const Case& c : cases) {
        // A fresh round for each row, since finished cars, stars and the last loss would carry
        // over.
        Round r(2);
        RoundVerdict verdict;
        for (Step step : c.steps) {
            switch (step) {
                case Step::Star:
                    r.tally->CollectStar();
                    break;
                // The call names no car, so A and B differ only for the reader.
                case Step::A:
                case Step::B:
                    verdict = r.round->Arrived(true, true, true);
                    break;
                case Step::AWrong:
                    verdict = r.round->Arrived(false, true, true);
                    break;
                case Step::BNoPackage:
                    verdict = r.round->Arrived(true, true, false);
                    break;
                // One car out of path leaves the round open. When the other then arrives, both are
                // finished but only one was delivered, hence CarsUnfinished.
                case Step::BPathEnds:
                    verdict = r.round->PathEnded();
                    break;
            }
        }
        EXPECT_EQ(verdict, c.last) << c.name;
        // Rows ending in a win or an open round expect None here, which holds because no loss came
        // earlier in them.
        EXPECT_EQ(r.round->LastLossCause(), c.last.cause) << c.name;
    }
}

TEST(LevelRound, TheLastCarOutOfPathLosesAndWrecksLoseAtOnce) {
    Round r(2);
    EXPECT_EQ(r.round->PathEnded().kind, Kind::Open);
    EXPECT_EQ(r.round->PathEnded(), (RoundVerdict{Kind::Loss, LossCause::PathEnded}));
    EXPECT_EQ(r.round->LineFinish(), 2);

    Round w(3);
    EXPECT_EQ(w.round->Wrecked(LossCause::Water), (RoundVerdict{Kind::Loss, LossCause::Water}));
    EXPECT_EQ(w.round->Wrecked(LossCause::PlayerCrash).cause, LossCause::PlayerCrash);
    ASSERT_EQ(w.round->Verdicts().size(), 2u);  // every loss is kept, in order
    EXPECT_EQ(w.round->Verdicts()[0].cause, LossCause::Water);
    EXPECT_EQ(w.round->LastLossCause(), LossCause::PlayerCrash);
    EXPECT_EQ(w.round->LineFinish(), 0);  // a wreck counts no car as finished
}

}  // namespace
