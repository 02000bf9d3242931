/*
 * Turns a parsed level into scene objects each time its template is spawned. The tile grid comes
 * first, then one child per object layer, then each object through the build function of its
 * class. A shared BuildContext travels through those calls and collects the objects by id, the
 * star anchors and the steps that must wait. Links between objects are resolved once all of them
 * stand, and stars, bot cars and police come last because they draw on the finished tree.
 */
#include "content/level_builder.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "level/level_data.h"
#include "level/level_enums.h"
#include "level/level_object.h"
#include "level/star_point.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/collider2d.h"
#include "platform/render/static_layer.h"
#include "traffic/bot_car_group.h"
#include "traffic/police_behaviour.h"

namespace content {

namespace {

// Builds one spawn of a level from its description.
void BuildLevel(const LevelDescription& level, engine::SceneObject& root) {
    root.SetTag(std::string(TagName(Tag::Map)));
    const engine::Vec2 size(static_cast<float>(level.widthTiles), static_cast<float>(level.heightTiles));
    auto& area = root.AddComponent<engine::BoxCollider2D>();  // the playable area; the camera is fitted to it
    area.SetSize(size);

    auto& info = root.AddComponent<LevelInfo>();
    info.file = level.file;
    // A missing property reads as empty text. std::get throws if the value holds another type, so
    // the keys read here must stay declared as strings in MapProperties().
    auto text = [&](const char* key) {
        auto it = level.properties.find(key);
        return it == level.properties.end() ? std::string() : std::get<std::string>(it->second);
    };
    info.title = text("title");
    info.solution = text("solution");

    // Without an asset module the pointer is null: the grid data is still filled in, but no static
    // layer exists and no tile is drawn.
    engine::Assets* assets = root.scene().engine().module<engine::Assets>();
    engine::SceneObject& groundObject = root.AddChild("Ground");
    auto& ground = groundObject.AddComponent<GroundTiles>();
    ground.widthTiles = level.widthTiles;
    ground.heightTiles = level.heightTiles;
    ground.tilesets = level.tilesets;
    ground.layers = level.tileLayers;
    engine::StaticLayer* staticLayer = nullptr;
    if (assets) {
        staticLayer = &groundObject.AddComponent<engine::StaticLayer>();
        staticLayer->SetSortingLayerName("Background");
        // Kept in the same order as level.tilesets, so that cell.tileset indexes both lists.
        std::vector<engine::Sprite> images;
        for (const TilesetImage& set : level.tilesets)
            images.push_back(assets->LoadSprite(set.image, kPixelsPerUnit));
        for (size_t layer = 0; layer < ground.layers.size(); ++layer) {
            engine::Color tint{1, 1, 1, ground.layers[layer].opacity};
            for (int32_t row = 0; row < ground.heightTiles; ++row) {
                for (int32_t col = 0; col < ground.widthTiles; ++col) {
                    TileCell cell = ground.Cell(layer, col, row);
                    if (cell.tileset < 0) continue;
                    TilesetImage::Rect r = level.tilesets[cell.tileset].SourceRect(cell.tile);
                    engine::Sprite tile =
                        images[cell.tileset].Region({static_cast<float>(r.x), static_cast<float>(r.y),
                                                     static_cast<float>(r.w), static_cast<float>(r.h)});
                    // Each tile is stretched to one world unit whatever its pixel size. The layer
                    // index is the drawing order, so layer 1 covers layer 0.
                    staticLayer->AddSprite(tile, ground.CellCentre(col, row).xy(), {1, 1}, 0, tint,
                                           cell.flipHorizontal, cell.flipVertical, cell.flipDiagonal,
                                           static_cast<int>(layer));
                }
            }
        }
    }

    // Positions in this list match ObjectDescription::layer, so a nameless layer still gets a
    // child.
    std::vector<engine::SceneObject*> layers;
    for (const std::string& name : level.objectLayers)
        layers.push_back(&root.AddChild(name.empty() ? "Objects" : name));

    BuildContext context{level, root, assets, staticLayer, 0, {}, {}, {}};
    std::vector<std::pair<LevelObject*, const ObjectDescription*>> withLinks;
    for (const ObjectDescription& o : level.objects) {
        engine::SceneObject& object =
            layers[o.layer]->AddChild(o.name.empty() ? fmt::format("{}_{}", o.className, o.id) : o.name);
        // The pose must be set before the class's build function runs, because Draw() copies it
        // into the static layer.
        object.transform().SetLocalPosition(o.shape.position);
        object.transform().SetLocalRotation(o.shape.rotationDegrees);
        auto& record = object.AddComponent<LevelObject>();
        record.tiledId = o.id;
        record.className = o.className;
        record.properties = o.properties;
        // SortingOrder() derives an object's default order from this, so it has to be current
        // before build is called.
        context.layerIndex = o.layer;
        o.levelClass->build(o, object, context);
        context.objects[o.id] = &object;
        withLinks.push_back({&record, &o});
    }
    // A second pass, because an object may refer to one that comes later in the file: object 3 can
    // link to object 9.
    for (auto& [record, o] : withLinks)
        for (auto& [name, value] : o->properties)
            if (auto* ref = std::get_if<ObjectReference>(&value))
                record->links[name] = context.objects[ref->id];
    // The steps hold references to descriptions and components of this spawn, so they run here,
    // while the context is complete, and are not kept.
    for (auto& step : context.afterBuild) step(context);

    auto& stars = root.AddComponent<StarPoint>();
    // The stable sort keeps file order among equal values: anchors A, B, C with orders 2, 0, 0
    // come out as B, C, A.
    std::stable_sort(context.starAnchors.begin(), context.starAnchors.end(),
                     [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& anchor : context.starAnchors) stars.points.push_back(anchor.anchor);
    std::string starName = text("starTemplate");
    if (starName.empty()) starName = std::string(kDefaultStarTemplate);
    engine::TemplateRegistry& templates = root.scene().engine().templates();
    if (templates.Has(starName)) {
        stars.starTemplate = templates.Find(starName);
    } else {
        engine::Debug::LogError(fmt::format("{}: map: no star template named '{}'; the level gets no stars",
                                            level.file, starName));
    }
    // The level's traffic: one bot per authored route, spawned by the group at the end of the first frame.
    root.AddComponent<BotCarGroup>().botCarDataList = BotCarDataFromLevel(root);
    // A level with stop bars sends a police car after a red-light runner, on its police routes.
    bool anyStopBar = false;
    for (const ObjectDescription& o : level.objects) anyStopBar |= o.className == "StopBar";
    if (anyStopBar) root.AddComponent<PoliceBehaviour>().policeCarDataList = PoliceDataFromLevel(root);
}

}  // namespace

// The level must not be null. The build function shares ownership of the description, which
// therefore lives as long as the template and serves every spawn unchanged.
engine::TemplateRef MakeLevelTemplate(std::shared_ptr<const LevelDescription> level) {
    auto t = std::make_shared<engine::Template>();
    t->name = level->name;
    t->build = [level](engine::SceneObject& root) { BuildLevel(*level, root); };
    return t;
}

}  // namespace content
