/*
 * Defines the object classes a level may use, each with its accepted shapes, property rules, build
 * function and, for some, an extra check. The table is made on first use and then shared by all
 * lookups. While a level is spawned, the build functions attach tags, triggers, markers and
 * pictures to an object already placed in the scene, mostly through a few common helpers. What
 * they cannot finish alone, such as links to other objects and the order of stars, they leave in
 * the BuildContext for the level builder to complete.
 */
#include "content/level_classes.h"

#include <algorithm>

#include <fmt/format.h>

#include "level/level_enums.h"
#include "level/level_markers.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "traffic/action_light_traffic.h"
#include "traffic/cross_obstacle.h"
#include "traffic/light_traffic_controller.h"

namespace content {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using Check = PropertyRule::Check;

constexpr ShapeMask kPoint = Shapes({ShapeKind::Point});
constexpr ShapeMask kArea = Shapes({ShapeKind::Rectangle, ShapeKind::Ellipse, ShapeKind::Polygon});
constexpr ShapeMask kRectangle = Shapes({ShapeKind::Rectangle});
constexpr ShapeMask kPicture = Shapes({ShapeKind::Rectangle, ShapeKind::Tile});
// A route may be an open line or a closed loop; BuildRouteWaypoints() adds the closing point for a
// polygon.
constexpr ShapeMask kRoute = Shapes({ShapeKind::Polyline, ShapeKind::Polygon});

// Pickups are circles of this radius unless drawn as an ellipse or a picture, or given a radius.
constexpr float kPickupRadius = 0.35f;
// Applies to an authored 'radius' only, through ValidatePickup(); a radius taken from the drawn
// shape is not measured against it.
constexpr float kMinPickupRadius = 0.05f;
// Static pictures draw above every ground tile layer.
constexpr int32_t kStaticPictureOrder = 1000;
// Keeps authored orders in a range where adding kStaticPictureOrder cannot overflow.
constexpr int32_t kMaxSortingOrder = 100000;
// Stars draw above the level's own pickups.
constexpr int32_t kStarSortingOrder = 100;

const std::vector<std::string_view> kCategoryBotNames = {"People", "Car",       "Bike",
                                                         "Police", "Ambulance", "PoliceFollow"};

// Copies the views, not the characters, so the names passed in must outlive the class table.
std::vector<std::string_view> Names(std::span<const std::string_view> names) {
    return {names.begin(), names.end()};
}

// A rule that also needs a target class or a template check is completed by the caller, as
// MakeClasses() does for 'light' and 'template'.
PropertyRule Required(std::string name, PropertyType type, std::vector<std::string_view> choices = {}) {
    return {std::move(name), type, true, std::move(choices), "", Check::None};
}
PropertyRule Optional(std::string name, PropertyType type, std::vector<std::string_view> choices = {}) {
    return {std::move(name), type, false, std::move(choices), "", Check::None};
}
PropertyRule SpriteProperty(bool required = false) {
    return {"sprite", PropertyType::String, required, {}, "", Check::Sprite};
}

// Reads a property as T. A missing property and one of another type both give the fallback, so a
// caller that must tell them apart checks for presence first, as the validators do.
template <class T>
T Prop(const ObjectDescription& object, const std::string& name, T fallback) {
    auto it = object.properties.find(name);
    if (it == object.properties.end()) return fallback;
    if constexpr (std::is_same_v<T, float>) {
        // A whole number may be stored as an int: a moveSpeed of 3 reads as 3.0 instead of falling
        // back. The reverse is not converted, so a float read as an int gives the fallback.
        if (auto* i = std::get_if<int32_t>(&it->second)) return static_cast<float>(*i);
    }
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : fallback;
}

// The classes that use this declare pointCategory as required with a fixed list of names, so ShopA
// is only a last resort.
PointCategory CategoryOf(const ObjectDescription& object) {
    return ParsePointCategory(Prop<std::string>(object, "pointCategory", "")).value_or(PointCategory::ShopA);
}

// Lower-case letter of a category, as in the sprite names ("Points/target_a.svg").
char CategoryLetter(PointCategory category) {
    // Relies on the enumerators being numbered from 0 in the order of the letters: value 2 gives
    // 'c'. Reordering them would change which pictures are loaded.
    return static_cast<char>('a' + static_cast<int>(category));
}

// Later layers draw higher by default: layer 0 gives 10, layer 1 gives 20, which leaves room for
// authored orders in between. The cap of 1000 is applied before the cast and the multiplication,
// so the default never exceeds 10000.
int32_t SortingOrder(const ObjectDescription& object, const BuildContext& context) {
    int32_t fallback = 10 * static_cast<int32_t>(std::min<size_t>(context.layerIndex + 1, 1000));
    return std::clamp(Prop<int32_t>(object, "sortingOrder", fallback), -kMaxSortingOrder, kMaxSortingOrder);
}

// One picture of an object. Pictures that never change are drawn once into the level's static layer;
// the others (pickups, lights) get their own sprite renderer. Without an asset module (a bare engine)
// nothing is drawn.
struct Picture {
    std::string sprite;  // relative to assets/sprites
    // The part of the image to show, in pixels; unset means the whole image.
    std::optional<TilesetImage::Rect> source;
    bool flipX = false, flipY = false;
    Vec2 size;  // world units; zero: the sprite's own size at 64 px per unit
    int32_t sortingOrder = 0;
};

// Expects the object's pose to be final when the picture is static: the pose is copied into the
// layer, so moving the object later does not move its picture. A picture meant to be static still
// gets its own renderer when there is no static layer.
void Draw(BuildContext& context, SceneObject& built, const Picture& picture, bool isStatic) {
    if (!context.assets || picture.sprite.empty()) return;
    engine::Sprite sprite = context.assets->LoadSprite(picture.sprite, kPixelsPerUnit);
    if (picture.source) {
        const TilesetImage::Rect& r = *picture.source;
        sprite = sprite.Region({static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                                static_cast<float>(r.h)});
    }
    // Measured after the region is cut, so a tile without a size uses its own part and not the
    // whole sheet: 128 by 64 pixels become 2 by 1 units. Point objects, which have no extent, take
    // this path too.
    Vec2 size = picture.size.x > 0 && picture.size.y > 0 ? picture.size : sprite.worldSize();
    if (isStatic && context.staticLayer) {
        // Objects sit directly in layer groups at the root's origin, so their local pose is the layer's
        // frame.
        context.staticLayer->AddSprite(sprite, built.transform().localPosition().xy(), size,
                                       built.transform().localRotation(), engine::Color::White(),
                                       picture.flipX, picture.flipY, false,
                                       kStaticPictureOrder + picture.sortingOrder);
        return;
    }
    auto& renderer = built.AddComponent<engine::SpriteRenderer>(sprite);
    renderer.SetSize(size);
    renderer.SetFlipX(picture.flipX);
    renderer.SetFlipY(picture.flipY);
    renderer.SetSortingOrder(picture.sortingOrder);
}

// The authored `sprite`, else the picture of a tile object, else the fallback, at the object's size.
Picture AuthoredPicture(const ObjectDescription& object, const BuildContext& context,
                        const std::string& fallback) {
    Picture picture;
    picture.sprite = Prop<std::string>(object, "sprite", "");
    picture.size = object.shape.size;
    picture.sortingOrder = SortingOrder(object, context);
    // The source rectangle and the flips belong to the tile's image, so they are taken only
    // together with it; an authored sprite ignores them.
    if (picture.sprite.empty() && object.tile) {
        picture.sprite = object.tile->image;
        if (object.tile->hasSourceRect) picture.source = object.tile->source;
        picture.flipX = object.tile->flipX;
        picture.flipY = object.tile->flipY;
    }
    // The fallback may itself be empty, in which case Draw() adds no picture.
    if (picture.sprite.empty()) picture.sprite = fallback;
    return picture;
}

// The object's area as a trigger: a box for rectangles and tiles, a circle for ellipses, the polygon.
void AddAreaTrigger(const ObjectDescription& object, SceneObject& built) {
    // The classes that call this accept only rectangles, tiles, ellipses and polygons, so the
    // default case sees just the first two. A class that allows points or lines would need its own
    // case.
    switch (object.shape.kind) {
        case ShapeKind::Polygon: {
            auto& polygon = built.AddComponent<engine::PolygonCollider2D>();
            polygon.SetPoints(object.shape.points);
            polygon.SetIsTrigger(true);
            break;
        }
        case ShapeKind::Ellipse: {
            auto& circle = built.AddComponent<engine::CircleCollider2D>();
            // A circle stands in for the ellipse and takes the shorter side: a 4 by 2 ellipse gets
            // radius 1, so its long ends lie outside the trigger.
            circle.SetRadius(std::min(object.shape.size.x, object.shape.size.y) * 0.5f);
            circle.SetIsTrigger(true);
            break;
        }
        default: {
            auto& box = built.AddComponent<engine::BoxCollider2D>();
            box.SetSize(object.shape.size);
            box.SetIsTrigger(true);
            break;
        }
    }
}

void AddCircleTrigger(SceneObject& built, float radius) {
    auto& circle = built.AddComponent<engine::CircleCollider2D>();
    circle.SetRadius(radius);
    circle.SetIsTrigger(true);
}

void SetTag(SceneObject& built, Tag tag) {
    built.SetTag(std::string(TagName(tag)));
}

// The start picture follows from the category alone, so category value 1 loads
// "Points/start_b.svg". No size is set, which makes Draw() use the picture's own. The point gets
// no collider.
void BuildPlayerPoint(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    auto& marker = built.AddComponent<PlayerPoint>();
    marker.pointCategory = CategoryOf(object);
    marker.rotatePlayer =
        ParseRotatePlayer(Prop<std::string>(object, "rotatePlayer", "")).value_or(RotatePlayer::Up);
    marker.isReceive = Prop<bool>(object, "isReceive", false);
    Picture picture;
    picture.sprite = fmt::format("Points/start_{}.svg", CategoryLetter(marker.pointCategory));
    picture.sortingOrder = SortingOrder(object, context);
    Draw(context, built, picture, true);
}

// Targets and shops carry the same Shop marker and the same kind of trigger; only the tag and the
// default picture differ, so code that has to tell them apart must look at the tag.
void BuildShopLike(const ObjectDescription& object, SceneObject& built, BuildContext& context, Tag tag,
                   const char* spriteStem) {
    SetTag(built, tag);
    auto& shop = built.AddComponent<Shop>();
    shop.pointCategory = CategoryOf(object);
    AddAreaTrigger(object, built);
    Draw(context, built,
         AuthoredPicture(object, context,
                         fmt::format("Points/{}_{}.svg", spriteStem, CategoryLetter(shop.pointCategory))),
         true);
}

void BuildTarget(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    BuildShopLike(object, built, context, Tag::Target, "target");
}

void BuildShop(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    BuildShopLike(object, built, context, Tag::Shop, "shop");
}

// Only records the place. Anchors gather in file order and BuildLevel() sorts them once all
// objects are built. An anchor placed as a tile does not get its picture drawn.
void BuildStarAnchor(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    context.starAnchors.push_back({Prop<int32_t>(object, "order", 0), engine::Handle<SceneObject>(&built)});
}

void BuildPickup(const ObjectDescription& object, SceneObject& built, BuildContext& context, Tag tag,
                 const char* sprite) {
    SetTag(built, tag);
    bool sized = object.shape.kind == ShapeKind::Ellipse || object.shape.kind == ShapeKind::Tile;
    // An authored radius wins, then half the shorter side of an ellipse or tile, then the default.
    // An ellipse of 0.8 by 0.6 gives 0.3.
    float radius = Prop<float>(
        object, "radius", sized ? std::min(object.shape.size.x, object.shape.size.y) * 0.5f : kPickupRadius);
    AddCircleTrigger(built, radius);
    Picture picture = AuthoredPicture(object, context, sprite);
    // Makes the picture span the trigger exactly, so radius 0.35 draws 0.7 units wide. A tile
    // object keeps its drawn size, even when an authored radius makes the trigger larger or
    // smaller.
    if (!object.tile) picture.size = {radius * 2, radius * 2};
    Draw(context, built, picture, false);
}

void BuildCoin(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    BuildPickup(object, built, context, Tag::Coin, "Pickups/coin.svg");
}

void BuildKey(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    BuildPickup(object, built, context, Tag::Key, "Pickups/key.svg");
}

void BuildDecor(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    // A missing or unknown tag leaves the object's tag as it was. Whatever the tag, decor gets no
    // collider.
    if (auto tag = ParseTag(Prop<std::string>(object, "tag", ""))) SetTag(built, *tag);
    Draw(context, built, AuthoredPicture(object, context, ""), true);
}

// Decor has no fallback picture, so without a tile or a sprite there would be nothing to see. Like
// the other validators, this returns an error text, or an empty one when the object passes.
std::string ValidateDecor(const ObjectDescription& object) {
    if (object.tile || object.properties.count("sprite")) return "";
    return "a Decor rectangle needs a 'sprite' property (or place it as a tile object)";
}

std::string ValidatePickup(const ObjectDescription& object) {
    // Presence is tested first because the radius is optional. The fallback of 0 then refuses a
    // value that is not a number, while exactly 0.05 passes.
    if (object.properties.count("radius") && Prop<float>(object, "radius", 0) < kMinPickupRadius)
        return fmt::format("property 'radius' must be at least {}", kMinPickupRadius);
    return "";
}

// Both properties are optional, and a delay of 0 is allowed while a speed of 0 is not.
std::string ValidateBotRoute(const ObjectDescription& object) {
    if (object.properties.count("moveSpeed") && Prop<float>(object, "moveSpeed", 0) <= 0)
        return "property 'moveSpeed' must be above 0";
    if (Prop<int32_t>(object, "timeDelayStart", 0) < 0)
        return "property 'timeDelayStart' must not be negative";
    return "";
}

// The trigger does not depend on the picture: a plain rectangle without a sprite is an unseen
// obstacle, which can be laid over something painted in the ground tiles.
void BuildObstacle(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    SetTag(built, Tag::Obstacle_B);
    AddAreaTrigger(object, built);
    Draw(context, built, AuthoredPicture(object, context, ""), true);
}

void BuildWater(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    SetTag(built, Tag::Obstace_Pool);
    AddAreaTrigger(object, built);
    // A polygon gets its trigger but no picture, not even an authored sprite.
    if (object.shape.kind != ShapeKind::Polygon)
        Draw(context, built, AuthoredPicture(object, context, ""), true);
}

void BuildRouteWaypoints(const ObjectDescription& object, SceneObject& built) {
    // A copy, because the description is shared by every spawn and must not gain the closing
    // point.
    std::vector<Vec2> points = object.shape.points;
    // Repeats the first corner at the end to close the loop: a polygon of four corners yields
    // Waypoint_0 to Waypoint_4, with the first and last in the same place.
    if (object.shape.kind == ShapeKind::Polygon && !points.empty()) points.push_back(points.front());
    for (size_t i = 0; i < points.size(); ++i) {
        SceneObject& waypoint = built.AddChild(fmt::format("Waypoint_{}", i));
        waypoint.transform().SetLocalPosition(points[i]);
    }
}

// The same speed rule as in ValidateBotRoute(), here for police routes; a change to one usually
// belongs in the other.
std::string ValidateMoveSpeed(const ObjectDescription& object) {
    if (object.properties.count("moveSpeed") && Prop<float>(object, "moveSpeed", 0) <= 0)
        return "property 'moveSpeed' must be above 0";
    return "";
}

void BuildTrafficLight(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    SetTag(built, Tag::LightTraffic);
    // The light reads its first state from this picture: red unless the level draws it green.
    Draw(context, built, AuthoredPicture(object, context, "LightStatus/redTraffic.svg"), false);
    // Added after Draw() so that the sprite renderer holding the first picture is already on the
    // object.
    auto& light = built.AddComponent<LightTrafficController>();
    light.stateChangeDelay =
        Prop<float>(object, "stateChangeDelay", LightTrafficController::kDefaultDelaySeconds);
}

std::string ValidateTrafficLight(const ObjectDescription& object) {
    // Written as a negation so that NaN, for which every comparison is false, is refused as well.
    if (object.properties.count("stateChangeDelay") && !(Prop<float>(object, "stateChangeDelay", 0) > 0))
        return "property 'stateChangeDelay' must be above 0 seconds";
    return "";
}

void BuildStopBar(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    AddAreaTrigger(object, built);
    Draw(context, built, AuthoredPicture(object, context, "Map/stop_bar.svg"), true);
    built.AddComponent<TypeOfStopBar>();
    auto& bar = built.AddComponent<ActionLightTraffic>();
    // The direction is optional for a stop bar; a missing or unknown one becomes stopBarVerticle.
    bar.stopBarDirection = ParseStopBarDirection(Prop<std::string>(object, "stopBarDirection", ""))
                               .value_or(StopBarDirection::stopBarVerticle);
    // The light may come later in the file, so the link waits until all objects exist. The step
    // refers to the description and the component, which both outlast the spawn that runs it.
    // Inside the lambda, `built` is the context and hides the scene object of that name.
    context.afterBuild.push_back(
        [&object, &bar](BuildContext& built) { bar.lightTraffic = built.Linked(object, "light"); });
}

// Only the path is built here; direction, template and speed stay readable in the properties that
// BuildLevel() copies into the LevelObject.
void BuildPoliceRoute(const ObjectDescription& object, SceneObject& built, BuildContext&) {
    BuildRouteWaypoints(object, built);
}

// A crossing: a line from where the walker steps off (the first point) to where it arrives (the last).
void BuildCrossing(const ObjectDescription& object, SceneObject& built, BuildContext& context) {
    // Needs at least one point, since front() and back() are undefined on an empty list. Points
    // between the ends are ignored: a line through (0,0), (1,2) and (4,0) gives children at (0,0)
    // and (4,0). The crossing component sits on the start child, not on the object itself.
    SceneObject& start = built.AddChild("CrossingStart");
    start.transform().SetLocalPosition(object.shape.points.front());
    SceneObject& end = built.AddChild("CrossingEnd");
    end.transform().SetLocalPosition(object.shape.points.back());
    auto& crossing = start.AddComponent<HumanCrossObstacle>();
    crossing.crosswalk = &end;
    const std::string walker = Prop<std::string>(object, "template", std::string(kDefaultCrossingTemplate));
    engine::TemplateRegistry& templates = built.scene().engine().templates();
    // An unknown template is logged and leaves humanTemplate unset; the rest of the crossing is
    // still built and linked to its light.
    if (templates.Has(walker)) {
        crossing.humanTemplate = templates.Find(walker);
    } else {
        engine::Debug::LogError(fmt::format("{}: object {}: no template named '{}'; nobody crosses here",
                                            context.level.file, object.id, walker));
    }
    // Decided by the template's name alone, so a further animal template would need to be added
    // here to get this component.
    if (walker == "dog") start.AddComponent<AnimalCrossObstacle>();
    // Postponed for the same reason as the stop bar's link: the light may not have been built yet.
    context.afterBuild.push_back(
        [&object, &crossing](BuildContext& built) { crossing.lightTraffic = built.Linked(object, "light"); });
}

std::string ValidateCrossing(const ObjectDescription& object) {
    const auto& points = object.shape.points;
    // Only the two ends are compared, so a line that wanders off and returns to its start is
    // refused too. The small tolerance catches ends that differ just by rounding.
    if (points.size() >= 2 && engine::Vec2::Distance(points.front(), points.back()) < 1e-4f)
        return "the crossing ends where it starts: draw it from where people step off to the far side";
    return "";
}

// Each entry lists name, shapes, property rules, build function and optional validator, in that
// order; where no validator is given, the member keeps its default.
std::vector<LevelClass> MakeClasses() {
    const auto categories = Names(PointCategoryNames());
    std::vector<LevelClass> classes;
    classes.push_back({"PlayerPoint",
                       kPoint,
                       {Required("pointCategory", PropertyType::String, categories),
                        Required("rotatePlayer", PropertyType::String, Names(RotatePlayerNames())),
                        Required("isReceive", PropertyType::Bool)},
                       BuildPlayerPoint});
    classes.push_back({"Target",
                       kRectangle,
                       {Required("pointCategory", PropertyType::String, categories), SpriteProperty()},
                       BuildTarget});
    classes.push_back({"Shop",
                       kRectangle,
                       {Required("pointCategory", PropertyType::String, categories), SpriteProperty()},
                       BuildShop});
    classes.push_back({"StarAnchor",
                       Shapes({ShapeKind::Point, ShapeKind::Tile}),
                       {Optional("order", PropertyType::Int)},
                       BuildStarAnchor});
    const ShapeMask pickupShapes = Shapes({ShapeKind::Point, ShapeKind::Ellipse, ShapeKind::Tile});
    classes.push_back({"Coin",
                       pickupShapes,
                       {Optional("radius", PropertyType::Float), SpriteProperty()},
                       BuildCoin,
                       ValidatePickup});
    classes.push_back({"Key",
                       pickupShapes,
                       {Optional("radius", PropertyType::Float), SpriteProperty()},
                       BuildKey,
                       ValidatePickup});
    classes.push_back({"Decor",
                       kPicture,
                       {SpriteProperty(), Optional("tag", PropertyType::String, Names(TagNames())),
                        Optional("sortingOrder", PropertyType::Int)},
                       BuildDecor,
                       ValidateDecor});
    classes.push_back({"Obstacle",
                       kPicture,
                       {SpriteProperty(), Optional("sortingOrder", PropertyType::Int)},
                       BuildObstacle});
    classes.push_back(
        {"Water", kArea, {SpriteProperty(), Optional("sortingOrder", PropertyType::Int)}, BuildWater});
    // Required here, while police routes and crossings may leave their template out.
    PropertyRule botTemplate = Required("template", PropertyType::String);
    botTemplate.check = Check::Template;
    classes.push_back(
        {"BotRoute",
         kRoute,
         {botTemplate, Optional("moveSpeed", PropertyType::Float),
          Optional("timeDelayStart", PropertyType::Int),
          Optional("categoryBot", PropertyType::String, kCategoryBotNames)},
         [](const ObjectDescription& o, SceneObject& b, BuildContext&) { BuildRouteWaypoints(o, b); },
         ValidateBotRoute});
    classes.push_back({"TrafficLight",
                       Shapes({ShapeKind::Point, ShapeKind::Rectangle, ShapeKind::Tile}),
                       {SpriteProperty(), Optional("stateChangeDelay", PropertyType::Float)},
                       BuildTrafficLight,
                       ValidateTrafficLight});
    // One rule copied into both StopBar and Crossing: each must name an object, and targetClass
    // narrows that to a TrafficLight.
    PropertyRule light = Required("light", PropertyType::Object);
    light.targetClass = "TrafficLight";
    const auto directions = Names(StopBarDirectionNames());
    classes.push_back(
        {"StopBar",
         kRectangle,
         {light, Optional("stopBarDirection", PropertyType::String, directions), SpriteProperty()},
         BuildStopBar});
    PropertyRule policeTemplate = Optional("template", PropertyType::String);
    policeTemplate.check = Check::Template;
    // A police route has to state its direction, whereas a stop bar may omit it; both choose from
    // the same names.
    classes.push_back({"PoliceRoute",
                       kRoute,
                       {Required("stopBarDirection", PropertyType::String, directions), policeTemplate,
                        Optional("moveSpeed", PropertyType::Float)},
                       BuildPoliceRoute,
                       ValidateMoveSpeed});
    PropertyRule walkerTemplate = Optional("template", PropertyType::String);
    walkerTemplate.check = Check::Template;
    classes.push_back({"Crossing",
                       Shapes({ShapeKind::Polyline}),
                       {light, walkerTemplate},
                       BuildCrossing,
                       ValidateCrossing});
    return classes;
}

}  // namespace

