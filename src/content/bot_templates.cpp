/*
 * Turns a table of bot kinds into template builders and registers them with the engine under the
 * kinds' names. When a builder runs on a root object it loads four sprite frames, adds the
 * renderer and animation, sizes the trigger from the first frame, and ends with the controller
 * that receives the category and start delay. The name list is drawn from the same table, so a new
 * row reaches both.
 */
#include "content/bot_templates.h"

#include <string>

#include <fmt/format.h>

#include "content/level_classes.h"
#include "effects/sprite_animation.h"
#include "level/level_enums.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "traffic/bot_car_controller.h"

namespace content {

namespace {

// Above the level's decorations (10 per object layer), below effects.
constexpr int kBotSortingOrder = 60;

enum class ColliderShape { Box, Polygon };

struct BotKind {
    std::string_view name;
    std::string_view spriteStem;  // Sprites/Bots/<stem>_{ud,lr}_{0,1}
    CategoryBot category;
    ColliderShape collider;
    float secondsPerFrame;
    int32_t timeDelayStart;
};

// The row order is the order of BotTemplateNames. bot_police_follow borrows the sprites of
// bot_police, and so also names its clips bot_police_ud and bot_police_lr; it differs in category
// and in its delay of 0.
const BotKind kBotKinds[] = {
    {"person_1", "person_1", CategoryBot::People, ColliderShape::Polygon, 0.25f, 2},
    {"person_2", "person_2", CategoryBot::People, ColliderShape::Polygon, 0.25f, 2},
    {"person_3", "person_3", CategoryBot::People, ColliderShape::Polygon, 0.25f, 2},
    {"dog", "dog", CategoryBot::People, ColliderShape::Polygon, 0.15f, 2},
    {"bot_car_1", "bot_car_1", CategoryBot::Car, ColliderShape::Box, 0.12f, 1},
    {"bot_car_2", "bot_car_2", CategoryBot::Car, ColliderShape::Box, 0.12f, 1},
    {"bot_bike", "bot_bike", CategoryBot::Bike, ColliderShape::Box, 0.12f, 1},
    {"bot_police", "bot_police", CategoryBot::Police, ColliderShape::Box, 0.2f, 1},
    {"bot_ambulance", "bot_ambulance", CategoryBot::Ambulance, ColliderShape::Box, 0.2f, 1},
    {"bot_police_follow", "bot_police", CategoryBot::PoliceFollow, ColliderShape::Box, 0.2f, 0},
};

// The bot's trigger: a box over the sprite for vehicles, an octagon inside it for people and animals.
void AddBotCollider(engine::SceneObject& root, ColliderShape shape, engine::Vec2 size) {
    if (shape == ColliderShape::Box) {
        auto& box = root.AddComponent<engine::BoxCollider2D>();
        box.SetSize(size);
        box.SetIsTrigger(true);
        return;
    }
    std::vector<engine::Vec2> octagon;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees turns flat sides, not corners, towards the axes. The corners
        // lie on the ellipse inscribed in the sprite: for a size of 2 by 1, the corner (0.924,
        // 0.383) becomes about (0.92, 0.19), inside the half extents of 1 and 0.5.
        const engine::Vec2 corner = engine::Rotate({1, 0}, 22.5f + 45.0f * i);
        octagon.push_back({corner.x * size.x * 0.5f, corner.y * size.y * 0.5f});
    }
    auto& polygon = root.AddComponent<engine::PolygonCollider2D>();
    polygon.SetPoints(std::move(octagon));
    polygon.SetIsTrigger(true);
}

// Builds one bot. Without an asset loader the bot keeps empty sprites (and says so once).
void BuildBot(const BotKind& kind, engine::SceneObject& root) {
    root.SetTag(std::string(TagName(Tag::Obstacle_A)));

    engine::Assets* assets = root.scene().engine().module<engine::Assets>();
    // Static, so the error appears once per process, however many bots or engines are built.
    static bool missingAssetsLogged = false;
    if (!assets && !missingAssetsLogged) {
        engine::Debug::LogError(
            "bot templates: the engine has no asset loader; bots are built without sprites");
        missingAssetsLogged = true;
    }
    auto frame = [&](const char* direction, int index) {
        if (!assets) return engine::Sprite{};
        return assets->LoadSprite(fmt::format("Sprites/Bots/{}_{}_{}", kind.spriteStem, direction, index),
                                  kPixelsPerUnit);
    };
    std::vector<engine::Sprite> upDown = {frame("ud", 0), frame("ud", 1)};
    std::vector<engine::Sprite> leftRight = {frame("lr", 0), frame("lr", 1)};

    // Must come before SetClips, because upDown is moved from there and front() needs the vector
    // still filled.
    auto& sprite = root.AddComponent<engine::SpriteRenderer>(upDown.front());
    sprite.SetSortingOrder(kBotSortingOrder);
    // The trigger takes its size from the first up-down frame, and nothing here resizes it for the
    // left-right clip.
    const engine::Vec2 size = sprite.size();

    auto& animation = root.AddComponent<Animation::SpriteAnimation>();
    animation.SetFrameRate(kind.secondsPerFrame);
    animation.SetClips(
        {Animation::AnimationClip(std::string(kind.spriteStem) + "_ud", std::move(upDown), true),
         Animation::AnimationClip(std::string(kind.spriteStem) + "_lr", std::move(leftRight), true)});
    animation.statusAnimation = Animation::StatusAnimation::RunTopOrDown;

    AddBotCollider(root, kind.collider, size);

    auto& controller = root.AddComponent<BotCarController>();
    controller.categoryBot = kind.category;
    controller.timeDelayStart = kind.timeDelayStart;
}

}  // namespace

const std::vector<std::string_view>& BotTemplateNames() {
    // Built on the first call; the views point at string literals, so they stay valid for the
    // whole run.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const BotKind& kind : kBotKinds) out.push_back(kind.name);
        return out;
    }();
    return names;
}

void RegisterBotTemplates(engine::Engine& engine) {
    // The lambda keeps a reference to the table row, which holds because kBotKinds has static
    // storage; a reference to a local copy would dangle.
    for (const BotKind& kind : kBotKinds)
        engine.templates().Register(std::string(kind.name),
                                    [&kind](engine::SceneObject& root) { BuildBot(kind, root); });
}

}  // namespace content
