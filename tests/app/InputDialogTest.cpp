// The input dialog as a player sees it, read from the driver's dump: the text inside its box,
// the window on screen once it has risen, and the caret, keys, paste and composition.
#include "ScreenFixture.h"

#include "app/TitleLayer.h"
#include "engine/Director.h"
#include "engine/FontCache.h"
#include "engine/TextField.h"
#include "engine/TextInput.h"
#include "engine/render/TextLayout.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

#include <cmath>
#include <optional>

using namespace engine;

namespace {

// Bounds of a dumped node as its lower left corner plus its size. The y axis grows upwards, so a
// box at y 100 with h 40 has its top() at 140.
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float top() const { return y + h; }
};

class InputDialogTest : public TitleScreenTest {
protected:
    void TearDown() override
    {
        // TextInput is shared by the whole process, so a composition left by a test is emptied
        // here, before the base teardown closes the dialog.
        TextInput::shared().setComposition("");
        ScreenTest::TearDown();
    }
    // An empty hint2 leaves the dialog with one input box. The wait lets the window finish
    // growing, so that bounds read afterwards are final.
    void open(const char* hint1, const char* hint2)
    {
        GDTAlert::showWithInput("名前を入力して下さい", "", "", "完了", hint1, hint2, nullptr, nullptr);
        settle();
    }
    // Every visible node of the dump that matches.
    std::vector<Box> boxes(const std::function<bool(const rapidjson::Value&)>& match) const
    {
        rapidjson::Document dump;
        // The dump is taken anew on every call, so boxes read before a tap or a key say nothing
        // about the screen after it.
        dump.Parse(driver.dumpJson().c_str());
        std::vector<Box> out;
        for (const auto& node : dump["nodes"].GetArray()) {
            if (!match(node)) continue;
            const auto& b = node["bounds"].GetArray();
            out.push_back({b[0].GetFloat(), b[1].GetFloat(), b[2].GetFloat(), b[3].GetFloat()});
        }
        return out;
    }
    std::vector<Box> withImage(const char* image) const
    {
        // Not every node has an image, and rapidjson asserts when a missing member is read, so the
        // presence check has to come first.
        return boxes([&](const rapidjson::Value& n) { return n.HasMember("image") && std::string(n["image"].GetString()) == image; });
    }
    std::vector<Box> labelsShowing(const std::string& text) const
    {
        // The whole text has to match: a label showing "abXc" is not found by "abc".
        return boxes([&](const rapidjson::Value& n) {
            return std::string(n["kind"].GetString()) == "Label" && n.HasMember("text") && n["text"].GetString() == text;
        });
    }
    // The caret and the composition's underline are thin coloured bars of the field.
    std::optional<Box> bar(int tag) const
    {
        // The size limits, under 200 wide and under 60 high, tell the thin bars from larger colour
        // layers that carry the same tag.
        auto found = boxes([&](const rapidjson::Value& n) {
            return std::string(n["kind"].GetString()) == "LayerColor" && n["tag"].GetInt() == tag && n["bounds"][2].GetFloat() < 200
                && n["bounds"][3].GetFloat() < 60;
        });
        if (found.empty()) return std::nullopt;
        // With several matches the last one in dump order counts.
        return found.back();
    }
    static float width(const std::string& text)
    {
        // Font and size have to match what the field draws with, or the expected caret positions
        // drift away from the label.
        return float(measureText(FontCache::shared().font("fonts/MTLmr3m.ttf", 24), text));
    }
};

} // namespace

// One field and two: every placeholder starts inside its box, clear of the border; tapping a
// field raises the window, but its whole frame stays on the 640-unit screen.
TEST_F(InputDialogTest, TextSitsInsideItsBoxAndTheRaisedWindowStaysOnScreen)
{
    struct Case {
        const char* hint1;
        const char* hint2;
    };
    for (const Case& c : {Case{"２〜８文字で名前を入力", ""}, Case{"ID", "パスワード"}}) {
        SCOPED_TRACE(c.hint1);
        open(c.hint1, c.hint2);
        const std::vector<Box> inputs = withImage("alert_input.png");
        ASSERT_EQ(inputs.size(), std::string(c.hint2).empty() ? 1u : 2u);
        for (const char* hint : {c.hint1, c.hint2}) {
            if (!*hint) continue;
            const auto labels = labelsShowing(hint);
            ASSERT_EQ(labels.size(), 1u) << hint;
            const Box& text = labels[0];
            const Box* box = nullptr;
            // Boxes are matched by height alone: the middle of the text has to lie between a box's
            // bottom and top, which tells two stacked fields apart. The horizontal position is
            // judged afterwards.
            for (const Box& input : inputs)
                if (text.y + text.h / 2 > input.y && text.y + text.h / 2 < input.top()) box = &input;
            ASSERT_TRUE(box) << hint << " is on no input box";
            // The text may start 6 to 24 units inside the left edge: for a box at x 200 that is
            // 206 to 224.
            EXPECT_GE(text.x, box->x + 6) << hint;
            EXPECT_LE(text.x, box->x + 24) << hint;
            EXPECT_LE(text.right(), box->right()) << hint;
        }

        ASSERT_TRUE(driver.tapText(c.hint1));
        settle();
        const auto windows = withImage("alert_base_mid.png");
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_LE(windows[0].top(), 640.0f);
        EXPECT_GE(windows[0].y, 0.0f);
        // 320 is half the screen height, so the middle of the raised window has to lie in the
        // upper half.
        EXPECT_GT(windows[0].y + windows[0].h / 2, 320.0f) << "the window rises out of the keyboard's way";
        ASSERT_TRUE(TextInput::shared().isActive());
        ASSERT_TRUE(bar(TextField::kCaretTag)) << "the focused field shows its caret";
        // Closed and settled before the next case, which expects to find exactly one window and
        // its own number of input boxes.
        GDTAlert::close();
        settle();
    }
}

