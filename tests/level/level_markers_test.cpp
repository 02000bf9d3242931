/*
 * These tests pin the exact spelling and numbering of the level enumerations and the state of
 * marker components before play begins. Names parse only on an exact match, and converting a value
 * to its name and back must give the same value. The component tests build bare objects in a fresh
 * engine, with no level loaded.
 */
#include <gtest/gtest.h>

#include "level/level_enums.h"
#include "level/level_markers.h"
#include "platform/core/engine.h"

namespace {

TEST(Tags, ParseOnlyTheExactNames) {
    // Relies on the values running from 0 without gaps, in the order of the name table.
    for (size_t i = 0; i < TagNames().size(); ++i) {
        Tag tag = static_cast<Tag>(i);
        EXPECT_EQ(ParseTag(TagName(tag)), tag) << TagName(tag);
    }
    EXPECT_EQ(TagName(Tag::Obstace_Pool), "Obstace_Pool");
    EXPECT_EQ(static_cast<int>(Tag::Obstace_Pool), 16);
    // Near misses in case, spelling and surrounding spaces; the empty string must not match
    // either.
    for (const char* near :
         {"player", "PLAYER", "target", "Obstacle_Pool", "obstace_pool", " Map", "Map ", ""})
        EXPECT_FALSE(ParseTag(near).has_value()) << '"' << near << '"';
    // 16 is the last valid value, so 17 and -1 test both sides of the range and give an empty
    // name.
    EXPECT_EQ(TagName(static_cast<Tag>(17)), "");
    EXPECT_EQ(TagName(static_cast<Tag>(-1)), "");
}

TEST(Tags, OtherEnumerationsAreCaseSensitiveToo) {
    EXPECT_EQ(ParsePointCategory("ShopC"), PointCategory::ShopC);
    EXPECT_FALSE(ParsePointCategory("shopC").has_value());
    EXPECT_EQ(ParseRotatePlayer("Right"), RotatePlayer::Right);
    EXPECT_FALSE(ParseRotatePlayer("right").has_value());
    EXPECT_EQ(ParseCollisionDirection("Down"), CollisionDirection::Down);
    EXPECT_EQ(static_cast<int>(CollisionDirection::Down), 3);
}

TEST(Markers, DefaultsBeforeAnyContact) {
    engine::Engine e;
    engine::SceneObject& target = e.activeScene().CreateObject("target");
    EXPECT_TRUE(target.AddComponent<Shop>().IsTrigger());  // a destination accepts its first arrival
    EXPECT_FALSE(target.AddComponent<Delivery>().IsReceisve());
    auto& marker = target.AddComponent<PlayerPoint>();
    EXPECT_EQ(marker.GetRotateStart(), RotatePlayer::Up);
    EXPECT_FALSE(marker.GetReceive());
}

TEST(Markers, PlayerContainerPartsReadEmptyOnceDestroyed) {
    engine::Engine e;
    engine::SceneObject& car = e.activeScene().CreateObject("Car_0");
    engine::SceneObject& vehicle = car.AddChild("vehicle");
    engine::SceneObject& pin = car.AddChild("pin");
    auto& container = car.AddComponent<PlayerContainer>();
    container.pin = &pin;
    container.SetPlayer(&vehicle);
    EXPECT_EQ(container.Player(), &vehicle);
    EXPECT_EQ(container.Pin(), &pin);
    // The container must notice the destruction by itself, since nobody resets its field. The
    // vehicle, a sibling of the pin, is unaffected.
    e.DestroyImmediate(pin);
    EXPECT_EQ(container.Pin(), nullptr);
    EXPECT_EQ(container.Player(), &vehicle);
}

}  // namespace
