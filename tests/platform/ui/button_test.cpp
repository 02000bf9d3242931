/*
 * Drives a button with fed touches, frame by frame, and checks when it counts a click, when it
 * looks pressed and when it ignores a finger. Each test feeds input first and then ticks the
 * engine, because the checks look at the state after the UI has had a frame to act. The fixture's
 * listener adds to a click counter that the tests compare with, and some tests let it run on
 * across several taps, so the order of taps within a test matters.
 */
#include <gtest/gtest.h>

#include "platform/render/render_support.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

using namespace engine;

namespace {

// A 450 x 800 screen without scaling; the button covers x 175..275, y 350..450.
class ButtonTouches : public ::testing::Test {
  protected:
    test::HeadlessRender r;
    SceneObject& canvas = r.engine.activeScene().CreateObject("canvas");
    SceneObject* buttonObject = nullptr;
    Button* button = nullptr;
    Image* image = nullptr;
    int clicks = 0;

    void SetUp() override {
        canvas.AddComponent<Canvas>();
        buttonObject = &r.engine.activeScene().CreateObject("button", &canvas);
        auto& rt = buttonObject->AddComponent<RectTransform>();
        // Half of 100 on either side of the screen centre (225, 400) gives the range named above:
        // 225 - 50 = 175 to 225 + 50 = 275 across.
        rt.SetSizeDelta({100, 100});
        image = &buttonObject->AddComponent<Image>();
        button = &buttonObject->AddComponent<Button>();
        button->onClick().AddListener([this] { ++clicks; });
        r.engine.Tick();
    }
    // Presses at one point and lifts at another, a frame apart.
    void Tap(Vec2 down, Vec2 up, int finger = 0) {
        // Press, move and lift each get their own frame, so the button sees the finger at both
        // points. The extra frame at the end has no new input and lets the release settle before
        // the caller checks.
        r.input.FeedDown(finger, down);
        r.engine.Tick();
        r.input.FeedMove(finger, up);
        r.engine.Tick();
        r.input.FeedUp(finger, up);
        r.engine.Tick();
        r.engine.Tick();
    }
};

}  // namespace

TEST_F(ButtonTouches, ClicksOnlyForATouchThatBeginsAndEndsInside) {
    struct Case {
        const char* what;
        Vec2 down, up;
        int clicks;
    };
    const Case cases[] = {
        {"tap in the middle", {225, 400}, {225, 400}, 1},
        {"tap near the edge", {176, 351}, {180, 360}, 1},
        {"begins inside, ends outside", {225, 400}, {300, 400}, 0},
        {"begins outside, ends inside", {300, 400}, {225, 400}, 0},
        {"moves a little before lifting", {225, 400}, {240, 420}, 1},
    };
    for (const Case& c : cases) {
        // The fixture lives through the whole table, so without this reset each case would add to
        // the count of the one before.
        clicks = 0;
        Tap(c.down, c.up);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_FALSE(button->isPressed()) << c.what;
    }
}

TEST_F(ButtonTouches, ShowsPressedWhileHeldAndOnlyOverTheButton) {
    auto* rt = buttonObject->GetComponent<RectTransform>();
    r.input.FeedDown(0, {225, 400});
    r.engine.Tick();
    EXPECT_TRUE(button->isPressed());
    EXPECT_FLOAT_EQ(rt->pressScale(), 0.95f);
    EXPECT_LT(image->drawnColor().r, 0.9f);
    // The finger is still down here but has left the button, so the pressed look must go before
    // the lift.
    r.input.FeedMove(0, {400, 400});
    r.engine.Tick();
    EXPECT_FLOAT_EQ(rt->pressScale(), 1.0f);
    EXPECT_FLOAT_EQ(image->drawnColor().r, 1.0f);
    r.input.FeedUp(0, {400, 400});
    r.engine.Tick();
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTouches, HiddenDisabledOrCoveredButtonsDoNotClick) {
    button->SetInteractable(false);
    Tap({225, 400}, {225, 400});
    EXPECT_EQ(clicks, 0);
    button->SetInteractable(true);

    canvas.GetComponent<Canvas>()->SetEnabled(false);
    Tap({225, 400}, {225, 400});
    EXPECT_EQ(clicks, 0);
    canvas.GetComponent<Canvas>()->SetEnabled(true);

    // A popup panel on a canvas above covers the button.
    SceneObject& popup = r.engine.activeScene().CreateObject("popup");
    popup.AddComponent<Canvas>().SetSortingOrder(10);
    SceneObject& panel = r.engine.activeScene().CreateObject("panel", &popup);
    panel.AddComponent<RectTransform>().SetSizeDelta({300, 300});
    panel.AddComponent<Image>();
    Tap({225, 400}, {225, 400});
    EXPECT_EQ(clicks, 0);
    // The same tap counts once the popup is hidden, which shows that the panel alone held back the
    // one before.
    popup.SetActive(false);
    Tap({225, 400}, {225, 400});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTouches, ASecondFingerCannotStealAHeldButtonAndTheGameStillSeesTouches) {
    r.input.FeedDown(0, {225, 400});
    r.engine.Tick();
    r.input.FeedDown(1, {230, 410});
    r.engine.Tick();
    EXPECT_EQ(button->pressingFinger(), 0);
    EXPECT_EQ(r.input.touchCount(), 2);  // the UI consumes nothing
    // Lifting the second finger over the button is no click, since finger 0 still holds it.
    r.input.FeedUp(1, {230, 410});
    r.engine.Tick();
    EXPECT_EQ(clicks, 0);
    r.input.FeedUp(0, {225, 400});
    r.engine.Tick();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTouches, ListenerMayDestroyTheButton) {
    // This runs after the counting listener from SetUp, so the button is destroyed while its own
    // click is still being delivered.
    button->onClick().AddListener([this] { r.engine.DestroyImmediate(*buttonObject); });
    Tap({225, 400}, {225, 400});
    EXPECT_EQ(clicks, 1);
    r.engine.Tick();
}
