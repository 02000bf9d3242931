/*
 * Checks how rich text is split into runs and how a text component turns those runs into placed
 * pieces. Parsing comes first and needs no engine: it separates plain text from inline sprite
 * tags. The component then measures each run with its font, looks up the sprites, wraps or shrinks
 * the lines and gives each piece a rectangle in the label's own units. Changing the text or a
 * setting and then asking for the pieces or the preferred size must give the new layout without a
 * frame in between. The last cases cover missing sprites and fonts, where the text still has to be
 * laid out and the log must not repeat itself.
 */
#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/render/render_support.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"

using namespace engine;
using Kind = TextRun::Kind;

TEST(RichText, SplitsTextAndInlineSpriteTags) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // Adjoining tags leave no empty text run between them, and empty text gives no runs at all. A
    // tag that is not understood, not closed or without a name stays in the text as written,
    // joined to what precedes it.
    const Case cases[] = {
        {"Get 5 <sprite name=coin> now",
         {{Kind::Text, "Get 5 "}, {Kind::Sprite, "coin"}, {Kind::Text, " now"}}},
        {"<sprite name=\"heart\"><sprite name=coin>", {{Kind::Sprite, "heart"}, {Kind::Sprite, "coin"}}},
        {"+25 <sprite=coin>", {{Kind::Text, "+25 "}, {Kind::Sprite, "coin"}}},
        {"a < b <sprite name=coin", {{Kind::Text, "a < b <sprite name=coin"}}},  // no closing bracket
        {"<b>bold</b>", {{Kind::Text, "<b>bold</b>"}}},
        {"<sprite name=>", {{Kind::Text, "<sprite name=>"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.text), c.runs) << c.text;
}

class TextLayout : public ::testing::Test {
  protected:
    test::HeadlessRender r{1080, 1920};  // a canvas unit is a pixel
    SceneObject& canvas = r.engine.activeScene().CreateObject("canvas");
    Text* text = nullptr;
    void SetUp() override {
        canvas.AddComponent<Canvas>();
        // Only this name is registered, so any other sprite name in these tests counts as unknown.
        r.render.assets().RegisterInlineSprite("coin", "Sprites/Cars/car_red_garage");
        SceneObject& label = r.engine.activeScene().CreateObject("label", &canvas);
        auto& rt = label.AddComponent<RectTransform>();
        // The rectangle is measured from its centre, so the line has x from -300 to 300 to fill.
        rt.SetSizeDelta({600, 200});
        text = &label.AddComponent<Text>();
        text->SetFontSize(60);
    }
};

TEST_F(TextLayout, InlineSpriteSitsBetweenTheTextRunsAndTheLineIsCentred) {
    text->SetText("Get 5 <sprite name=coin> now");
    const auto& p = text->pieces();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].kind, Kind::Text);
    EXPECT_EQ(p[0].text, "Get 5 ");
    EXPECT_EQ(p[1].kind, Kind::Sprite);
    EXPECT_FALSE(p[1].sprite.isPlaceholder());
    EXPECT_EQ(p[2].text, " now");
    // Side by side, left to right, without overlapping.
    EXPECT_NEAR(p[1].rect.x, p[0].rect.x + p[0].rect.width, 1e-3);
    EXPECT_NEAR(p[2].rect.x, p[1].rect.x + p[1].rect.width, 1e-3);
    EXPECT_GT(p[1].rect.width, 0);
    // The sprite keeps its proportions and stands within the line.
    float aspect = p[1].sprite.rect.w / p[1].sprite.rect.h;
    EXPECT_NEAR(p[1].rect.width / p[1].rect.height, aspect, 1e-3);
    // One unit of slack at the bottom and top allows for rounding.
    EXPECT_GT(p[1].rect.y, p[0].rect.y - 1);
    EXPECT_LT(p[1].rect.y + p[1].rect.height, p[0].rect.y + p[0].rect.height + 1);
    // Centred: as much room left of the line as right of it.
    float left = p[0].rect.x - (-300), right = 300 - (p[2].rect.x + p[2].rect.width);
    EXPECT_NEAR(left, right, 0.5f);
}

TEST_F(TextLayout, UnknownInlineSpriteIsLeftOutWithOneWarning) {
    // The capture starts before the text is set, so a warning counts whether it comes from setting
    // the text or from laying it out.
    LogCapture log;
    text->SetText("Lives: <sprite name=heart> <sprite name=heart>");
    const auto& p = text->pieces();
    for (const auto& piece : p) EXPECT_EQ(piece.kind, Kind::Text);
    int warnings = 0;
    for (const LogLine& l : log.Lines())
        if (l.level == LogLevel::Warning && l.text.find("\"heart\"") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(TextLayout, WrapsLongTextAndBreaksLinesAndShrinksToFit) {
    text->SetText("one two three four five six seven eight nine ten");
    float oneLine = text->preferredSize().x;
    // The text must be too wide for the label, or the wrapping and shrinking below would prove
    // nothing.
    ASSERT_GT(oneLine, 600);

    text->SetWordWrap(true);
    const auto& wrapped = text->pieces();
    ASSERT_GE(wrapped.size(), 2u);
    for (const auto& piece : wrapped) EXPECT_LE(piece.rect.width, 600.5f) << piece.text;
    EXPECT_LT(wrapped[1].rect.y, wrapped[0].rect.y);  // the second line is lower
    std::string joined;
    for (const auto& piece : wrapped) joined += piece.text + " ";
    // A line break takes the place of one space, so putting a space after each piece gives back
    // the original words, with one space too many at the end.
    EXPECT_EQ(joined, "one two three four five six seven eight nine ten ");

    text->SetWordWrap(false);
    text->SetText("first\nsecond");
    ASSERT_EQ(text->pieces().size(), 2u);
    // The lines are one line height apart, give or take 12 units at a font size of 60.
    EXPECT_NEAR(text->pieces()[0].rect.y - text->pieces()[1].rect.y, text->pieces()[0].rect.height, 12);

    text->SetText("one two three four five six seven eight nine ten");
    text->SetShrinkToFit(true);
    EXPECT_LE(text->preferredSize().x, 600.5f);
    // The lower bound catches shrinking too far: the line should fill most of the 600 units.
    EXPECT_GT(text->preferredSize().x, 450);
}

TEST_F(TextLayout, MissingFontFallsBackToTheGameFontWithOneError) {
    LogCapture log;
    text->SetFont("Fonts/does_not_exist");
    text->SetText("Hello");
    float width = text->preferredSize().x;
    // A second text with the same missing font goes through measuring again, which must not log
    // the error a second time.
    text->SetText("Hello again");
    text->preferredSize();
    // Takes the first captured line as the message to count. The check for an empty log avoids
    // reading a line that does not exist.
    EXPECT_EQ(log.Count(LogLevel::Error, log.Lines().empty() ? "" : log.Lines()[0].text), 1);
    EXPECT_TRUE(log.Contains("Fonts/does_not_exist"));
    EXPECT_GT(width, 60);  // measured with a real font, not zero
}
