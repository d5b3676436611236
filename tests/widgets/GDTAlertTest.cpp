#include "widgets/GDTAlert.h"
#include "widgets/ModalDialog.h"
#include "widgets/ScrollNode.h"
#include "widgets/ServerText.h"

#include "WidgetFixture.h"
#include "engine/Dictionary.h"
#include "engine/Label.h"
#include "engine/TextField.h"
#include "engine/Value.h"

#include <optional>

using namespace engine;

namespace {

// Records what a dialog reported.
struct Target : Ref {
    void answer(Ref* result)
    {
        ++calls;
        if (auto* i = dynamic_cast<Integer*>(result)) value = i->value();
        if (auto* d = dynamic_cast<Dictionary*>(result)) dict = d;
    }
    int calls = 0;
    std::optional<int> value;
    RefPtr<Dictionary> dict;
};

class GDTAlertTest : public WidgetTest {
protected:
    RefPtr<Target> target = new Target();
    GDTAlertTest() { target->release(); }
    GDTAlert::Action answer()
    {
        return [t = target.get()](Ref* r) { t->answer(r); };
    }
    // Long enough for the window to grow (0.2 s) and to shrink after a tap.
    void settle() { driver.advanceTime(0.3); }
};

// Tapping a caption reports that button's tag, and the dialog goes away.
TEST_F(GDTAlertTest, ButtonsReportTheirTag)
{
    for (auto [caption, expected] : {std::pair{"いいえ", 0}, std::pair{"はい", 1}}) {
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
    driver.tap({10, 10});
    EXPECT_EQ(behind.touches, 1);
    TouchDispatcher::shared().removeDelegate(&behind);
}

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
    Node* button = dialog->window()->childByTag(1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dialog->window()->childByTag(0), nullptr);
    EXPECT_FLOAT_EQ(button->position().x, dialog->window()->contentSize().width / 2);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    EXPECT_EQ(target->value, 1);
}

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
    driver.drag({480, 250}, {480, 330}, 0.2);
    EXPECT_GT(scroller->position().y, before);
    EXPECT_LE(scroller->position().y, scroller->upperBound().y);
}

// Input dialogs answer a dictionary with the typed texts, empty ones included.
TEST_F(GDTAlertTest, InputDialogReturnsFields)
{
    GDTAlert* dialog = GDTAlert::showWithInput("引き継ぎ", "IDとパスワードを入力してください", "キャンセル", "引き継ぎ",
                                               "ID", "パスワード", target.get(), answer());
    dialog->setFieldMasked(GDTAlert::kField2Tag, true);
    settle();
    ASSERT_TRUE(driver.tapText("ID"));
    EXPECT_FLOAT_EQ(dialog->window()->position().y, 450);
    ASSERT_TRUE(driver.type("user-42"));
    ASSERT_TRUE(driver.tapText("パスワード"));
    ASSERT_TRUE(driver.type("secret"));
    EXPECT_FALSE(driver.isTextVisible("secret")) << "the password shows masked";
    EXPECT_TRUE(driver.isTextVisible("******"));
    ASSERT_TRUE(driver.tapText("引き継ぎ"));
    settle();
    ASSERT_TRUE(target->dict);
    EXPECT_EQ(target->dict->getInt("result", -1), 1);
    EXPECT_EQ(target->dict->getString("field1"), "user-42");
    EXPECT_EQ(target->dict->getString("field2"), "secret");

    GDTAlert::showWithInput("名前", "名前を入力してください", "", "ＯＫ", "名前", "", target.get(), answer());
    settle();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    EXPECT_EQ(target->dict->getString("field1", "<missing>"), "");
    EXPECT_FALSE(target->dict->has("field2"));
}

// A scene replaced under an open dialog leaves no dialog open and touches working.
TEST_F(GDTAlertTest, SceneChangeForgetsTheDialog)
{
    GDTAlert::show("確認", "本文", target.get(), answer());
    Director::shared().replaceScene(Scene::create());
    driver.advanceFrames(2);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_EQ(target->calls, 0);
}

TEST_F(WidgetTest, ModalDialogShowTwiceChangesTheOneLayer)
{
    ModalDialog::show("通信中");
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
    for (int i = 0; i < 100000; ++i) huge += "長い";
    GDTAlert* dialog = GDTAlert::show("お知らせ", huge, target.get(), answer());
    settle();
    ASSERT_NE(dialog->scroller(), nullptr);
    auto* label = dynamic_cast<Label*>(dialog->scroller()->childByTag(GDTAlert::kMessageTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), limitServerText(huge));
    EXPECT_EQ(label->string().size(), kMaxServerTextChars * 3);
}
