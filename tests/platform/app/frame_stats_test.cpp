#include "platform/app/frame_stats.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

engine::FrameStatsRecorder WithTotals(std::initializer_list<double> totals) {
    engine::FrameStatsRecorder r;
    long long frame = 0;
    for (double t : totals) r.Record({++frame, t * 0.5, t * 0.3, t * 0.2, t});
    return r;
}

TEST(FrameStats, PercentilesAreNearestRankOverTheFrameTotals) {
    const auto r = WithTotals({5, 1, 4, 2, 3, 10, 9, 8, 7, 6});
    EXPECT_DOUBLE_EQ(r.TotalPercentile(50), 5);
    EXPECT_DOUBLE_EQ(r.TotalPercentile(90), 9);
    EXPECT_DOUBLE_EQ(r.TotalPercentile(99), 10);
    EXPECT_DOUBLE_EQ(r.TotalPercentile(0), 1);
    EXPECT_DOUBLE_EQ(engine::FrameStatsRecorder().TotalPercentile(50), 0);
}

TEST(FrameStats, TheSummaryCountsFramesOverOneSixtiethOfASecond) {
    const auto r = WithTotals({16.6, 16.7, 16.8, 40, 3});
    EXPECT_EQ(r.FramesOverBudget(), 2);
    nlohmann::json j = nlohmann::json::parse(r.ToJson());
    EXPECT_EQ(j["summary"]["count"], 5);
    EXPECT_EQ(j["summary"]["over16_7ms"], 2);
    EXPECT_DOUBLE_EQ(j["summary"]["maxMs"].get<double>(), 40);
    ASSERT_EQ(j["frames"].size(), 5u);
    EXPECT_DOUBLE_EQ(j["frames"][3]["drawMs"].get<double>(), 12);
    EXPECT_EQ(j["frames"][3]["frame"], 4);
}

}  // namespace