std::string_view PropertyTypeName(PropertyType type) {
    switch (type) {
        case PropertyType::Bool:
            return "bool";
        case PropertyType::Int:
            return "int";
        case PropertyType::Float:
            return "float";
        case PropertyType::String:
            return "string";
        case PropertyType::Object:
            return "object";
    }
    // Reached only by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new enumerator has no name here.
    return "?";
}

std::string_view ShapeKindName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Point:
            return "point";
        case ShapeKind::Rectangle:
            return "rectangle";
        case ShapeKind::Ellipse:
            return "ellipse";
        case ShapeKind::Polygon:
            return "polygon";
        case ShapeKind::Polyline:
            return "polyline";
        case ShapeKind::Tile:
            return "tile";
    }
    return "?";
}

// The table is built on the first call and never changes afterwards, so references and pointers
// into it stay valid while the program runs.
const std::vector<LevelClass>& LevelClasses() {
    static const std::vector<LevelClass> classes = MakeClasses();
    return classes;
}

// Returns null when the property is missing, is not an object reference, or names an id not built
// so far. During the build it sees only earlier objects, which is why callers go through
// afterBuild.
engine::SceneObject* BuildContext::Linked(const ObjectDescription& object,
                                          const std::string& property) const {
    auto it = object.properties.find(property);
    const auto* ref = it == object.properties.end() ? nullptr : std::get_if<ObjectReference>(&it->second);
    if (!ref) return nullptr;
    auto found = objects.find(ref->id);
    return found == objects.end() ? nullptr : found->second.get();
}

