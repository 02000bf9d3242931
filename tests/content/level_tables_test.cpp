// The Tiled files designers open (the project's enumerations, the object tileset's classes) must agree
// with the class table the loader checks levels against.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "content/level_classes.h"
#include "content/level_loader.h"

namespace {

using nlohmann::json;

// A file that cannot be opened fails the test here without ending it. The false argument makes a
// parse error give a discarded value instead of an exception, and contains() is false on such a
// value, so the ASSERT_TRUE in the callers stops the test before the json is indexed.
json ReadJson(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return json::parse(in, nullptr, false);
}

TEST(LevelTables, EveryEnumeratedPropertyIsOfferedByTheTiledProject) {
    json project = ReadJson(content::DefaultAssetsRoot() + "/levels/streetscribe.tiled-project");
    ASSERT_TRUE(project.contains("propertyTypes"));
    std::vector<std::vector<std::string>> offered;
    for (const json& type : project["propertyTypes"])
        if (type.value("type", "") == "enum")
            offered.push_back(type["values"].get<std::vector<std::string>>());
    for (const content::LevelClass& cls : content::LevelClasses()) {
        for (const content::PropertyRule& rule : cls.properties) {
            if (rule.choices.empty()) continue;
            // Rebuilt as strings to compare with the project's lists. The match is exact, in
            // values and in order: {a, b} in the table matches neither {b, a} nor {a, b, c} in the
            // project.
            std::vector<std::string> choices(rule.choices.begin(), rule.choices.end());
            EXPECT_NE(std::find(offered.begin(), offered.end(), choices), offered.end())
                << cls.name << "." << rule.name << " has no matching enumeration in the Tiled project";
        }
    }
}

TEST(LevelTables, EveryPictureOfTheObjectTilesetHasAClassThatTakesTiles) {
    json tileset = ReadJson(content::DefaultAssetsRoot() + "/levels/objects.tsj");
    ASSERT_TRUE(tileset.contains("tiles"));
    for (const json& tile : tileset["tiles"]) {
        std::string cls = tile.value("type", "");
        const content::LevelClass* found = content::FindLevelClass(cls);
        // ASSERT, not EXPECT: the next check reads through found, which is null for an unknown
        // class.
        ASSERT_NE(found, nullptr) << tile["image"] << " has class '" << cls << "'";
        EXPECT_TRUE(found->shapes & content::Shapes({content::ShapeKind::Tile}))
            << cls << " cannot be placed as a tile object";
    }
}

}  // namespace
