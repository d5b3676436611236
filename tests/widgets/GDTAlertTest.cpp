/*
 * Drives the alert and the modal waiting layer the way a player would, by tapping captions, typing
 * and dragging, and checks the answers and what is on the screen. Most cases show a dialog, let
 * its window finish growing, act, and let it shrink again before looking at what Target recorded.
 * The open dialog is shared state: a second show returns the one already open, so a case that
 * needs a new dialog must first end the old one. Layout is checked on the driver's dump, with live
 * nodes for what is not read from there.
 */
#include "widgets/GDTAlert.h"
#include "widgets/ModalDialog.h"
#include "widgets/ScrollNode.h"
#include "widgets/ServerText.h"

#include "WidgetFixture.h"
#include "engine/Dictionary.h"
#include "engine/Label.h"
#include "engine/TextField.h"
#include "engine/Value.h"
#include "sound/SoundManager.h"
#include "tests/support/DumpReader.h"

#include <optional>

using namespace engine;

namespace {

// Records what a dialog reported.
struct Target : Ref {
    // A result that is neither an Integer nor a Dictionary is just counted. Values of an earlier
    // answer stay until one of the same type replaces them, so `calls` is what proves a new
    // answer.
    void answer(Ref* result)
    {
        ++calls;
        if (auto* i = dynamic_cast<Integer*>(result)) value = i->value();
        if (auto* d = dynamic_cast<Dictionary*>(result)) dict = d;
    }
    int calls = 0;
    std::optional<int> value;
    // Holds a reference, so the fields can still be read after the dialog that made them is gone.
    RefPtr<Dictionary> dict;
};

class GDTAlertTest : public WidgetTest {
protected:
    RefPtr<Target> target = new Target();
    // The new object starts with a reference of its own and RefPtr adds another. Giving up the
    // first leaves the fixture as the one owner.
    GDTAlertTest() { target->release(); }
    GDTAlert::Action answer()
    {
        // Captures a plain pointer, so the action must not run after the fixture has gone.
        return [t = target.get()](Ref* r) { t->answer(r); };
    }
    // Long enough for the window to grow (0.2 s) and to shrink after a tap.
    void settle() { driver.advanceTime(0.3); }
};

// Tapping a caption reports that button's tag, and the dialog goes away.
TEST_F(GDTAlertTest, ButtonsReportTheirTag)
{
    // This form of show names no captions and gets these two: the first button reports 0, the
    // second 1.
    for (auto [caption, expected] : {std::pair{"いいえ", 0}, std::pair{"はい", 1}}) {
        // Reset for each round, so the count of 1 below belongs to this dialog alone.
        target->calls = 0;
        GDTAlert::show("確認", "よろしいですか？", target.get(), answer());
        settle();
        ASSERT_TRUE(driver.isTextVisible("よろしいですか？"));
        ASSERT_TRUE(driver.tapText(caption)) << driver.describeScreen();
        settle();
        EXPECT_EQ(target->calls, 1) << caption;
        EXPECT_EQ(target->value, expected) << caption;
        EXPECT_FALSE(GDTAlert::isDisplayed());
        EXPECT_FALSE(driver.isTextVisible("よろしいですか？"));
    }
}

// Touches outside the buttons are taken by the dialog and decide nothing; nothing behind it sees them.
TEST_F(GDTAlertTest, TakesEveryTouchWhileOpen)
{
    struct Behind : TargetedTouchDelegate {
        int touches = 0;
        // The comma counts the touch and then returns true to claim it.
        bool touchBegan(Touch*) override { return ++touches, true; }
    } behind;
    TouchDispatcher::shared().addTargetedDelegate(&behind, -20000, true);
    GDTAlert::show("確認", "本文", target.get(), answer());
    driver.tap({10, 10});  // still growing: touches are off
    settle();
    driver.tap({10, 10});
    EXPECT_EQ(behind.touches, 0);
    EXPECT_TRUE(GDTAlert::isDisplayed());
    EXPECT_EQ(target->calls, 0);
    GDTAlert::close();
    // The same tap as before now arrives, which shows that it was the dialog that held back the
    // earlier ones.
    driver.tap({10, 10});
    EXPECT_EQ(behind.touches, 1);
    // `behind` lives on the stack and has to leave the shared dispatcher before the case ends.
    TouchDispatcher::shared().removeDelegate(&behind);
}

// The second call hands back the open dialog and drops its own text, so a caller cannot take the
// returned pointer as proof that its message is shown.
TEST_F(GDTAlertTest, SecondShowWhileOpenShowsNothing)
{
    GDTAlert* first = GDTAlert::show("エラー", "一つ目", target.get(), answer());
    GDTAlert* second = GDTAlert::show("エラー", "二つ目", target.get(), answer());
    settle();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(driver.isTextVisible("一つ目"));
    EXPECT_FALSE(driver.isTextVisible("二つ目"));
}

// A one-button dialog passes its caption as the second button: centred, and it reports 1.
TEST_F(GDTAlertTest, SingleSecondButtonIsCentredAndReportsOne)
{
    GDTAlert* dialog = GDTAlert::show("エラー", "通信に失敗しました", "", "ＯＫ", target.get(), answer());
    settle();
    // A button's tag in the window is the number it reports. The empty first caption makes no
    // button, and the remaining one keeps tag 1 instead of moving up to 0.
    Node* button = dialog->window()->childByTag(1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dialog->window()->childByTag(0), nullptr);
    EXPECT_FLOAT_EQ(button->position().x, dialog->window()->contentSize().width / 2);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    EXPECT_EQ(target->value, 1);
}

// An action is passed but no target: the button still closes the dialog, and the action is not
// called.
TEST_F(GDTAlertTest, NoTargetCallsNothing)
{
    GDTAlert::show("確認", "本文", nullptr, answer());
    settle();
    ASSERT_TRUE(driver.tapText("はい"));
    settle();
    EXPECT_EQ(target->calls, 0);
    EXPECT_FALSE(GDTAlert::isDisplayed());
}

// Messages taller than 240 units scroll inside the window; shorter ones sit in it.
TEST_F(GDTAlertTest, LongMessageScrolls)
{
    GDTAlert* shortOne = GDTAlert::show("確認", "短い文", target.get(), answer());
    EXPECT_EQ(shortOne->scroller(), nullptr);
    // Without this the next show would return the short dialog, which has no scroller.
    GDTAlert::close();

    std::string longText;
    for (int i = 0; i < 30; ++i) longText += "長いお知らせの行です。\n";
    GDTAlert* dialog = GDTAlert::show("お知らせ", longText, target.get(), answer());
    settle();
    ScrollNode* scroller = dialog->scroller();
    ASSERT_NE(scroller, nullptr);
    auto* label = dynamic_cast<Label*>(scroller->childByTag(GDTAlert::kMessageTag));
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->contentSize().height, 240);
    // The start shows the first line; dragging up brings the text along.
    EXPECT_TRUE(driver.isTextVisible("長いお知らせの行です。"));
    float before = scroller->position().y;
    // The drag goes 80 units up, as y grows upwards. The text may follow only as far as the
    // scroller's upper bound.
    driver.drag({480, 250}, {480, 330}, 0.2);
    EXPECT_GT(scroller->position().y, before);
    EXPECT_LE(scroller->position().y, scroller->upperBound().y);
}