// Typing, the caret keys, delete and paste edit at the insertion point, and the caret stands
// right after the characters before it.
TEST_F(InputDialogTest, CaretMovesWithTheKeysAndEditsHappenAtIt)
{
    // The script holds one driver command per line. beforeCaret is the part of the final text left
    // of the caret, from which the caret's x is computed.
    struct Case {
        const char* script;
        const char* text;
        const char* beforeCaret;
    };
    // Keys move by whole characters and stop at both ends: four steps right from the start of
    // "abc" end after c. In "ゆうしゃ" two steps left put the caret after う, backspace removes う, and
    // "ゆしゃ" remains with the caret after ゆ. The pasted line break is dropped, so "名" and "前" join
    // up between a and b.
    const Case cases[] = {
        {"type \"abc\"", "abc", "abc"},
        {"type \"abc\"\nkey left\ntype \"X\"", "abXc", "abX"},
        {"type \"abc\"\nkey home\ntype \"X\"", "Xabc", "X"},
        {"type \"abc\"\nkey home\nkey end\ntype \"X\"", "abcX", "abcX"},
        {"type \"abc\"\nkey home\nkey right\nkey right\nkey right\nkey right", "abc", "abc"},
        {"type \"abc\"\nkey home\nkey left", "abc", ""},
        {"type \"ゆうしゃ\"\nkey left\nkey left\nkey backspace", "ゆしゃ", "ゆ"},
        {"type \"ゆうしゃ\"\nkey home\nkey delete", "うしゃ", ""},
        {"type \"ab\"\nkey left\npaste \"名\\n前\"", "a名前b", "a名前"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        open("２〜８文字で名前を入力", "");
        ASSERT_TRUE(driver.tapText("２〜８文字で名前を入力"));
        settle();
        const auto result = driver.runSource(c.script);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_TRUE(TextInput::shared().isActive()) << "a pasted line break does not end the entry";
        // A closed dialog gives null here, so the assert below ends the test before the field is
        // read.
        TextField* field = GDTAlert::isDisplayed() ? TextInput::shared().focused() : nullptr;
        ASSERT_TRUE(field);
        EXPECT_EQ(field->string(), c.text);
        // The field's own string was checked above; this checks that the same text is on screen,
        // and gives the origin for the caret.
        const auto labels = labelsShowing(c.text);
        ASSERT_EQ(labels.size(), 1u);
        const auto caret = bar(TextField::kCaretTag);
        ASSERT_TRUE(caret);
        // For "abXc" with the caret after X, the expected x is the label's left edge plus the
        // width of "abX", give or take one unit.
        EXPECT_NEAR(caret->x, labels[0].x + width(c.beforeCaret), 1.0f);
        // Together with the next check: the caret has to cross the middle line of the text.
        EXPECT_LT(caret->y, labels[0].y + labels[0].h / 2);
        EXPECT_GT(caret->top(), labels[0].y + labels[0].h / 2);
        GDTAlert::close();
        settle();
    }
}

// The IME's composition shows underlined at the caret, between the text around it; the caret
// blinks, and every key shows it again at once.
TEST_F(InputDialogTest, CompositionIsUnderlinedAtTheCaretAndTheCaretBlinks)
{
    open("２〜８文字で名前を入力", "");
    ASSERT_TRUE(driver.tapText("２〜８文字で名前を入力"));
    settle();
    // Leaves the caret between ゆ and 者, so the composition has text on both sides.
    ASSERT_TRUE(driver.runSource("type \"ゆ者\"\nkey left").ok);
    TextInput::shared().setComposition("うしゃ");
    const auto labels = labelsShowing("ゆうしゃ者");
    ASSERT_EQ(labels.size(), 1u);
    const auto underline = bar(TextField::kCompositionTag);
    ASSERT_TRUE(underline);
    EXPECT_NEAR(underline->x, labels[0].x + width("ゆ"), 1.0f);
    // The difference of two widths measured from the start of the text, the same way the caret
    // positions are measured.
    EXPECT_NEAR(underline->w, width("ゆうしゃ") - width("ゆ"), 1.0f);
    EXPECT_LT(underline->y, labels[0].y + labels[0].h / 2);
    const auto caret = bar(TextField::kCaretTag);
    ASSERT_TRUE(caret);
    // While composing, the caret stands behind the composition, not at the point where it was
    // inserted.
    EXPECT_NEAR(caret->x, labels[0].x + width("ゆうしゃ"), 1.0f);

    TextInput::shared().insertText("うしゃ");
    EXPECT_FALSE(bar(TextField::kCompositionTag)) << "a committed composition is plain text";
    // The extra 0.1 s carries the time past the switch, well inside the phase in which the caret
    // is off.
    driver.advanceTime(TextField::kBlinkSeconds + 0.1);
    EXPECT_FALSE(bar(TextField::kCaretTag)) << "half a blink later the caret is off";
    // No time is advanced after the key, so the caret can only be visible because the key itself
    // showed it.
    ASSERT_TRUE(driver.runSource("key end").ok);
    EXPECT_TRUE(bar(TextField::kCaretTag));
}
