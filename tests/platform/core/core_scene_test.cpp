/*
 * Spawns objects from registered templates and switches between registered scenes, checking which
 * objects exist afterwards and at what pose. A switch asked for with LoadScene takes place at the
 * end of the next tick, while LoadSceneNow puts a first scene in place without ticking. Failed
 * lookups are checked through LogCapture and the state left behind.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace engine;

TEST(Templates, EachSpawnBuildsAFreshTreeAtTheGivenPoseOrUnderAParent) {
    Engine e;
    int builds = 0;
    auto t = e.templates().Register("house", [&](SceneObject& root) {
        ++builds;
        root.SetTag("House");
        root.transform().SetLocalPosition({1, 1, 0});
        root.AddChild("roof");
    });
    SceneObject* a = e.activeScene().Instantiate(t);
    SceneObject* b = e.activeScene().Instantiate(t);
    EXPECT_EQ(builds, 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->transform().position(), (Vec3{1, 1, 0}));  // the stored pose
    EXPECT_EQ(a->tag(), "House");

    SceneObject& parent = e.activeScene().CreateObject("street");
    parent.transform().SetLocalPosition({10, 0, 0});
    // The explicit pose is in world space and replaces the builder's (1, 1): under a parent at x =
    // 10 the object still ends at x = 2.
    SceneObject* c = e.activeScene().Instantiate(t, Vec3{2, 3, 0}, 45, &parent);
    EXPECT_EQ(c->parent(), &parent);
    EXPECT_NEAR(c->transform().position().x, 2, 1e-5);
    EXPECT_NEAR(c->transform().rotation(), 45, 1e-4);
    EXPECT_NE(c->FindChild("roof"), nullptr);
}

TEST(Templates, UnknownNameLogsAndSpawnsNothing) {
    Engine e;
    LogCapture log;
    TemplateRef t = e.templates().Find("nope");
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(e.activeScene().Instantiate(t), nullptr);
    EXPECT_TRUE(log.Contains("nope"));
}

TEST(SceneLoading, LoadSceneSwitchesAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    Engine e;
    e.RegisterScene(0, {"menu", nullptr, [](Scene& s) { s.CreateObject("menu-root"); }});
    e.RegisterScene(1, {"level", nullptr, [](Scene& s) { s.CreateObject("level-root"); }});
    e.LoadSceneNow(0);
    SceneObject& keeper = e.activeScene().CreateObject("keeper");
    e.DontDestroyOnLoad(keeper);
    // A handle can be asked after the switch whether its object still exists; a plain pointer
    // would dangle by then.
    Handle<SceneObject> menuRoot(e.Find("menu-root"));
    e.LoadScene(1);
    EXPECT_TRUE(menuRoot);  // not yet: the switch is the last slot of the frame
    e.Tick();
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(e.activeScene().buildIndex(), 1);
    EXPECT_NE(e.Find("level-root"), nullptr);
    EXPECT_EQ(e.Find("keeper"), &keeper);
}

TEST(SceneLoading, UnregisteredSceneLogsAndKeepsTheCurrentOne) {
    Engine e;
    LogCapture log;
    e.RegisterScene(0, {"menu", nullptr, [](Scene& s) { s.CreateObject("menu-root"); }});
    e.LoadSceneNow(0);
    e.LoadScene(7);
    e.Tick();
    EXPECT_EQ(e.activeScene().buildIndex(), 0);
    EXPECT_TRUE(log.Contains("Scene 7"));
}
