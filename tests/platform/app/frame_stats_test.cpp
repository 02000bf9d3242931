/*
 * Feeds hand-written frame times to a FrameStatsRecorder and checks the percentiles, budget count,
 * switch figures and JSON it reports. Tests on totals build their recorder through WithTotals,
 * while tests on parts note them directly without recording a frame. Most results are read back by
 * parsing ToJson, so renaming a key there breaks these tests.
 */
#include "platform/app/frame_stats.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Frames are numbered from 1, so the nth total is frame n but sits at index n - 1 of the JSON. The
// three parts take 50, 30 and 20 percent and add up to the total.
engine::FrameStatsRecorder WithTotals(std::initializer_list<double> totals) {
    engine::FrameStatsRecorder r;
    long long frame = 0;
    for (double t : totals) r.Record({++frame, t * 0.5, t * 0.3, t * 0.2, t});
    return r;
}

TEST(FrameStats, PercentilesAreNearestRankOverTheFrameTotals) {
    const auto r = WithTotals({5, 1, 4, 2, 3, 10, 9, 8, 7, 6});
    // Half of ten is rank 5, so the answer is the recorded 5 and not an interpolated 5.5; 99
    // percent is rank 9.9, rounded up to the tenth.
    EXPECT_DOUBLE_EQ(r.TotalPercentile(50), 5);
    EXPECT_DOUBLE_EQ(r.TotalPercentile(90), 9);
    EXPECT_DOUBLE_EQ(r.TotalPercentile(99), 10);
    EXPECT_DOUBLE_EQ(r.TotalPercentile(0), 1);
    EXPECT_DOUBLE_EQ(engine::FrameStatsRecorder().TotalPercentile(50), 0);
}

TEST(FrameStats, TheSummaryCountsFramesOverOneSixtiethOfASecond) {
    const auto r = WithTotals({16.6, 16.7, 16.8, 40, 3});
    // 16.8 and 40 are over; 16.7 still counts as within the budget.
    EXPECT_EQ(r.FramesOverBudget(), 2);
    nlohmann::json j = nlohmann::json::parse(r.ToJson());
    EXPECT_EQ(j["summary"]["count"], 5);
    EXPECT_EQ(j["summary"]["over16_7ms"], 2);
    EXPECT_DOUBLE_EQ(j["summary"]["maxMs"].get<double>(), 40);
    ASSERT_EQ(j["frames"].size(), 5u);
    EXPECT_DOUBLE_EQ(j["frames"][3]["drawMs"].get<double>(), 12);
    EXPECT_EQ(j["frames"][3]["frame"], 4);
}

TEST(FrameStats, SwitchesMarkTheSwitchFrameAndTheNewScenesFirstFrame) {
    // Frames 3 and 4 are at the first switch, 7 and 8 at the second; frame 5 is slow but after a switch.
    auto r = WithTotals({9, 9, 12, 15, 30, 9, 11, 10, 9});
    r.MarkSwitch(3, "Level");
    r.MarkSwitch(7, "Menu");
    // Frames 3, 4, 7 and 8 took 12, 15, 11 and 10, so the 30 of frame 5 must not show.
    EXPECT_DOUBLE_EQ(r.SwitchMaxMs(), 15);
    nlohmann::json j = nlohmann::json::parse(r.ToJson());
    ASSERT_EQ(j["switches"].size(), 2u);
    EXPECT_EQ(j["switches"][0]["frame"], 3);
    EXPECT_EQ(j["switches"][0]["firstFrame"], 4);
    EXPECT_EQ(j["switches"][1]["scene"], "Menu");
    EXPECT_DOUBLE_EQ(j["summary"]["switchMaxMs"].get<double>(), 15);
    EXPECT_DOUBLE_EQ(engine::FrameStatsRecorder().SwitchMaxMs(), 0);
}

// Each switch keeps the parts of its two frames and of a steady frame a second later, slowest first.
TEST(FrameStats, SwitchesListWhereTheirFramesTimeWentSlowestFirst) {
    engine::FrameStatsRecorder r;
    const long long steady = 3 + engine::FrameStatsRecorder::kSteadyFrameOffset;
    r.MarkSwitch(3, "Level", {{"render", 2, 1}, {"scene switch", 5, 1}});
    EXPECT_FALSE(r.SteadyFrameNext(steady - 2));
    // The question is about the frame after the one passed in, so it turns true one frame early.
    EXPECT_TRUE(r.SteadyFrameNext(steady - 1));
    r.NoteFrameParts(4, {{"render", 1, 1}, {"Start Hud", 3, 2}});
    r.NoteFrameParts(5, {{"render", 9, 1}});  // neither frame: not kept
    r.NoteFrameParts(steady, {{"render", 0.5, 1}});
    nlohmann::json s = nlohmann::json::parse(r.ToJson())["switches"][0];
    EXPECT_EQ(s["switchFrameParts"][0]["part"], "scene switch");
    EXPECT_EQ(s["firstFrameParts"][0]["part"], "Start Hud");
    EXPECT_EQ(s["firstFrameParts"][0]["calls"], 2);
    EXPECT_DOUBLE_EQ(s["firstFrameParts"][1]["ms"].get<double>(), 1);
    EXPECT_EQ(s["steadyFrame"], steady);
    ASSERT_EQ(s["steadyFrameParts"].size(), 1u);
    EXPECT_DOUBLE_EQ(s["steadyFrameParts"][0]["ms"].get<double>(), 0.5);
}

// A frame over the budget keeps where its time went, anywhere in the run; a frame within it does not.
TEST(FrameStats, SlowFramesKeepTheirPartsSlowestFirst) {
    engine::FrameStatsRecorder r;
    // 16.6 is within the budget, so frame 10 is dropped; frame 12 is slow but has no parts, which
    // leaves frame 11 alone.
    r.NoteSlowFrame(10, 16.6, {{"render", 9, 1}});
    r.NoteSlowFrame(11, 30, {{"render", 4, 1}, {"routines", 20, 1}});
    r.NoteSlowFrame(12, 40, {});  // nothing was timed
    nlohmann::json slow = nlohmann::json::parse(r.ToJson())["slowFrames"];
    ASSERT_EQ(slow.size(), 1u);
    EXPECT_EQ(slow[0]["frame"], 11);
    EXPECT_EQ(slow[0]["parts"][0]["part"], "routines");
    EXPECT_EQ(slow[0]["parts"].size(), 2u);
}

}  // namespace
