#pragma once
// The object classes a level file may use: for each, the custom properties it takes (with their types)
// and the builder that turns one authored object into scene objects under the level root.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "level/level_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/template.h"

namespace engine {
class Assets;
class StaticLayer;
}  // namespace engine

namespace content {

// Level pictures are drawn at the tile size: 64 image pixels make one world unit.
inline constexpr float kPixelsPerUnit = 64.0f;

enum class PropertyType { Bool, Int, Float, String, Object };
std::string_view PropertyTypeName(PropertyType type);

struct PropertyRule {
    enum class Check { None, Sprite, Template };
    std::string name;
    PropertyType type = PropertyType::String;
    bool required = false;
    std::vector<std::string_view> choices;  // the allowed texts of an enumeration, case-sensitive
    std::string targetClass;                // an object reference must point at an object of this class
    Check check = Check::None;              // a sprite file or a registered template name
};

enum class ShapeKind { Point, Rectangle, Ellipse, Polygon, Polyline, Tile };
std::string_view ShapeKindName(ShapeKind kind);
using ShapeMask = unsigned;
constexpr ShapeMask Shapes(std::initializer_list<ShapeKind> kinds) {
    ShapeMask mask = 0;
    for (ShapeKind k : kinds) mask |= 1u << static_cast<unsigned>(k);
    return mask;
}

// An object's shape in the level root's frame: world units, y up, map centre at the origin.
struct ObjectShape {
    ShapeKind kind = ShapeKind::Point;
    engine::Vec3 position;      // centre of a rectangle, ellipse or tile; the point; a polygon's origin
    float rotationDegrees = 0;  // counter-clockwise
    engine::Vec2 size;          // rectangle, ellipse, tile
    std::vector<engine::Vec2> points;  // polygon or polyline, in the object's own frame
};

// A tile object's picture: a tile of a grid tileset or one image of an image collection.
struct TilePicture {
    std::string image;  // relative to assets/sprites when it lies there
    bool hasSourceRect = false;
    TilesetImage::Rect source;
    bool flipX = false, flipY = false;
};

struct LevelClass;

struct ObjectDescription {
    int32_t id = 0;
    std::string name;
    std::string className;
    size_t layer = 0;  // index in LevelDescription::objectLayers
    ObjectShape shape;
    std::optional<TilePicture> tile;
    std::map<std::string, PropertyValue> properties;
    const LevelClass* levelClass = nullptr;
};

// Everything parsed from one level file; built into scene objects each time the level is spawned.
struct LevelDescription {
    std::string file;  // as named in errors
    std::string name;  // the template name: the file name without extension
    int32_t widthTiles = 0;
    int32_t heightTiles = 0;
    std::vector<TilesetImage> tilesets;
    std::vector<TileLayerData> tileLayers;
    std::vector<std::string> objectLayers;
    std::vector<ObjectDescription> objects;           // in file order
    std::map<std::string, PropertyValue> properties;  // the map's own custom properties
};

// State shared by the builders of one spawn of a level.
struct BuildContext {
    const LevelDescription& level;
    engine::SceneObject& root;
    engine::Assets* assets = nullptr;            // null: nothing is drawn (an engine without assets)
    engine::StaticLayer* staticLayer = nullptr;  // where pictures that never change are drawn
    size_t layerIndex = 0;
    struct StarAnchor {
        int32_t order = 0;
        engine::Handle<engine::SceneObject> anchor;
    };
    std::vector<StarAnchor> starAnchors;
    // Every object built so far, by Tiled id.
    std::map<int32_t, engine::Handle<engine::SceneObject>> objects;
    // Steps that need other objects (a stop bar's light): run once every object of the level is built,
    // before any of them wakes up.
    std::vector<std::function<void(BuildContext&)>> afterBuild;
    // The built object an object-reference property of `object` points at; null when unset or missing.
    engine::SceneObject* Linked(const ObjectDescription& object, const std::string& property) const;
};

struct LevelClass {
    std::string name;
    ShapeMask shapes = 0;
    std::vector<PropertyRule> properties;
    // Adds the class's components and children to the object, already named, placed and parented.
    void (*build)(const ObjectDescription& object, engine::SceneObject& built,
                  BuildContext& context) = nullptr;
    // Checks that need more than one property; returns the reason of an error or "".
    std::string (*validate)(const ObjectDescription& object) = nullptr;
};

const std::vector<LevelClass>& LevelClasses();
const LevelClass* FindLevelClass(std::string_view name);
// The custom properties of the map itself.
const std::vector<PropertyRule>& MapProperties();

// Default for the map's `starTemplate` property.
inline constexpr std::string_view kDefaultStarTemplate = "star";
// Default for a crossing's `template`: who walks across.
inline constexpr std::string_view kDefaultCrossingTemplate = "person_1";

// Registers the templates levels rely on by name (the star pickup).
void RegisterLevelTemplates(engine::TemplateRegistry& templates);

}  // namespace content