// The name must match exactly, including case; an unknown one gives null.
const LevelClass* FindLevelClass(std::string_view name) {
    for (const LevelClass& c : LevelClasses())
        if (c.name == name) return &c;
    return nullptr;
}

// Rules for the properties of the map itself. BuildLevel() reads all three as strings, so their
// type cannot change here alone.
const std::vector<PropertyRule>& MapProperties() {
    static const std::vector<PropertyRule> properties = [] {
        PropertyRule star = Optional("starTemplate", PropertyType::String);
        star.check = Check::Template;
        return std::vector<PropertyRule>{Optional("title", PropertyType::String),
                                         Optional("solution", PropertyType::String), star};
    }();
    return properties;
}

// Must run before a level is spawned, or a level that names no star template of its own finds no
// default and gets no stars. The tag and trigger are added even without an asset module; the
// picture is as wide as the trigger.
void RegisterLevelTemplates(engine::TemplateRegistry& templates) {
    templates.Register(std::string(kDefaultStarTemplate), [](SceneObject& root) {
        SetTag(root, Tag::Star);
        AddCircleTrigger(root, kPickupRadius);
        if (auto* assets = root.scene().engine().module<engine::Assets>()) {
            auto& renderer = root.AddComponent<engine::SpriteRenderer>(
                assets->LoadSprite("Pickups/star.svg", kPixelsPerUnit));
            renderer.SetSize({kPickupRadius * 2, kPickupRadius * 2});
            renderer.SetSortingOrder(kStarSortingOrder);
        }
    });
}

}  // namespace content