// Input dialogs answer a dictionary with the typed texts, empty ones included.
TEST_F(GDTAlertTest, InputDialogReturnsFields)
{
    GDTAlert* dialog = GDTAlert::showWithInput("引き継ぎ", "IDとパスワードを入力してください", "キャンセル", "引き継ぎ",
                                               "ID", "パスワード", target.get(), answer());
    // Fields are addressed by tag, and the mask is set before anything is typed.
    dialog->setFieldMasked(GDTAlert::kField2Tag, true);
    settle();
    // An empty field shows its hint, so tapping the hint's text gives that field the input.
    ASSERT_TRUE(driver.tapText("ID"));
    // Up towards 450, as far as keeps the whole window on the 640-unit screen: the 400-high
    // window stops at 440.
    EXPECT_FLOAT_EQ(dialog->window()->contentSize().height, 400);
    // The position is the window's centre: 640 less half of 400 is 440, while 450 would put the
    // top edge at 650.
    EXPECT_FLOAT_EQ(dialog->window()->position().y, 440);
    ASSERT_TRUE(driver.type("user-42"));
    ASSERT_TRUE(driver.tapText("パスワード"));
    ASSERT_TRUE(driver.type("secret"));
    EXPECT_FALSE(driver.isTextVisible("secret")) << "the password shows masked";
    // One star for each of the six characters typed.
    EXPECT_TRUE(driver.isTextVisible("******"));
    ASSERT_TRUE(driver.tapText("引き継ぎ"));
    settle();
    ASSERT_TRUE(target->dict);
    // An input dialog puts the button's number under "result", where a plain one reports it as an
    // Integer.
    EXPECT_EQ(target->dict->getInt("result", -1), 1);
    EXPECT_EQ(target->dict->getString("field1"), "user-42");
    EXPECT_EQ(target->dict->getString("field2"), "secret");

    // The empty second hint leaves out the second field, and the empty first caption the first
    // button.
    GDTAlert::showWithInput("名前", "名前を入力してください", "", "ＯＫ", "名前", "", target.get(), answer());
    settle();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    // The default tells the two cases apart: a field left blank answers "", while a missing entry
    // would give "<missing>".
    EXPECT_EQ(target->dict->getString("field1", "<missing>"), "");
    EXPECT_FALSE(target->dict->has("field2"));
}

