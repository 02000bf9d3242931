/*
 * Feeds touches into the Input module by script, by direct Feed calls and by SDL events, then
 * ticks the engine and checks which phase, position and delta each finger shows. Input arriving
 * between ticks is queued, and a tick shows at most one phase per finger, so what does not fit
 * waits for later frames. SDL positions have their origin at the top left; the module reports
 * pixels from the bottom left. Tests therefore follow one rhythm: feed, tick, look.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"

using namespace engine;

namespace {

// One letter per touch phase, "-" for no touch: a frame-by-frame picture of finger 0.
char PhaseLetter(const Input& input, int fingerId) {
    // The index works only while TouchPhase counts from 0 in the order Began, Moved, Stationary,
    // Ended, Canceled; a reordered enum would give wrong letters.
    for (const Touch& t : input.touches())
        if (t.fingerId == fingerId) return "BMSEC"[static_cast<int>(t.phase)];
    return '-';
}

struct InputRig {
    Engine engine;
    // Declared after the engine because the module is added to it. The size set in the
    // constructor, 450 by 800, is what the expected positions are computed from unless a test
    // changes it.
    Input& input = engine.AddModule<Input>(engine);
    InputRig() { engine.SetScreenSize(450, 800); }

    std::string PhasesOver(int frames, int fingerId = 0) {
        std::string out;
        // Ticks before reading, so the first letter shows the frame that took in whatever was fed
        // before the call.
        for (int i = 0; i < frames; ++i) {
            engine.Tick();
            out += PhaseLetter(input, fingerId);
        }
        return out;
    }
};

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = button;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
}

SDL_Event MouseMotion(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    return ev;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    // Any device id other than SDL_MOUSE_TOUCHID will do; that one marks touches SDL made out of
    // mouse events.
    ev.tfinger.touchId = 7;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    return ev;
}

}  // namespace

TEST(Input, ScriptedDragShowsEveryPhaseWithPositionsAndDeltas) {
    InputRig rig;
    // Down at frame 2, one move, a frame without motion, another move, lift.
    AddScriptedInput(rig.engine, {{0, 2, {{10, 20}, {15, 20}, {15, 20}, {15, 30}}}});
    // What finger 0 shows in one frame; rows with '-' carry no position, because the loop skips
    // the rest for them.
    struct Expect {
        char phase;
        Vec2 position;
        Vec2 delta;
    };
    // The script's four points fill frames 2 to 5 and the lift takes frame 6, still at the last
    // point.
    std::vector<Expect> frames = {{'-', {}, {}},
                                  {'B', {10, 20}, {0, 0}},
                                  {'M', {15, 20}, {5, 0}},
                                  {'S', {15, 20}, {0, 0}},
                                  {'M', {15, 30}, {0, 10}},
                                  {'E', {15, 30}, {0, 0}},
                                  {'-', {}, {}}};
    for (size_t f = 0; f < frames.size(); ++f) {
        rig.engine.Tick();
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        ASSERT_EQ(PhaseLetter(rig.input, 0), frames[f].phase);
        if (frames[f].phase == '-') {
            EXPECT_EQ(rig.input.firstTouch(), nullptr);
            continue;
        }
        ASSERT_EQ(rig.input.touchCount(), 1);
        EXPECT_EQ(rig.input.GetTouch(0).position, frames[f].position);
        EXPECT_EQ(rig.input.GetTouch(0).deltaPosition, frames[f].delta);
    }
}

TEST(Input, EventsWithinOneFrameNeverHideAPhase) {
    using Feed = std::function<void(Input&)>;
    struct Case {
        const char* name;
        Feed feed;
        // The string's length also sets how many frames run, so trailing letters check that
        // nothing more turns up.
        std::string phases;  // finger 0 over the next frames
    };
    std::vector<Case> cases = {
        {"down and up",
         [](Input& in) {
             in.FeedDown(0, {1, 1});
             in.FeedUp(0, {1, 1});
         },
         "BE--"},
        {"down, move, up",
         [](Input& in) {
             in.FeedDown(0, {1, 1});
             in.FeedMove(0, {4, 1});
             in.FeedUp(0, {4, 1});
         },
         "BME-"},
        {"two taps",
         [](Input& in) {
             in.FeedDown(0, {1, 1});
             in.FeedUp(0, {1, 1});
             in.FeedDown(0, {2, 2});
             in.FeedUp(0, {2, 2});
         },
         "BEBE-"},
        {"down and cancel",
         [](Input& in) {
             in.FeedDown(0, {1, 1});
             in.FeedCancel(0);
         },
         "BC--"},
        {"move to the same spot is stationary",
         [](Input& in) {
             in.FeedDown(0, {1, 1});
             // No distance was covered, so this counts as standing still and not as a move.
             in.FeedMove(0, {1, 1});
         },
         "BSSS"},
        {"lift of a finger never down",
         [](Input& in) {
             in.FeedMove(0, {1, 1});
             in.FeedUp(0, {1, 1});
         },
         "----"},
        {"second down without a lift ends the stroke first",
         [](Input& in) {
             in.FeedDown(0, {1, 1});
             // An end is inserted for the first stroke before the new one begins, so code
             // following a finger sees each stroke closed: B, E, B, then S while held.
             in.FeedDown(0, {5, 5});
         },
         "BEBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case keeps a finger still down in one case from leaking into the next.
        InputRig rig;
        c.feed(rig.input);
        EXPECT_EQ(rig.PhasesOver(static_cast<int>(c.phases.size())), c.phases);
    }
}

TEST(Input, MovesWithinOneFrameAddUpAndALiftAfterThemWaits) {
    InputRig rig;
    rig.input.FeedDown(0, {0, 0});
    // Uses up the Began frame, so the moves below start from a finger already held at (0, 0).
    rig.engine.Tick();
    rig.input.FeedMove(0, {3, 0});
    rig.input.FeedMove(0, {3, 4});
    // The lift is 3 to the right of the last move; that distance appears as the delta of the Ended
    // frame and not in the Moved one.
    rig.input.FeedUp(0, {6, 4});
    rig.engine.Tick();
    ASSERT_EQ(PhaseLetter(rig.input, 0), 'M');
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(3, 4));
    EXPECT_EQ(rig.input.GetTouch(0).deltaPosition, Vec2(3, 4));
    rig.engine.Tick();
    ASSERT_EQ(PhaseLetter(rig.input, 0), 'E');
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(6, 4));
    EXPECT_EQ(rig.input.GetTouch(0).deltaPosition, Vec2(3, 0));
}

TEST(Input, TouchesKeepTheOrderTheFingersWentDown) {
    InputRig rig;
    // Finger 4 goes down in frame 1 and lifts in frame 4, finger 2 in frames 2 and 5; the higher
    // id stays first because it went down earlier.
    AddScriptedInput(rig.engine,
                     {{4, 1, {{10, 10}, {10, 10}, {10, 10}}}, {2, 2, {{50, 50}, {60, 60}, {70, 70}}}});
    rig.engine.Tick();
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 2);
    EXPECT_EQ(rig.input.firstTouch()->fingerId, 4);
    EXPECT_EQ(rig.input.GetTouch(1).fingerId, 2);
    rig.engine.TickFrames(2);  // finger 4 ends; finger 2 still moves
    EXPECT_EQ(rig.input.firstTouch()->phase, TouchPhase::Ended);
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 1);
    EXPECT_EQ(rig.input.firstTouch()->fingerId, 2);
}

TEST(Input, MouseBecomesFingerZeroWithABottomLeftOrigin) {
    InputRig rig;
    EXPECT_TRUE(rig.input.HandleSdlEvent(MouseMotion(5, 5)));  // hover: no touch
    rig.engine.Tick();
    EXPECT_EQ(rig.input.touchCount(), 0);

    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_RIGHT));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.touchCount(), 0) << "only the left button draws";

    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 1);
    EXPECT_EQ(rig.input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Began);
    // The y axis is flipped: 800 - 50 = 750.
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(100, 750));

    rig.input.HandleSdlEvent(MouseMotion(110, 40));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(rig.input.GetTouch(0).deltaPosition, Vec2(10, 10)) << "moving up the window is +y on screen";

    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 110, 40));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Ended);
    // With the button up this is hovering again, so it opens no touch.
    rig.input.HandleSdlEvent(MouseMotion(200, 200));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.touchCount(), 0);
}

TEST(Input, HighDpiScalesWindowCoordinatesToDrawablePixels) {
    InputRig rig;
    rig.engine.SetScreenSize(900, 1600);
    // Scaling comes before the flip: (100, 50) becomes (200, 100), and 1600 - 100 = 1500.
    rig.input.SetPixelScale({2, 2});
    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 1);
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(200, 1500));
}

TEST(Input, FingersMapToSmallIdsAndNormalisedPositions) {
    InputRig rig;
    // SDL gives finger positions as fractions of the window: x = 0.25 * 450 = 112.5 and y = (1 -
    // 0.25) * 800 = 600. The large SDL id becomes the small id 0.
    rig.input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f));
    rig.input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 42, 0.5f, 1.0f));
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 2);
    EXPECT_EQ(rig.input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(112.5f, 600));
    EXPECT_EQ(rig.input.GetTouch(1).fingerId, 1);
    EXPECT_EQ(rig.input.GetTouch(1).position, Vec2(225, 0));

    rig.input.HandleSdlEvent(Finger(SDL_FINGERUP, 9001, 0.25f, 0.25f));
    rig.input.HandleSdlEvent(Finger(SDL_FINGERMOTION, 42, 0.5f, 0.5f));
    rig.engine.Tick();
    EXPECT_EQ(PhaseLetter(rig.input, 0), 'E');
    EXPECT_EQ(PhaseLetter(rig.input, 1), 'M');
    EXPECT_EQ(rig.input.GetTouch(1).position, Vec2(225, 400));

    // The freed id goes to the next finger down; a finger that went down unseen is ignored.
    rig.input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 77, 0.1f, 0.1f));
    rig.input.HandleSdlEvent(Finger(SDL_FINGERMOTION, 5, 0.9f, 0.9f));
    rig.engine.Tick();
    EXPECT_EQ(PhaseLetter(rig.input, 0), 'B');
    // Two touches: the new finger under id 0 and finger 42, still held, under id 1.
    EXPECT_EQ(rig.input.touchCount(), 2);
}

TEST(Input, SyntheticEventsAreNotCountedTwice) {
    InputRig rig;
    // SDL may report one physical contact as both a touch and a mouse event and marks the derived
    // one with a special id; taking both would count the contact twice.
    SDL_Event fromTouch = MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event fromMouse = Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    fromMouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
    rig.input.HandleSdlEvent(fromTouch);
    rig.input.HandleSdlEvent(fromMouse);
    rig.engine.Tick();
    EXPECT_EQ(rig.input.touchCount(), 0);
}

TEST(Input, LosingFocusCancelsEveryFinger) {
    InputRig rig;
    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    rig.input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    rig.engine.Tick();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_FALSE(rig.input.HandleSdlEvent(focus)) << "the app still sees the focus change";
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 2);
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(rig.input.GetTouch(1).phase, TouchPhase::Canceled);
    // A lift after the focus came back belongs to no stroke.
    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 10, 10));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.touchCount(), 0);
}

// A stroke dragged past the window's edge stays on the screen's edge and comes back with the mouse.
TEST(Input, AHeldMouseOutsideTheWindowStaysOnTheScreenEdge) {
    InputRig rig;
    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    rig.engine.Tick();
    // x = -40 and y = 800 - 900 = -100 both lie outside, and each is held half a pixel inside the
    // edge, at 0.5.
    rig.input.HandleSdlEvent(MouseMotion(-40, 900));
    rig.engine.Tick();
    ASSERT_EQ(rig.input.touchCount(), 1);
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(0.5f, 0.5f));
    rig.input.HandleSdlEvent(MouseMotion(200, 300));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(200, 500)) << "the stroke resumes inside";
    // Both axes overshoot on the far side: x = 600 becomes 450 - 0.5 and y = 800 + 20 becomes 800
    // - 0.5.
    rig.input.HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 600, -20));
    rig.engine.Tick();
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(rig.input.GetTouch(0).position, Vec2(449.5f, 799.5f));
}
