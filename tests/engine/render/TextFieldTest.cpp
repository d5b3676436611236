/*
 * Sends typed text, compositions and touches through the shared TextInput and TouchDispatcher,
 * then checks each field's stored string, displayed text and focus. Typed text reaches a field
 * from attachWithIME or a tap on it until a submit, a newline, another field's attach or its own
 * exit. Both services outlive a test, so what a test registers with them has to be undone.
 */
#include "engine/FontCache.h"
#include "engine/TextField.h"
#include "engine/TextInput.h"
#include "engine/TouchDispatcher.h"

#include <gtest/gtest.h>

// Keyboard and IME input arrive through TextInput, as the shell forwards them.
using namespace engine;

namespace {

class TextFieldInput : public ::testing::Test {
protected:
    // The test body's RefPtrs are already gone here. Delegates still registered would otherwise
    // receive the next test's touches.
    void TearDown() override
    {
        TouchDispatcher::shared().removeAllDelegates();
        AutoreleasePool::drain();
    }
    static TextField* field(const char* placeholder = "名前を入力")
    {
        TextField* f = TextField::create(placeholder, FontCache::kDefaultFont, 24, {300, 40});
        EXPECT_TRUE(f);
        return f;
    }
};

} // namespace

TEST_F(TextFieldInput, TypingComposingDeletingAndReturnReachTheFocusedField)
{
    RefPtr<TextField> name = field();
    EXPECT_EQ(name->displayedText(), "名前を入力");
    EXPECT_EQ(name->contentSize(), Size(300, 40));
    // Both handlers write to one list, so the final comparison also checks the order of changes
    // and submit.
    std::vector<std::string> events;
    name->setOnChanged([&](TextField* f) { events.push_back("changed " + f->string()); });
    name->setOnSubmit([&](TextField* f) { events.push_back("submit " + f->string()); });

    auto& input = TextInput::shared();
    input.insertText("lost");  // nobody has focus: dropped
    EXPECT_EQ(name->string(), "");

    bool shellActive = false;
    input.setActiveChangedHandler([&](bool on) { shellActive = on; });
    name->attachWithIME();
    EXPECT_TRUE(shellActive);
    input.insertText("ゆう");
    input.setComposition("しゃ");
    EXPECT_EQ(name->string(), "ゆう") << "composition is not text yet";
    EXPECT_EQ(name->displayedText(), "ゆうしゃ");
    input.deleteBackward();  // edits the composition inside the IME
    EXPECT_EQ(name->string(), "ゆう");
    input.insertText("者");  // composition committed
    EXPECT_EQ(name->displayedText(), "ゆう者");
    // Each of these characters takes three bytes in UTF-8, so deleting single bytes would leave a
    // broken sequence.
    input.deleteBackward();
    input.deleteBackward();
    EXPECT_EQ(name->string(), "ゆ") << "backspace removes whole characters";
    input.submit();
    EXPECT_FALSE(name->isEditing());
    EXPECT_FALSE(shellActive);
    // Each committed insert and each backspace on committed text gives one change. The dropped
    // "lost", the composition and the backspace spent on it give none.
    EXPECT_EQ(events, (std::vector<std::string>{"changed ゆう", "changed ゆう者", "changed ゆう", "changed ゆ", "submit ゆ"}));
    // The handler refers to the local shellActive, so it must not stay in the shared TextInput
    // after this test returns.
    input.setActiveChangedHandler({});
}

TEST_F(TextFieldInput, MaskedPrefilledLimitedAndFocusMovesBetweenFields)
{
    RefPtr<TextField> id = field("ID");
    RefPtr<TextField> password = field("パスワード");
    id->setString("A1234");
    EXPECT_EQ(id->displayedText(), "A1234");
    password->setSecureTextEntry(true);
    password->setMaxLength(4);
    password->attachWithIME();
    TextInput::shared().insertText("pa");
    TextInput::shared().setComposition("ss");
    EXPECT_EQ(password->displayedText(), "****");
    // The commit replaces the composition "ss", which would make "pasword"; the limit of four
    // keeps "pasw".
    TextInput::shared().insertText("sword");
    EXPECT_EQ(password->string(), "pasw");
    EXPECT_EQ(password->displayedText(), "****");

    id->attachWithIME();
    EXPECT_FALSE(password->isEditing());
    TextInput::shared().insertText("5\n");  // return inside text ends the entry
    EXPECT_EQ(id->string(), "A12345");
    EXPECT_FALSE(id->isEditing());
    id->setString("");
    EXPECT_EQ(id->displayedText(), "ID");
}

TEST_F(TextFieldInput, TapInsideTakesTheKeyboardAndLeavingDropsIt)
{
    RefPtr<TextField> f = field();
    f->setPosition({200, 100});  // centred: covers x 50..350, y 80..120
    // The field has no parent scene here, so enter and exit are called by hand.
    f->dispatchEnter();
    auto& touches = TouchDispatcher::shared();
    touches.touchesBegan({{1, {10, 10}}});
    touches.touchesEnded({{1, {10, 10}}});
    EXPECT_FALSE(f->isEditing());
    touches.touchesBegan({{2, {60, 90}}});
    touches.touchesEnded({{2, {60, 90}}});
    EXPECT_TRUE(f->isEditing());
    f->dispatchExit();
    EXPECT_FALSE(f->isEditing());
    // A focus pointer kept past the exit could outlive the field.
    EXPECT_EQ(TextInput::shared().focused(), nullptr);
}
