/*
 * Instantiates each listed bot template in a headless world and compares its tag, controller
 * category, sprite and animation with a table. The table's stem gives the picture names, which
 * lets two templates share one set of frames. Registration comes before the lookups by name, and
 * the log is captured across all the instantiations so that a single logged line fails the test.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "content/bot_templates.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "traffic/traffic_fixture.h"

using engine::SceneObject;

namespace {

TEST(BotTemplates, EveryKindIsABotOfItsCategoryWithTwoAnimatedClips) {
    struct Case {
        const char* name;
        const char* stem;
        CategoryBot category;
    };
    // The last row is the reason for a separate stem: bot_police_follow is drawn with the
    // bot_police pictures.
    const Case cases[] = {
        {"person_1", "person_1", CategoryBot::People},
        {"person_2", "person_2", CategoryBot::People},
        {"person_3", "person_3", CategoryBot::People},
        {"dog", "dog", CategoryBot::People},
        {"bot_car_1", "bot_car_1", CategoryBot::Car},
        {"bot_car_2", "bot_car_2", CategoryBot::Car},
        {"bot_bike", "bot_bike", CategoryBot::Bike},
        {"bot_police", "bot_police", CategoryBot::Police},
        {"bot_ambulance", "bot_ambulance", CategoryBot::Ambulance},
        {"bot_police_follow", "bot_police", CategoryBot::PoliceFollow},
    };
    traffic_fixture::TrafficWorld world;
    world.engine().AddModule<engine::Assets>();
    content::RegisterBotTemplates(world.engine());
    // A template added to the list of names without a row here fails at this count, so new kinds
    // cannot go untested.
    ASSERT_EQ(content::BotTemplateNames().size(), std::size(cases));

    engine::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* bot = world.scene().Instantiate(world.engine().templates().Find(c.name), {1, 2, 0}, 0);
        ASSERT_NE(bot, nullptr);
        EXPECT_EQ(bot->tag(), "Obstacle_A");
        auto* controller = bot->GetComponent<BotCarController>();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->CategoryBot(), c.category);

        auto* sprite = bot->GetComponent<engine::SpriteRenderer>();
        ASSERT_NE(sprite, nullptr);
        EXPECT_GT(sprite->size().x, 0.3f);  // drawn at the tile scale, not the 64 px placeholder
        auto* animation = bot->GetComponent<Animation::SpriteAnimation>();
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->Clips().size(), 2u);
        const char* directions[] = {"ud", "lr"};
        for (size_t clip = 0; clip < 2; ++clip) {
            const auto& frames = animation->Clips()[clip].Sprites();
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_TRUE(animation->Clips()[clip].Loop());
            for (size_t f = 0; f < 2; ++f) {
                EXPECT_FALSE(frames[f].isPlaceholder());
                // For the dog, clip 1 and frame 0 give Sprites/Bots/dog_lr_0.
                EXPECT_EQ(frames[f].path(),
                          fmt::format("Sprites/Bots/{}_{}_{}", c.stem, directions[clip], f));
            }
        }
        // Before any tick the renderer already shows the first frame of the "ud" clip.
        EXPECT_EQ(sprite->sprite(), animation->Clips()[0].Sprites()[0]);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
}

}  // namespace
