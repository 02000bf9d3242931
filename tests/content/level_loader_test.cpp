/*
 * Feeds Tiled maps to LevelLoader, built in memory or read from files, and checks both what it
 * reports and what it builds. A test of the built level changes the valid map, parses it, requires
 * an empty error list, instantiates the resulting template in a scene and then inspects the
 * spawned objects and components. Parsing and spawning are separate steps, and a missing star
 * template shows up only at the second. The fixture registers its templates before it makes a
 * loader that points at them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "content/level_classes.h"
#include "content/level_fixture.h"
#include "content/level_loader.h"
#include "level/level_data.h"
#include "level/level_markers.h"
#include "level/level_object.h"
#include "level/star_point.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/render/static_layer.h"

using namespace level_fixture;
using content::LevelLoader;
using content::LevelLoadResult;
using engine::SceneObject;

namespace {

const std::string kAssets = content::DefaultAssetsRoot();
const std::string kLevels = kAssets + "/levels";

// Goes through text, as a file would, rather than handing over the json value. References inside
// the map, such as "town.tsj" or "../sprites/...", are relative to kLevels whatever file name is
// given.
LevelLoadResult ParseMap(LevelLoader& loader, const json& map, const std::string& file = "test.tmj") {
    return loader.Parse(map.dump(), file, kLevels);
}

// Returns null when no object has the name, so callers assert before use. Loaded objects are named
// by class and id, for example "Decor_4".
SceneObject* FindByName(SceneObject& root, const std::string& name) {
    SceneObject* found = nullptr;
    root.VisitDepthFirst(true, [&](const SceneObject& o) {
        // The visitor hands out const objects; root itself came in as non-const, so the cast only
        // gives back the access the caller already had.
        if (o.name() == name) found = const_cast<SceneObject*>(&o);
        return found == nullptr;
    });
    return found;
}

// Compares x and y only; a difference in z goes unnoticed. The tolerance absorbs float rounding
// from the pixel division and the rotation.
void ExpectNear(engine::Vec3 actual, engine::Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << "y";
}

// The pictures of the level's static layer drawn from one sprite file.
std::vector<const engine::StaticLayer::Tile*> StaticPictures(SceneObject& root, const std::string& sprite) {
    // The pointers refer to the layer's own tiles, so they hold only while the spawned level and
    // its tile list stay as they are.
    std::vector<const engine::StaticLayer::Tile*> out;
    auto* layer = root.GetComponentInChildren<engine::StaticLayer>();
    // A level without a static layer gives an empty list, which then fails the caller's size check
    // instead of dereferencing null.
    if (!layer) return out;
    for (const engine::StaticLayer::Tile& t : layer->tiles())
        if (t.sprite.path() == sprite) out.push_back(&t);
    return out;
}

// The mean of the four corners is the centre whatever the corner order, so the result also holds
// for a flipped or rotated picture.
engine::Vec3 CentreOf(const engine::StaticLayer::Tile& t) {
    engine::Vec2 sum = t.corners[0] + t.corners[1] + t.corners[2] + t.corners[3];
    return sum / 4;
}

// Gives each test a fresh engine with the level templates registered, so nothing spawned or
// registered in one test reaches the next.
class LevelLoaderTest : public ::testing::Test {
  protected:
    LevelLoaderTest() {
        engine_.AddModule<engine::Assets>();
        content::RegisterLevelTemplates(engine_.templates());
        // An empty builder is enough: the loader rejects a BotRoute whose template name is not
        // registered, and the route test needs only the name to exist.
        engine_.templates().Register("bot_car", [](SceneObject&) {});
    }

    // The options hold a pointer to the fixture's registry. Problem logging stays at its default,
    // which the tests that count log lines rely on.
    LevelLoader MakeLoader() {
        content::LevelLoaderOptions options;
        options.templates = &engine_.templates();
        return LevelLoader(options);
    }

    SceneObject& Spawn(const engine::TemplateRef& level) {
        SceneObject* root = engine_.activeScene().Instantiate(level);
        EXPECT_NE(root, nullptr);
        return *root;
    }

    // Destroyed after the test body's locals, so the registry outlives the loaders that point to
    // it.
    engine::Engine engine_;
};

// One faulty document and the single error it must give. An objectId of 0 means that the error
// belongs to the map as a whole, and reason needs to be only part of the message.
struct BrokenCase {
    const char* what;
    std::function<std::string()> text;
    int objectId;
    const char* reason;
};

// Starts from a new valid map on each call, so the change passed in is the only fault and cases
// cannot affect each other.
std::string Mutated(const std::function<void(json&)>& change) {
    json map = ValidMap();
    change(map);
    return map.dump();
}

// Exactly one error is expected per case, so a fault must not set off follow-on errors. For
// example, a Target rejected for its shape leaves the ShopA car without a target, yet only the
// shape may be reported.
TEST_F(LevelLoaderTest, EachBrokenInputGivesOneErrorNamingFileObjectAndReason) {
    const BrokenCase cases[] = {
        {"not JSON", [] { return std::string(R"({"type": "map", "width": )"); }, 0, "not valid JSON"},
        {"JSON but not a map", [] { return std::string("[1, 2, 3]"); }, 0, "not a Tiled map"},
        {"a tileset instead of a map", [] { return std::string(R"({"type": "tileset", "columns": 8})"); }, 0,
         "not a Tiled map"},
        {"unknown class",
         [] { return Mutated([](json& m) { Objects(m).push_back(Point(4, "Spaceship", 0, 0)); }); }, 4,
         "unknown class 'Spaceship'"},
        {"missing required property", [] { return Mutated([](json& m) { PropertiesOf(m, 1).erase(1); }); }, 1,
         "missing required property 'rotatePlayer'"},
        {"property of the wrong type",
         [] { return Mutated([](json& m) { PropertiesOf(m, 1)[2] = Prop("isReceive", "string", "true"); }); },
         1, "property 'isReceive' is string, expected bool"},
        {"enumeration text in the wrong case",
         [] {
             // Index 0 is the Target's only property. Enumeration text is matched with case, so
             // "shopA" is refused although "ShopA" is valid.
             return Mutated(
                 [](json& m) { PropertiesOf(m, 2)[0] = Prop("pointCategory", "string", "shopA"); });
         },
         2, "property 'pointCategory' is \"shopA\", expected ShopA, ShopB or ShopC"},
        {"reference to a missing object",
         [] {
             // A light does exist as object 4, but the bar points at 99. The error belongs to
             // object 5, which holds the reference.
             return Mutated([](json& m) {
                 Objects(m).push_back(Point(4, "TrafficLight", 64, 64));
                 Objects(m).push_back(Rect(5, "StopBar", 64, 128, 192, 16, {Prop("light", "object", 99)}));
             });
         },
         5, "property 'light' refers to object 99, which does not exist"},
        {"reference to an object of the wrong class",
         [] {
             // Object 3 exists, so the lookup succeeds and it is the class check that has to fail.
             return Mutated([](json& m) {
                 Objects(m).push_back(Rect(5, "StopBar", 64, 128, 192, 16, {Prop("light", "object", 3)}));
             });
         },
         5, "refers to object 3, a StarAnchor; expected a TrafficLight"},
        {"wrong shape for the class",
         [] {
             return Mutated([](json& m) {
                 // Keeps id 2 and the category and changes only the shape from rectangle to point.
                 Objects(m)[1] = Point(2, "Target", 448, 64, {Prop("pointCategory", "string", "ShopA")});
             });
         },
         2, "a Target must be a rectangle, not a point"},
        {"polygon without an area",
         [] {
             return Mutated([](json& m) {
                 json flat = Point(4, "Water", 64, 64);
                 // The point flag has to go before a polygon is added, or the object would carry
                 // two shapes.
                 flat.erase("point");
                 // All three corners lie on the line y = x, so the enclosed area is zero.
                 flat["polygon"] =
                     json::array({{{"x", 0}, {"y", 0}}, {{"x", 64}, {"y", 64}}, {{"x", 128}, {"y", 128}}});
                 Objects(m).push_back(flat);
             });
         },
         4, "the polygon encloses (almost) no area"},
        {"two objects with one id",
         [] { return Mutated([](json& m) { Objects(m).push_back(Point(3, "StarAnchor", 0, 0)); }); }, 3,
         "another object has the same id"},
        {"unregistered template",
         [] {
             // The route is well formed apart from its template name, which the fixture does not
             // register.
             return Mutated([](json& m) {
                 json route = Point(4, "BotRoute", 64, 64, {Prop("template", "string", "ghost")});
                 route.erase("point");
                 route["polyline"] = json::array({{{"x", 0}, {"y", 0}}, {{"x", 64}, {"y", 0}}});
                 Objects(m).push_back(route);
             });
         },
         4, "no template named 'ghost'"},
        {"tile layer of the wrong size",
         [] {
             // The layer declares 10 x 17 = 170 cells but carries 3, so the count is checked
             // against the map's size.
             return Mutated([](json& m) {
                 m["layers"].push_back({{"type", "tilelayer"},
                                        {"name", "Ground"},
                                        {"width", 10},
                                        {"height", 17},
                                        {"data", json::array({0, 0, 0})}});
             });
         },
         0, "layer 'Ground': 3 tiles given, the map has 170"},
        {"car without a target of its category",
         [] {
             // Moving the Target to ShopB leaves ShopA with one car and no target. The error is
             // placed on the car, object 1, and the now unmatched ShopB target adds no second
             // error.
             return Mutated(
                 [](json& m) { PropertiesOf(m, 2)[0] = Prop("pointCategory", "string", "ShopB"); });
         },
         1, "1 car(s) of category ShopA but 0 Target(s)"},
        {"no star anchor", [] { return Mutated([](json& m) { Objects(m).erase(2); }); }, 0,
         "cannot be won without a star"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new loader for each case keeps errors and cached results from carrying over.
        LevelLoader loader = MakeLoader();
        engine::LogCapture log;
        LevelLoadResult result = loader.Parse(c.text(), "broken.tmj", kLevels);
        EXPECT_EQ(result.levelTemplate, nullptr);
        std::string all;
        for (auto& e : result.errors) all += e.Text() + "\n";
        // Must stop the test on failure, because errors[0] is read next.
        ASSERT_EQ(result.errors.size(), 1u) << all;
        const content::LevelError& error = result.errors[0];
        EXPECT_EQ(error.file, "broken.tmj");
        EXPECT_EQ(error.objectId, c.objectId);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        std::string where =
            c.objectId ? "broken.tmj: object " + std::to_string(c.objectId) + ": " : "broken.tmj: map: ";
        // rfind with position 0 can match only at the start, so this tests that the text begins
        // with the file and the object, or with "map" when the id is 0.
        EXPECT_EQ(error.Text().rfind(where, 0), 0u) << error.Text();
        // The logged line must be the same text as the error and must appear once, not once per
        // check that saw the fault.
        EXPECT_EQ(log.Count(engine::LogLevel::Error, error.Text()), 1);
    }
}

// One 64-pixel tile is one world unit, and the 10 x 17 map is centred on the origin. A pixel (px,
// py) therefore lands at x = px / 64 - 5 and y = 8.5 - py / 64. The expected positions below
// follow from this, after each shape's own anchor rule is applied.
TEST_F(LevelLoaderTest, ConvertsTiledPixelsToWorldUnitsWithTheMapCentredAndYUp) {
    json map = ValidMap();
    // Tile 0 of this set has gid 1 and carries the class Decor. The tree object below has no type
    // of its own, so its class has to come from the tile.
    map["tilesets"].push_back(
        {{"firstgid", 1},
         {"name", "things"},
         {"columns", 0},
         {"tilecount", 1},
         {"tilewidth", 64},
         {"tileheight", 64},
         {"tiles", json::array({{{"id", 0}, {"image", "../sprites/Map/tree_1.svg"}, {"type", "Decor"}}})}});
    // Tile objects are anchored at the bottom-left. The centre is pixel (32, 1056), which gives
    // (-4.5, -8).
    json tree = {{"id", 4},   {"gid", 1},    {"x", 0},
                 {"y", 1088}, {"width", 64}, {"height", 64}};  // bottom-left corner
    // Unrotated, the centre lies (64, 32) from the corner. A quarter turn clockwise on screen
    // moves that offset to (-32, 64), so the centre is pixel (288, 608), or (-0.5, -1) in the
    // world.
    json barrier = Rect(5, "Obstacle", 320, 544, 128, 64);
    barrier["rotation"] = 90;  // clockwise on screen, about the top-left corner
    // The corners are relative to the object's origin at pixel (64, 64), so the pond stands at
    // (-4, 7.5), not at the polygon's centre.
    json pond = Point(6, "Water", 64, 64);
    pond.erase("point");
    pond["polygon"] = json::array({{{"x", 0}, {"y", 0}}, {{"x", 128}, {"y", 0}}, {{"x", 0}, {"y", 64}}});
    for (json* o : {&tree, &barrier, &pond}) Objects(map).push_back(*o);

    LevelLoader loader = MakeLoader();
    LevelLoadResult result = ParseMap(loader, map);
    // The streamed message is evaluated only when the assertion fails, so errors[0] is never read
    // from an empty list.
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].Text();
    SceneObject& root = Spawn(result.levelTemplate);

    auto* area = root.GetComponent<engine::BoxCollider2D>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->offset(), (engine::Vec2{0, 0}));
    EXPECT_EQ(area->size(), (engine::Vec2{10, 17}));

    // Pixel (160, 960): 2.5 - 5 = -2.5 and 8.5 - 15 = -6.5.
    ExpectNear(root.GetComponentInChildren<PlayerPoint>()->transform().position(), {-2.5f, -6.5f, 0});

    SceneObject* target =
        root.GetComponentInChildren<Shop>() ? &root.GetComponentInChildren<Shop>()->gameObject() : nullptr;
    ASSERT_NE(target, nullptr);
    ExpectNear(target->transform().position(), {3, 6.5f, 0});  // the rectangle's centre
    auto* targetBox = target->GetComponent<engine::BoxCollider2D>();
    ASSERT_NE(targetBox, nullptr);
    EXPECT_TRUE(targetBox->isTrigger());
    EXPECT_EQ(targetBox->size(), (engine::Vec2{2, 2}));

    SceneObject* treeObject = FindByName(root, "Decor_4");
    ASSERT_NE(treeObject, nullptr);
    ExpectNear(treeObject->transform().position(), {-4.5f, -8, 0});
    auto trees = StaticPictures(root, "Map/tree_1.svg");  // drawn once, with the ground
    ASSERT_EQ(trees.size(), 1u);
    ExpectNear(CentreOf(*trees[0]), {-4.5f, -8, 0});

    SceneObject* barrierObject = FindByName(root, "Obstacle_5");
    ASSERT_NE(barrierObject, nullptr);
    ExpectNear(barrierObject->transform().position(), {-0.5f, -1, 0});
    // Tiled turns clockwise with y down, the world counterclockwise with y up, so the sign of the
    // angle is reversed.
    EXPECT_NEAR(barrierObject->transform().rotation(), -90, 1e-4);
    EXPECT_EQ(barrierObject->tag(), "Obstacle_B");

    SceneObject* pondObject = FindByName(root, "Water_6");
    ASSERT_NE(pondObject, nullptr);
    ExpectNear(pondObject->transform().position(), {-4, 7.5f, 0});
    auto* water = pondObject->GetComponent<engine::PolygonCollider2D>();
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->points().size(), 3u);
    EXPECT_EQ(water->points()[1], (engine::Vec2{2, 0}));
    // The corner 64 pixels below the origin becomes y = -1: local points are scaled and flipped
    // like positions, but not shifted by the map's centre.
    EXPECT_EQ(water->points()[2], (engine::Vec2{0, -1}));
    // Tags are compared as exact text, so this spelling has to match what the loader sets; the
    // sample level test looks up the same tag.
    EXPECT_EQ(pondObject->tag(), "Obstace_Pool");
}

// The anchors 3, 4, 5 and 6 have the orders 2, 0, none and 1. The expected sequence 4, 5, 6, 3
// shows that a missing order ranks with 0 and that the tie between 4 and 5 is settled by file
// order.
TEST_F(LevelLoaderTest, StarAnchorsGoToOneStarPointInOrderThenFileOrder) {
    json map = ValidMap();
    Objects(map)[2]["properties"] = json::array({Prop("order", "int", 2)});
    Objects(map).push_back(Point(4, "StarAnchor", 64, 64, {Prop("order", "int", 0)}));
    Objects(map).push_back(Point(5, "StarAnchor", 128, 64));
    Objects(map).push_back(Point(6, "StarAnchor", 192, 64, {Prop("order", "int", 1)}));
    LevelLoader loader = MakeLoader();
    LevelLoadResult result = ParseMap(loader, map);
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].Text();
    SceneObject& root = Spawn(result.levelTemplate);

    auto* stars = root.GetComponent<StarPoint>();
    ASSERT_NE(stars, nullptr);
    std::vector<std::string> names;
    for (auto& anchor : stars->Points()) names.push_back(anchor ? anchor->name() : "(gone)");
    EXPECT_EQ(names,
              (std::vector<std::string>{"StarAnchor_4", "StarAnchor_5", "StarAnchor_6", "StarAnchor_3"}));
    ASSERT_NE(stars->StarTemplate(), nullptr);
    EXPECT_EQ(stars->StarTemplate()->name, "star");
}

TEST_F(LevelLoaderTest, AMissingStarTemplateIsLoggedAtSpawnAndTheLevelStillBuilds) {
    engine::Engine bare;  // no templates registered
    // Default options carry no template registry, and parsing still succeeds. The star template is
    // looked up in the engine that spawns the level.
    LevelLoader loader;
    LevelLoadResult result = ParseMap(loader, ValidMap(), "stars.tmj");
    ASSERT_NE(result.levelTemplate, nullptr);
    // Capturing starts after the parse, so the message can come only from the spawn.
    engine::LogCapture log;
    SceneObject* root = bare.activeScene().Instantiate(result.levelTemplate);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetComponent<StarPoint>()->StarTemplate(), nullptr);
    EXPECT_TRUE(log.Contains("stars.tmj: map: no star template named 'star'"));
}

TEST_F(LevelLoaderTest, RoutesBecomeWaypoints) {
    json map = ValidMap();
    // The order of the route's points must survive, as each becomes a child object at its own
    // place. The start is pixel (64, 1024), and the polyline's points are offsets from it.
    json route = Point(6, "BotRoute", 64, 1024,
                       {Prop("template", "string", "bot_car"), Prop("moveSpeed", "float", 2),
                        Prop("categoryBot", "string", "Car")});
    route.erase("point");
    route["polyline"] =
        json::array({{{"x", 0}, {"y", 0}}, {{"x", 0}, {"y", -512}}, {{"x", 256}, {"y", -512}}});
    Objects(map).push_back(route);
    LevelLoader loader = MakeLoader();
    LevelLoadResult result = ParseMap(loader, map);
    ASSERT_TRUE(result.errors.empty()) << result.errors[0].Text();
    SceneObject& root = Spawn(result.levelTemplate);

    SceneObject* routeObject = FindByName(root, "BotRoute_6");
    ASSERT_NE(routeObject, nullptr);
    auto* authored = routeObject->GetComponent<LevelObject>();
    // The fallbacks "" and 1 differ from the authored values, so a lost property cannot pass as a
    // correct one.
    EXPECT_EQ(authored->GetString("template", ""), "bot_car");
    EXPECT_FLOAT_EQ(authored->GetFloat("moveSpeed", 1), 2);
    EXPECT_EQ(authored->GetString("categoryBot", ""), "Car");
    ASSERT_EQ(routeObject->ChildCount(), 3u);
    ExpectNear(routeObject->Child(0)->transform().position(), {-4, -7.5f, 0});
    // The second point is pixel (64, 1024 - 512), so y = 8.5 - 8 = 0.5.
    ExpectNear(routeObject->Child(1)->transform().position(), {-4, 0.5f, 0});
    ExpectNear(routeObject->Child(2)->transform().position(), {0, 0.5f, 0});
    EXPECT_EQ(routeObject->Child(2)->name(), "Waypoint_2");
}

// Writes the same 170 gids once as a plain array and once as base64, and expects the same ground
// from both. Cells run row by row from the top left, so index = row * 10 + column.
TEST_F(LevelLoaderTest, TileLayersKeepTheirGidsAndFlipsInEitherEncoding) {
    std::vector<uint32_t> gids(170, 1);
    // The top bit of a gid marks a horizontal flip and is not part of the number. The remaining 6,
    // less firstgid 1, gives tile 5.
    gids[1] = 0x80000000u | 6;  // column 1 of the top row: tile 5, flipped horizontally
    gids[10] = 0;               // column 0 of the second row: empty
    std::string bytes;
    // Tiled packs each gid as four bytes, lowest byte first. 170 gids make 680 bytes.
    for (uint32_t g : gids)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((g >> (8 * b)) & 0xFF));
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Three bytes form 24 bits, which become four characters of 6 bits. As 680 = 3 * 226 + 2, the
    // last group has two bytes and ends in one "=".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        base64 += kAlphabet[(n >> 18) & 63];
        base64 += kAlphabet[(n >> 12) & 63];
        base64 += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        base64 += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    json csv = {{"type", "tilelayer"}, {"name", "Ground"}, {"width", 10}, {"height", 17}, {"data", gids}};
    json encoded = csv;
    encoded["data"] = base64;
    encoded["encoding"] = "base64";

    for (const json& layer : {csv, encoded}) {
        SCOPED_TRACE(layer.contains("encoding") ? "base64" : "csv");
        json map = ValidMap();
        map["tilesets"].push_back({{"firstgid", 1}, {"source", "town.tsj"}});
        // Put first so that the ground precedes the objects. Objects() reads layers[0], so it no
        // longer finds the object list once this has run.
        map["layers"].insert(map["layers"].begin(), layer);
        LevelLoader loader = MakeLoader();
        LevelLoadResult result = ParseMap(loader, map);
        ASSERT_TRUE(result.errors.empty()) << result.errors[0].Text();
        SceneObject& root = Spawn(result.levelTemplate);
        auto* ground = root.GetComponentInChildren<GroundTiles>();
        ASSERT_NE(ground, nullptr);
        ASSERT_EQ(ground->tilesets.size(), 1u);
        EXPECT_EQ(ground->tilesets[0].image, "Tiles/tileset.png");
        // The arguments are layer, column and row.
        TileCell flipped = ground->Cell(0, 1, 0);
        EXPECT_EQ(flipped.tile, 5);
        EXPECT_TRUE(flipped.flipHorizontal);
        EXPECT_FALSE(flipped.flipVertical);
        // Gid 0 means no tile and is stored as tileset -1, which keeps it apart from tile 0, a
        // real tile.
        EXPECT_EQ(ground->Cell(0, 0, 1).tileset, -1);
        EXPECT_EQ(ground->Cell(0, 9, 16).tile, 0);
        EXPECT_EQ(ground->tilesets[0].SourceRect(flipped.tile).x, 5 * 64);
        ExpectNear(ground->CellCentre(0, 0), {-4.5f, 8, 0});

        auto drawn = StaticPictures(root, "Tiles/tileset.png");
        ASSERT_EQ(drawn.size(), 169u);  // every cell but the empty one
        // Only one gid has the flip bit, so the first flipped picture is the one at column 1 of
        // the top row.
        auto flippedTile = std::find_if(drawn.begin(), drawn.end(), [](auto* t) { return t->flipX; });
        ASSERT_NE(flippedTile, drawn.end());
        // Pixel centre (96, 32) gives 1.5 - 5 = -3.5 and 8.5 - 0.5 = 8.
        ExpectNear(CentreOf(**flippedTile), {-3.5f, 8, 0});
        EXPECT_EQ((*flippedTile)->sprite.rect, (engine::PixelRect{5 * 64, 0, 64, 64}));
    }
}

// Checks a shipped file from disk through to its spawned markers. Warnings fail it as well as
// errors, and a change to level_01.tmj may need new counts here.
TEST_F(LevelLoaderTest, TheSampleLevelLoadsCleanlyAndBuildsItsMarkers) {
    LevelLoader loader = MakeLoader();
    // The result is a reference to what the loader keeps, so the loader must stay alive while it
    // is used.
    const LevelLoadResult& result = loader.Load(kLevels + "/level_01.tmj");
    for (auto& e : result.errors) ADD_FAILURE() << e.Text();
    for (auto& w : result.warnings) ADD_FAILURE() << w.Text();
    ASSERT_NE(result.levelTemplate, nullptr);
    EXPECT_EQ(result.levelTemplate->name, "level_01");
    SceneObject& root = Spawn(result.levelTemplate);

    EXPECT_EQ(root.tag(), "Map");
    auto* area = root.GetComponent<engine::BoxCollider2D>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->size(), (engine::Vec2{10, 17}));

    auto cars = root.GetComponentsInChildren<PlayerPoint>();
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(cars[0]->GetPointCategory(), PointCategory::ShopA);
    EXPECT_EQ(cars[0]->GetRotateStart(), RotatePlayer::Up);
    std::vector<Shop*> targets;
    for (Shop* shop : root.GetComponentsInChildren<Shop>())
        if (shop->gameObject().CompareTag("Target")) targets.push_back(shop);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->GetPointCategoryShop(), PointCategory::ShopA);
    auto* stars = root.GetComponent<StarPoint>();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->Points().size(), 3u);

    // The car starts at the bottom and its target is at the top: y grows upwards.
    engine::Vec3 start = cars[0]->transform().position(), goal = targets[0]->transform().position();
    // The map reaches from -8.5 to 8.5 in y, so these bounds require the car and its target to be
    // near opposite ends. A missing y flip would swap them.
    EXPECT_LT(start.y, -4);
    EXPECT_GT(goal.y, 4);
    const engine::Bounds map = area->bounds();
    for (const auto& anchor : stars->Points()) {
        ASSERT_TRUE(anchor);
        EXPECT_TRUE(map.Contains(anchor->transform().position()));
    }

    auto* ground = root.GetComponentInChildren<GroundTiles>();
    ASSERT_NE(ground, nullptr);
    for (int row = 0; row < ground->heightTiles; ++row)
        for (int col = 0; col < ground->widthTiles; ++col)
            EXPECT_GE(ground->Cell(0, col, row).tile, 0)
                << "a hole in the ground at column " << col << ", row " << row;
    // The tag search goes through the active scene, so this also shows that spawning put the water
    // there.
    EXPECT_FALSE(engine_.activeScene().FindGameObjectsWithTag("Obstace_Pool").empty());
}

// Load keeps its result per file, failures included, so a level asked for repeatedly costs one
// parse and one set of log lines.
TEST_F(LevelLoaderTest, EachFileIsParsedOnceAndItsErrorsLoggedOnce) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "streetscribe_cached.tmj";
    std::ofstream(file) << "not a map";
    LevelLoader loader = MakeLoader();
    engine::LogCapture log;
    const LevelLoadResult& first = loader.Load(file.string());
    std::ofstream(file) << ValidMap().dump();  // a later edit is not seen: the first parse is kept
    const LevelLoadResult& second = loader.Load(file.string());
    // Equal addresses show that the stored result was returned, not an equal copy from a second
    // parse.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.levelTemplate, nullptr);
    ASSERT_EQ(first.errors.size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, first.errors[0].Text()), 1);
    std::filesystem::remove(file);

    const LevelLoadResult& sample = loader.Load(kLevels + "/level_01.tmj");
    // Another spelling of the same path must reach the same entry, so the path is brought to one
    // form before the lookup.
    EXPECT_EQ(loader.Load(kLevels + "/../levels/level_01.tmj").levelTemplate, sample.levelTemplate);
}

// A sprite that cannot be found leaves the level playable, so it is reported as a warning with the
// object's id and the sprite's path, and the template is still produced.
TEST_F(LevelLoaderTest, AMissingSpriteFileIsAWarningAndTheLevelStillLoads) {
    json map = ValidMap();
    Objects(map).push_back(
        Rect(4, "Decor", 0, 0, 64, 64, {Prop("sprite", "string", "Map/no_such_house.svg")}));
    LevelLoader loader = MakeLoader();
    LevelLoadResult result = ParseMap(loader, map, "decor.tmj");
    EXPECT_NE(result.levelTemplate, nullptr);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].objectId, 4);
    EXPECT_NE(result.warnings[0].reason.find("Map/no_such_house.svg"), std::string::npos);
}

}  // namespace