// Where each form's pieces stand, read from the driver's dump once the window has grown. Window
// coordinates are a·W + b (or a·H + b) from the window's lower-left corner; W × H is the window.
TEST_F(GDTAlertTest, LayoutOfEachFormInTheDump)
{
    // For a window 400 wide, {0.25, 15} gives 115 and {0.75, -15} gives 285, each 85 from the
    // middle. {1, -180} on the height means 180 below the top edge.
    struct Linear {
        float a, b;
        float at(float size) const { return a * size + b; }
    };
    struct Form {
        const char* what;
        const char* caption1;
        const char* caption2;
        const char* hint1;
        const char* hint2;
        Linear messageY;
        // An empty optional means that the piece must not exist in this form, which is checked as
        // well.
        std::optional<Linear> button0X, button1X, field1Y, field2Y;
    };
    const Form forms[] = {
        {"two buttons", "いいえ", "はい", "", "", {1, -180}, Linear{0.25f, 15}, Linear{0.75f, -15}, {}, {}},
        {"first button only", "ＯＫ", "", "", "", {1, -180}, Linear{0.5f, 0}, {}, {}, {}},
        {"second button only", "", "ＯＫ", "", "", {1, -180}, {}, Linear{0.5f, 0}, {}, {}},
        {"one field", "キャンセル", "完了", "名前", "", {1, -100}, Linear{0.25f, 15}, Linear{0.75f, -15}, Linear{1, -150}, {}},
        {"two fields", "キャンセル", "引き継ぎ", "ID", "パスワード", {1, -100}, Linear{0.25f, 15}, Linear{0.75f, -15},
         Linear{1, -110}, Linear{1, -180}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        // Empty captions and hints leave out their pieces, so this one call can make all five
        // forms, those without fields too.
        GDTAlert::showWithInput("タイトル", "本文", form.caption1, form.caption2, form.hint1, form.hint2, target.get(), answer());
        settle();
        const auto nodes = testsupport::readDump(driver.dumpJson());

        const auto* dialog = testsupport::findDumped(nodes, "GDTAlert");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->z, 65530);
        const auto* overlay = testsupport::findDumped(nodes, "LayerColor");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->opacity, 162);
        EXPECT_EQ(overlay->bounds, engine::Rect(0, 0, 960, 640));

        const auto* window = testsupport::findDumped(nodes, "Sprite", GDTAlert::kWindowTag);
        ASSERT_NE(window, nullptr);
        const float W = window->bounds.size.width, H = window->bounds.size.height;
        EXPECT_EQ(window->position, (Vec2{480, 320}));
        // Positions in the dump are screen coordinates, so the window's lower-left corner is added
        // to each expected place.
        const Vec2 corner = window->bounds.origin;
        // ASSERT_NE leaves just this lambda. A missing piece is reported without reading through a
        // null pointer, and the remaining pieces are still checked.
        auto expectAt = [&](const testsupport::DumpedNode* node, float x, float y, const char* piece) {
            ASSERT_NE(node, nullptr) << piece;
            EXPECT_NEAR(node->position.x, corner.x + x, 0.01) << piece;
            EXPECT_NEAR(node->position.y, corner.y + y, 0.01) << piece;
        };
        // The title stands 40 right of the window's middle and 30 below its top, in each form.
        expectAt(testsupport::findDumped(nodes, "Label", GDTAlert::kTitleTag), 40 + W / 2, H - 30, "title");
        expectAt(testsupport::findDumped(nodes, "Label", GDTAlert::kMessageTag), W / 2, form.messageY.at(H), "message");

        const std::pair<const char*, std::optional<Linear>> buttons[] = {{form.caption1, form.button0X}, {form.caption2, form.button1X}};
        // The index is both the place in `buttons` and the tag the button carries.
        for (int tag = 0; tag < 2; ++tag) {
            const auto& [caption, x] = buttons[tag];
            const auto* button = testsupport::findDumped(nodes, "Sprite", tag);
            if (!x) {
                EXPECT_EQ(button, nullptr) << "button " << tag;
                continue;
            }
            // Buttons stand 57 above the window's lower edge, whatever its height.
            expectAt(button, x->at(W), 57, tag == 0 ? "first button" : "second button");
            // The caption sits 5 left of and 10 below the button's centre.
            if (button) expectAt(testsupport::findDumpedText(nodes, caption), x->at(W) - 5, 57 - 10, caption);
        }
        const std::pair<int, std::optional<Linear>> fields[] = {{GDTAlert::kField1Tag, form.field1Y}, {GDTAlert::kField2Tag, form.field2Y}};
        for (const auto& [tag, y] : fields) {
            const auto* field = testsupport::findDumped(nodes, "TextField", tag);
            if (y) expectAt(field, W / 2, y->at(H), "field");
            else EXPECT_EQ(field, nullptr) << "field " << tag;
        }

        // Either button plays the selection sound.
        SoundManager::sharedObject()->playSE("");
        // Taps the second button where there is one. The form with a first button only has an
        // empty second caption, whose first character is the terminating zero.
        ASSERT_TRUE(driver.tapText(form.caption2[0] ? form.caption2 : form.caption1));
        EXPECT_EQ(SoundManager::sharedObject()->lastSE(), "SE_select.mp3");
        settle();
        // Has to end the case on failure: the next round's show would return this dialog, and the
        // wrong form would be measured.
        ASSERT_FALSE(GDTAlert::isDisplayed());
    }
}

