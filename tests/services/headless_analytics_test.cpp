#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/headless_runner.h"
#include "platform/app/app.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

// Each run is a fresh app with its own data folder, as a fresh process would be; the analytics start-up
// must be complete before the level scene's start event, every time.
TEST(HeadlessAnalytics, EveryFreshRunOfTheFirstLevelCarriesItsStartEvent) {
    const bool wasDebug = engine::Debug::isDebugBuild();
    engine::Debug::SetDebugBuild(false);
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_analytics_" + std::to_string(::getpid()));
    for (int run = 0; run < 20; ++run) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::AppOptions options;
        options.headless = true;
        options.frames = 3;
        options.dataDir = (dir / "data").string();
        options.extra = {"--level", "0", "--report", (dir / "report.json").string()};
        ASSERT_EQ(content::RunHeadless(options), 0);
        std::ifstream in((dir / "report.json").string());
        nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(report.contains("analytics")) << "run " << run;
        ASSERT_FALSE(report["analytics"].empty()) << "run " << run;
        EXPECT_EQ(report["analytics"][0]["name"], "level_start") << "run " << run;
        EXPECT_EQ(report["analytics"][0]["parameters"]["total_start"], "level_1") << "run " << run;
    }
    fs::remove_all(dir);
    engine::Debug::SetDebugBuild(wasDebug);
}

}  // namespace
