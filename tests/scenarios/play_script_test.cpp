/*
 * Checks how a JSON touch script becomes finger input and how a live touch becomes a script again.
 * Script text goes through a temporary file into the parser, which yields either an error string
 * or strokes sorted by frame. Those strokes are then queued on a running engine, and the tests
 * judge them by what the result popup's load button does to the level. The playback tests depend
 * on order: the popup must be up before the input is queued, and the frames must be ticked before
 * the outcome is read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "content/play_script.h"
#include "content/touch_recorder.h"
#include "platform/core/log.h"
#include "platform/ui/ui_query.h"
#include "ui/flow_fixture.h"

namespace {

namespace fs = std::filesystem;

// The name depends on the process id alone, so a second call in the same process overwrites the
// first file. Use one script at a time and remove it after parsing.
fs::path TempScript(const std::string& text) {
    const fs::path file = fs::temp_directory_path() / ("script_" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned. Binary mode writes the text unchanged, so byte positions
    // in parse errors match the literal.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

TEST(PlayScriptTest, ABadScriptIsRefusedWithTheFileTheEntryAndTheProblem) {
    struct Case {
        const char* script;
        const char* error;  // the text after "FILE: "; a trailing '*' matches any rest
    };
    // Entries are numbered from 0 and bytes from 1. The first script is 15 characters long, so its
    // error is at byte 16, just past the end. The two huge numbers fail at different stages: 1e999
    // overflows a double and stops the JSON parser at the number's last character, byte 43, while
    // -1e39 fits a double but not a float, so it gets as far as the finite check.
    const Case cases[] = {
        {"{\"strokes\": [ {", "the script is not valid JSON (at byte 16: *"},
        {"", "the script is not valid JSON (at byte 1: *"},
        {"[1, 2]", "the script must be a JSON object with a \"strokes\" list"},
        {"{\"level\": 1}", "the script needs a \"strokes\" list"},
        {R"({"strokes": {}})", "\"strokes\" must be a list"},
        {R"({"strokes": [3]})", "stroke 0: not an object"},
        {R"({"strokes": [[0, 0]]})", "stroke 0: not an object"},
        {R"({"strokes": [{"points": [[0, 0]]}]})",
         "stroke 0: \"frame\" must be a whole frame number from 1 to 2147483647"},
        {R"({"strokes": [{"frame": -3, "points": [[0, 0]]}]})",
         "stroke 0: \"frame\" must be a whole frame number from 1 to 2147483647"},
        {R"({"strokes": [{"frame": 2.5, "points": [[0, 0]]}]})",
         "stroke 0: \"frame\" must be a whole frame number from 1 to 2147483647"},
        {R"({"strokes": [{"frame": "7", "points": [[0, 0]]}]})",
         "stroke 0: \"frame\" must be a whole frame number from 1 to 2147483647"},
        {R"({"strokes": [{"frame": 99999999999, "points": [[0, 0]]}]})",
         "stroke 0: \"frame\" must be a whole frame number from 1 to 2147483647"},
        {R"({"strokes": [{"frame": 1, "points": [[0, 0]]}, {"frame": 2, "finger": "0", "points": [[0, 0]]}]})",
         "stroke 1: \"finger\" must be a whole number from 0 to 31"},
        {R"({"strokes": [{"frame": 1, "space": "galaxy", "points": [[0, 0]]}]})",
         "stroke 0: \"space\" must be \"world\", \"map\", \"screen\" or \"normalized\""},
        {R"({"strokes": [{"frame": 1}]})", "stroke 0: \"points\" must be a non-empty list of [x, y]"},
        {R"({"strokes": [{"frame": 1, "points": []}]})",
         "stroke 0: \"points\" must be a non-empty list of [x, y]"},
        {R"({"strokes": [{"frame": 1, "points": [[0]]}]})",
         "stroke 0: every point must be [x, y] with two numbers"},
        {R"({"strokes": [{"frame": 1, "points": [[0, 1, 2]]}]})",
         "stroke 0: every point must be [x, y] with two numbers"},
        {R"({"strokes": [{"frame": 1, "points": [["a", 1]]}]})",
         "stroke 0: every point must be [x, y] with two numbers"},
        {R"({"strokes": [{"frame": 1, "points": [{"x": 0, "y": 1}]}]})",
         "stroke 0: every point must be [x, y] with two numbers"},
        {R"({"strokes": [{"frame": 1, "points": [[1e999, 0]]}]})",
         "the script is not valid JSON (at byte 43: number overflow parsing '1e999')"},
        {R"({"strokes": [{"frame": 1, "points": [[0, -1e39]]}]})",
         "stroke 0: every point must be finite (no NaN or infinity)"},
        {R"({"strokes": [{"frame": 1, "cancel": 1, "points": [[0, 0]]}]})",
         "stroke 0: \"cancel\" must be true or false"},
        {R"({"strokes": [{"frame": 1, "press": 7}]})",
         "stroke 0: \"press\" must be the name or path of a button"},
        {R"({"strokes": [{"frame": 1, "press": "LoadButton", "points": [[0, 0]]}]})",
         "stroke 0: a press has no \"points\""},
        {R"({"strokes": [], "presses": [{"frame": 3, "button": "home"}]})",
         "press 0: \"button\" must be \"load\" or \"boost\""},
        {R"({"strokes": [], "presses": [{"button": "load"}]})",
         "press 0: \"frame\" must be a whole frame number from 1 to 2147483647"},
        {R"({"strokes": [], "seed": -1})", "\"seed\" must be a whole number from 0"},
        {R"({"strokes": [], "window": [10, 10]})",
         "\"window\" must be [width, height] in pixels from 64 to 16384"},
    };
    for (const Case& c : cases) {
        const fs::path file = TempScript(c.script);
        std::vector<content::ScriptStroke> strokes;
        const std::string error = content::ParseStrokeScript(file.string(), strokes);
        std::string expected = file.string() + ": " + c.error;
        // With a '*' only the part before it is compared, which keeps the JSON library's own
        // wording out of the test. An error shorter than that part still fails, because substr
        // then returns the whole error.
        if (expected.back() == '*') {
            expected.pop_back();
            EXPECT_EQ(error.substr(0, expected.size()), expected) << c.script;
        } else {
            EXPECT_EQ(error, expected) << c.script;
        }
        // A refused script leaves no strokes behind, even when an earlier entry was good, as in
        // the case where stroke 0 is valid and stroke 1 has a bad finger.
        EXPECT_TRUE(strokes.empty()) << c.script;
        fs::remove(file);
    }
    // A path that cannot be opened is reported in the same form, path first, but without an entry
    // or byte position.
    std::vector<content::ScriptStroke> strokes;
    EXPECT_EQ(content::ParseStrokeScript("/no/such/script.json", strokes),
              "/no/such/script.json: cannot read the script file");
}

TEST(PlayScriptTest, PressesAndTheOlderPressListBecomeTapsInFrameOrder) {
    // The entries are deliberately out of order, at frames 30, 9, 640 and 12 across the two lists,
    // so the order checked below can only come from sorting the merged list.
    const fs::path file = TempScript(R"({"version": "0.1.0", "level": 2, "seed": 7, "window": [600, 800],
        "strokes": [{"frame": 30, "finger": 1, "space": "normalized", "points": [[0.5, 0.25], [0.5, 0.3]]},
                    {"frame": 9, "press": "Result/LoadButton"}],
        "presses": [{"frame": 640, "button": "load"}, {"frame": 12, "button": "boost"}]})");
    content::PlayScript script;
    ASSERT_EQ(content::ParseStrokeScript(file.string(), script), "");
    fs::remove(file);
    EXPECT_EQ(script.level, 2);
    EXPECT_EQ(script.seed, 7u);
    ASSERT_TRUE(script.window);
    EXPECT_EQ(script.window->first, 600);
    // This has to be an ASSERT, since the loop below indexes four strokes. Two come from "strokes"
    // and two from "presses".
    ASSERT_EQ(script.strokes.size(), 4u);
    // The older list lifts the finger at its frame, so it goes down the frame before.
    const std::pair<long long, const char*> order[] = {
        {9, "Result/LoadButton"}, {11, "Result/ButtonADS"}, {30, ""}, {639, "Result/LoadButton"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(script.strokes[i].frame, order[i].first) << i;
        EXPECT_EQ(script.strokes[i].press, order[i].second) << i;
    }
    // The drawn stroke is first in the file but third after sorting, behind the presses at 9 and
    // 11. Its finger, space and points must move with it.
    EXPECT_EQ(script.strokes[2].finger, 1);
    EXPECT_EQ(script.strokes[2].space, content::ScriptStroke::Space::Normalized);
    EXPECT_EQ(script.strokes[2].points.size(), 2u);
}

// A press by name reaches the button only through a real tap: what covers it, disables it or hides it
// stops the press as it would stop a finger.
TEST(PlayScriptTest, APressByNameTapsTheButtonThroughTheTouchInput) {
    using testing_support::FlowFixture;
    struct Case {
        const char* name;
        const char* press;
        // Runs once the popup is up and before the press is queued, to put the button in the state
        // under test.
        std::function<void(FlowFixture&)> before;
        const char* result;
        bool loads;  // the load button's click starts the next level
    };
    // The first two cases name the same button. The short path leaves out the Panel level between
    // Result and LoadButton, so a path need not list every parent.
    const Case cases[] = {
        {"shown", "Result/LoadButton", [](FlowFixture&) {}, "tapped", true},
        {"by its full path", "Popups/Result/Panel/LoadButton", [](FlowFixture&) {}, "tapped", true},
        {"covered by the offline notice", "Result/LoadButton",
         [](FlowFixture& f) { f.popups().ShowPopupInformAd(true); }, "covered", false},
        {"not interactable", "Result/LoadButton",
         [](FlowFixture& f) { f.ui().ActionLoadGame()->SetInteractable(false); }, "not interactable", false},
        {"hidden", "Result/LoadButton", [](FlowFixture& f) { f.popups().HiddenPopupResult(); },
         "no shown button", false},
        {"unknown", "Result/HomeButton", [](FlowFixture&) {}, "no shown button", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        f.Load();
        f.screen().ShowUIResult(true, 3, 25);
        ASSERT_TRUE(f.RunUntilPopup());
        c.before(f);
        // A weak handle turns false when the level object is destroyed. A raw pointer could not
        // show that, as a new level might be built at the same address.
        engine::Handle<MapManager> level = &f.map();
        // Capture starts before the press is queued, so a message about a refused press falls
        // inside it.
        engine::LogCapture log;
        content::ScriptStroke press;
        // Script frames are absolute engine frames, and loading and waiting for the popup have
        // already used some. The next frame is the earliest that is still to come.
        press.frame = f.engine.clock().frameCount() + 1;
        press.press = c.press;
        content::ScriptInput* input = content::AddStrokeInput(f.engine, {press}, "taps.json");
        ASSERT_NE(input, nullptr);
        // The press is due on the first of these ticks. The remaining two leave room for the lift
        // and for the level to be replaced before the checks.
        f.engine.TickFrames(3);
        ASSERT_EQ(input->presses().size(), 1u);
        EXPECT_EQ(input->presses()[0].result, c.result);
        EXPECT_EQ(input->presses()[0].frame, press.frame);
        EXPECT_EQ(!level, c.loads) << "the load button's click replaces the level scene";
        // A refused press must also leave a log line that starts with the script name given to
        // AddStrokeInput, then the button path and the frame.
        if (std::string(c.result) != "tapped") {
            EXPECT_TRUE(
                log.Contains(fmt::format("taps.json: press \"{}\" at frame {}: ", c.press, press.frame)));
        }
    }
}

}  // namespace

namespace {

// A touch that ends cancelled (the window lost focus) is recorded so and plays back so: over a button it
// clicks nothing, where a lift would have clicked.
TEST(PlayScriptTest, ACancelledTouchIsRecordedAndPlayedBackCancelled) {
    {
        // Recording needs no scene, so a bare engine with the input module and the recorder is
        // enough.
        engine::Engine e;
        auto& input = e.AddModule<engine::Input>(e);
        auto& recorder = e.AddModule<content::TouchRecorder>(e);
        input.FeedDown(0, {100, 200});
        e.TickFrames(2);
        input.FeedCancel(0);
        e.TickFrames(2);
        ASSERT_EQ(recorder.strokes().size(), 1u);
        EXPECT_TRUE(recorder.strokes()[0].cancel);
        // Two frames with the finger down give two points. The cancel ends the stroke without
        // adding a third.
        EXPECT_EQ(recorder.strokes()[0].points.size(), 2u);
        // The match is on exact text, with no space after the colon, so it depends on the recorder
        // writing compact JSON.
        EXPECT_NE(recorder.ScriptText().find("\"cancel\":true"), std::string::npos);
    }
    // Both rounds send the same touch to the same button and differ only in the cancel flag, so a
    // different outcome must come from how the touch ends.
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "lifted");
        testing_support::FlowFixture f;
        f.Load();
        f.screen().ShowUIResult(true, 3, 25);
        ASSERT_TRUE(f.RunUntilPopup());
        engine::Handle<MapManager> level = &f.map();
        content::ScriptStroke touch;
        touch.frame = f.engine.clock().frameCount() + 1;
        touch.space = content::ScriptStroke::Space::Screen;
        // A single point means the finger goes down and ends on the button without moving.
        touch.points = {engine::ScreenCentre(*f.ui().ActionLoadGame())};
        touch.cancel = cancel;
        content::AddStrokeInput(f.engine, {touch});
        f.engine.TickFrames(3);
        // After a lift the click has replaced the level, so the handle is empty and both sides are
        // true. After a cancel the level is still there and both are false.
        EXPECT_EQ(!level, !cancel);
    }
}

}  // namespace