// A scene replaced under an open dialog leaves no dialog open and touches working.
TEST_F(GDTAlertTest, SceneChangeForgetsTheDialog)
{
    GDTAlert::show("確認", "本文", target.get(), answer());
    // The scene goes while the window is still growing, the time during which the dialog keeps
    // touches off.
    Director::shared().replaceScene(Scene::create());
    driver.advanceFrames(2);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    // Touches are switched off for the whole dispatcher, so if they stayed off the new scene could
    // not be used.
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_EQ(target->calls, 0);
}

// Unlike the alert, a second show here replaces the text of the layer already open. It needs no
// answer, so the plain widget fixture is enough.
TEST_F(WidgetTest, ModalDialogShowTwiceChangesTheOneLayer)
{
    ModalDialog::show("通信中");
    driver.advanceFrames(1);
    // Darkened full screen above everything, the text in the middle at size 36.
    const auto nodes = testsupport::readDump(driver.dumpJson());
    const auto* layer = testsupport::findDumped(nodes, "LayerColor");
    ASSERT_NE(layer, nullptr);
    // Higher than the alert's 65530.
    EXPECT_EQ(layer->z, 65535);
    EXPECT_EQ(layer->opacity, 162);
    EXPECT_EQ(layer->bounds, engine::Rect(0, 0, 960, 640));
    const auto* text = testsupport::findDumpedText(nodes, "通信中");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->position, (Vec2{480, 320}));
    EXPECT_EQ(text->bounds.size, (Size{960, 160}));
    // The font size is read from the live label, so the layer is looked up among the scene's
    // direct children by its z order.
    Node* shownLayer = nullptr;
    for (Node* child : scene->children())
        if (child->zOrder() == ModalDialog::kZOrder) shownLayer = child;
    auto* label = shownLayer ? dynamic_cast<Label*>(shownLayer->childByTag(ModalDialog::kLabelTag)) : nullptr;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fontSize(), 36);

    ModalDialog::show("しばらくお待ちください");
    driver.advanceFrames(1);
    EXPECT_TRUE(ModalDialog::isDisplayed());
    EXPECT_FALSE(driver.isTextVisible("通信中"));
    EXPECT_TRUE(driver.isTextVisible("しばらくお待ちください"));
    ModalDialog::close();
    driver.advanceFrames(1);
    EXPECT_FALSE(ModalDialog::isDisplayed());
    EXPECT_FALSE(driver.isTextVisible("しばらくお待ちください"));
}

} // namespace

// Server texts are cut at a character count before layout; multi-byte characters stay whole.
TEST_F(GDTAlertTest, ServerTextIsCutBeforeLayout)
{
    struct Case {
        std::string text;
        // Counts characters, not bytes: cutting the five characters of 点検中です at 2 keeps six bytes
        // of UTF-8. A limit of 0 gives an empty text, and one above the length changes nothing.
        size_t maxChars;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"点検中です", 2, "点検"},
        {"a点b", 2, "a点"},
        {"", 3, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(limitServerText(c.text, c.maxChars), c.expected) << c.text;

    std::string huge;
    // Makes 200,000 characters, or 600,000 bytes.
    for (int i = 0; i < 100000; ++i) huge += "長い";
    GDTAlert* dialog = GDTAlert::show("お知らせ", huge, target.get(), answer());
    settle();
    ASSERT_NE(dialog->scroller(), nullptr);
    auto* label = dynamic_cast<Label*>(dialog->scroller()->childByTag(GDTAlert::kMessageTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), limitServerText(huge));
    // Each character here takes three bytes in UTF-8, so a text cut exactly at the limit has three
    // times as many bytes as characters.
    EXPECT_EQ(label->string().size(), kMaxServerTextChars * 3);
}
