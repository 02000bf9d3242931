/*
 * Runs the level checker as a function and judges it by its return code and its captured standard
 * output. One test expects 0 and an "ok:" line, first for the level files listed by name and again
 * for an empty list. The other adds one faulty map to the same files and expects a non-zero code
 * and the printed error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/check_levels.h"
#include "content/level_fixture.h"
#include "content/level_loader.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ShippedLevels() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(content::DefaultAssetsRoot() + "/levels"))
        if (entry.path().extension() == ".tmj") files.push_back(entry.path().string());
    // The order in which directory_iterator yields entries is unspecified, so sorting keeps the
    // report's order stable between machines.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CheckLevels, EveryShippedLevelAndTheCatalogueAreClean) {
    std::vector<std::string> files = ShippedLevels();
    ASSERT_FALSE(files.empty());
    testing::internal::CaptureStdout();
    int byFile = content::RunCheckLevels(files);
    std::string fileReport = testing::internal::GetCapturedStdout();
    EXPECT_EQ(byFile, 0) << fileReport;
    EXPECT_NE(fileReport.find("ok: " + std::to_string(files.size()) + " levels"), std::string::npos)
        << fileReport;

    testing::internal::CaptureStdout();
    int byCatalogue = content::RunCheckLevels({});
    std::string catalogueReport = testing::internal::GetCapturedStdout();
    EXPECT_EQ(byCatalogue, 0) << catalogueReport;
    EXPECT_NE(catalogueReport.find("ok: "), std::string::npos) << catalogueReport;
}

TEST(CheckLevels, ABrokenFileFailsWithItsErrorsPrinted) {
    fs::path file = fs::temp_directory_path() / "streetscribe_check_bad.tmj";
    nlohmann::json map = level_fixture::ValidMap();
    // ValidMap uses ids 1 to 3, so 4 is free and the unknown class is the map's only fault.
    level_fixture::Objects(map).push_back(level_fixture::Point(4, "Spaceship", 0, 0));
    std::ofstream(file) << map.dump();
    std::vector<std::string> files = ShippedLevels();
    files.push_back(file.string());

    testing::internal::CaptureStdout();
    int code = content::RunCheckLevels(files);
    std::string report = testing::internal::GetCapturedStdout();
    fs::remove(file);
    EXPECT_NE(code, 0);
    EXPECT_NE(report.find("error: streetscribe_check_bad.tmj: object 4: unknown class 'Spaceship'"),
              std::string::npos)
        << report;
    // One bad file among good ones must suppress the ok line altogether.
    EXPECT_EQ(report.find("ok:"), std::string::npos) << report;
}

}  // namespace
