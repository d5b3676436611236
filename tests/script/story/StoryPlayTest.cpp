// Playing scenes as a player does: typing, taps, icons, skip, auto, choices and two fingers.
#include "tests/script/story/StoryFixture.h"

#include "engine/Sprite.h"
#include "script/AnimationIcon.h"
#include "script/ImageLayer.h"
#include "script/TextPlayer.h"

namespace storytest {
namespace {

// Runs small scripts in a launcher and drives them with counted frames and taps, then reads back
// the shown text, the launcher's state, the wait icon and the text colour. A frame is a sixtieth
// of a second, so the frame counts stand for exact times in the story. Settings such as text speed
// or skip mode go into the callback given to start, because the script already runs when start
// returns. The last tests play the generated sample story instead and find its buttons by their
// text.
AnimationIcon* defaultIcon(ScriptLauncher* launcher)
{
    // The icon area can hold other nodes, so a child counts only if it is an AnimationIcon and has
    // the right name. The callers get null when there is none.
    for (engine::Node* child : launcher->getDefaultMessage()->getIconArea()->children())
        if (auto* icon = dynamic_cast<AnimationIcon*>(child); icon && icon->getName() == "default") return icon;
    return nullptr;
}

engine::Color3B messageColor(ScriptLauncher* launcher)
{
    return launcher->getDefaultMessage()->getTextField()->color();
}

// Nine digits and the line's own newline make ten characters, at 0.03 s each. Two frames (0.033 s)
// show one character, 17 frames (0.283 s) still leave the newline to come, and 19 frames (0.317 s)
// finish the message. The wait icon must stay hidden until then.
TEST_F(StoryTest, ATenCharacterMessageTypesInThreeTenthsOfASecond)
{
    ASSERT_TRUE(start({{"s1", "\t012345678\n\n\tnext\n"}}));
    driver.advanceFrames(1);  // 0.017 s
    EXPECT_EQ(message(), "");
    driver.advanceFrames(1);  // 0.033 s
    EXPECT_EQ(message(), "0");
    driver.advanceFrames(15);  // 0.283 s
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Typing);
    EXPECT_FALSE(defaultIcon(launcher())->isVisible());
    driver.advanceFrames(2);  // 0.317 s
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Ready);
    EXPECT_EQ(message(), "012345678\n");
    EXPECT_TRUE(defaultIcon(launcher())->isVisible());
}

// The first tap only completes the typing and leaves the launcher Ready; it takes another tap to
// start the next message. On the last message that second kind of tap completes the story.
TEST_F(StoryTest, ATapShowsTheWholeMessageAndTheNextGoesOn)
{
    ASSERT_TRUE(start({{"s1", "\tabcdefghij\n\n\tsecond\n"}}));
    driver.advanceFrames(3);
    ASSERT_EQ(launcher()->getState(), ScriptLauncher::Typing);
    tapCentre();
    EXPECT_EQ(message(), "abcdefghij\n");
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Ready);
    tapCentre();
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Typing);
    // "second" and its newline need 7 × 0.03 = 0.21 s, so one second is ample.
    driver.advanceTime(1);
    EXPECT_EQ(message(), "second\n");
    // Taps outside the stage do nothing.
    driver.tap({480, 700});
    EXPECT_FALSE(host->completed());
    tapCentre();
    EXPECT_TRUE(host->completed());
    EXPECT_TRUE(driver.isTextVisible("END"));
}

// Text speed 0 shows the message at once, so the icon's time starts with the scene. The checks
// fall at frames 25, 35 and 65: with 30 frames a picture, that is picture 0, picture 1, and
// picture 0 again after the wrap.
TEST_F(StoryTest, TheWaitIconAlternatesEveryHalfSecond)
{
    ASSERT_TRUE(start({{"s1", "\tx\n"}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    AnimationIcon* icon = defaultIcon(launcher());
    ASSERT_TRUE(icon && icon->getEnabled());
    driver.advanceFrames(25);
    EXPECT_EQ(icon->getFrameIndex(), 0);
    driver.advanceFrames(10);
    EXPECT_EQ(icon->getFrameIndex(), 1);
    // The pictures are children tagged with their index, and only the current one may be visible.
    EXPECT_TRUE(icon->childByTag(1)->isVisible());
    EXPECT_FALSE(icon->childByTag(0)->isVisible());
    driver.advanceFrames(30);
    EXPECT_EQ(icon->getFrameIndex(), 0);
}

// The scene calls itself, so its single message comes round a second time, now marked as read. The
// colour is looked at two frames into each showing, and the text "a" proves that the second
// showing is being typed and not left over from the first.
TEST_F(StoryTest, AMessageSeenBeforeShowsInTheReadColour)
{
    ASSERT_TRUE(start({{"s1", "\tagain\n@@call{\"id\":\"s1\"}\n"}}));
    driver.advanceFrames(2);
    EXPECT_EQ(messageColor(launcher()), (engine::Color3B{255, 255, 255}));
    driver.advanceTime(0.5);
    tapCentre();
    driver.advanceFrames(2);
    EXPECT_EQ(message(), "a");
    EXPECT_EQ(messageColor(launcher()), (engine::Color3B{0xa0, 0xa0, 0xff}));
}

// With text speed 0 each tap moves on one message, so the parameters can be checked message by
// message. The label also shows that ${who} is replaced by the value set through params.
TEST_F(StoryTest, MessageParametersNameFaceAppendAndFixedText)
{
    ASSERT_TRUE(start({{"s1", "@@params{\"parameter\":{\"who\":\"Ann\"}}\n@@message{\"label\":\"${who}\",\"faceFile\":\"f.png\"}\n\tone\n"
                              "@@message{\"append\":true}\n\ttwo\n@@message{\"target\":\"t2\",\"positionFix\":true}\n\tfixed\n"
                              "@@message{\"target\":\"nowhere\"}\n\tfallback\n"}},
                      [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    TextPlayer* msg = launcher()->getDefaultMessage();
    EXPECT_EQ(msg->getLabelField()->string(), "Ann");
    EXPECT_TRUE(msg->getFaceImage()->isVisible());
    tapCentre();
    EXPECT_EQ(message(), "one\ntwo\n");
    EXPECT_EQ(msg->getLabelField()->string(), "");  // no label clears the name
    EXPECT_FALSE(msg->getFaceImage()->isVisible());
    tapCentre();
    // The fixed text shows at once, with no icon, and the script goes on by itself.
    EXPECT_EQ(message("t2"), "fixed\n");
    driver.advanceFrames(2);
    // No layer is called "nowhere", so the text goes to the default message layer.
    EXPECT_EQ(message(), "fallback\n");
    EXPECT_TRUE(msg->isVisible());
}

TEST_F(StoryTest, SkipStopsAtTheFirstUnreadMessageWhenAsked)
{
    ASSERT_TRUE(start({{"s1", "\tm1\n\n\tm2\n\n\tm3 is a longer line\n\n\tm4\n"}}, [](ScriptLauncher* l) {
        l->getGlobalFlag()->setBool("ALREADY_s1_0", true);
        l->getGlobalFlag()->setBool("ALREADY_s1_1", true);  // m2: its step began on the blank line
        l->setNotReadingTextSkip(false);
        l->setSkipMode(true);
    }));
    driver.advanceFrames(10);
    EXPECT_FALSE(launcher()->getSkipMode());
    // m3 was never read: it types like any other message.
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Typing);
    driver.advanceTime(1);
    EXPECT_EQ(message(), "m3 is a longer line\n");
}

// Nothing is marked as read here, yet skip runs past both messages. Ten frames are about 0.17 s,
// so the wait of 5000 ms must be skipped too. Only the choice stops it, since the player has to
// answer.
TEST_F(StoryTest, SkipRunsOnToTheNextChoiceByDefault)
{
    ASSERT_TRUE(start({{"s1", "\tm1\n\n\tm2\n@@wait{\"time\":5000}\n@@select{}\n@@selectlabel{\"label\":\"go\",\"call\":\"s2\"}\n"
                              "@@endselect\n"},
                       {"s2", "\tthere\n"}},
                      [](ScriptLauncher* l) { l->setSkipMode(true); }));
    driver.advanceFrames(10);
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Choosing);
    EXPECT_TRUE(driver.isTextVisible("go"));
}

TEST_F(StoryTest, AutoGoesOnTwoSecondsAfterReady)
{
    ASSERT_TRUE(start({{"s1", "\tab\n\n\tcd\n"}}, [](ScriptLauncher* l) { l->setAutoMode(true); }));
    int frames = 0;
    // Counts typing frames up to Ready so that the two seconds are measured from there; the limit
    // of 100 keeps a stuck launcher from looping for ever.
    while (launcher()->getState() != ScriptLauncher::Ready && frames < 100) {
        driver.advanceFrames(1);
        ++frames;
    }
    ASSERT_GT(frames, 4);  // typing time is not counted
    driver.advanceFrames(118);  // 1.97 s
    EXPECT_EQ(message(), "ab\n");
    // 118 + 4 = 122 frames, or 2.03 s after Ready, just past the limit.
    driver.advanceFrames(4);
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Typing);
    // Skip and auto exclude each other: turning skip on turns auto off.
    launcher()->setSkipMode(true);
    EXPECT_FALSE(launcher()->getAutoMode());
}

// A tap with two fingers must not count as a tap on the message: after hiding and showing again
// the first text is still there.
TEST_F(StoryTest, TwoFingersHideAndShowTheWindows)
{
    ASSERT_TRUE(start({{"s1", "\tx\n\n\ty\n"}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    engine::Node* system = launcher()->getSystemArea();
    driver.tap2({300, 300}, {600, 300});
    EXPECT_FALSE(system->isVisible());
    EXPECT_FALSE(driver.isTextVisible("x"));
    driver.tap2({300, 300}, {600, 300});
    EXPECT_TRUE(system->isVisible());
    EXPECT_EQ(message(), "x\n");
}

class SampleStory : public StoryTest {};

// Skip mode brings the story quickly to its choice and is then turned off, so that the next scene
// types and waits for taps.
TEST_F(SampleStory, AChoiceSwellsAndJumpsHalfASecondLater)
{
    ASSERT_TRUE(startSample("start", [](ScriptLauncher* l) { l->setSkipMode(true); }));
    for (int i = 0; i < 60 && launcher()->getState() != ScriptLauncher::Choosing; ++i) driver.advanceFrames(1);
    ASSERT_EQ(launcher()->getState(), ScriptLauncher::Choosing);
    launcher()->setSkipMode(false);
    EXPECT_EQ(host->autoSaves(), 1);
    EXPECT_EQ(host->selects(), 1);
    // The text found is a child of the button, and it is the button that swells.
    engine::Node* button = driver.findByText("進む")->parent();
    ASSERT_TRUE(driver.tapText("進む"));
    driver.advanceFrames(5);
    EXPECT_GT(button->scaleX(), 1.05f);
    tapCentre();  // ignored while the button plays
    driver.tap2({300, 300}, {600, 300});
    // While the chosen button plays, the launcher is Held: neither the tap nor the two fingers
    // change anything, and the other choice stays in view until the jump.
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Held);
    EXPECT_TRUE(driver.isTextVisible("戻る"));
    driver.advanceTime(0.4);
    EXPECT_EQ(launcher()->getSceneName(), "scene_2");
    EXPECT_FALSE(driver.isTextVisible("戻る"));
    driver.advanceTime(1);
    EXPECT_TRUE(driver.isTextVisible("二つ目の場面です。"));
    EXPECT_TRUE(driver.isTextVisible("アリス"));
    EXPECT_EQ(host->autoSaves(), 1);
    tapCentre();
    driver.advanceTime(1);
    EXPECT_TRUE(driver.isTextVisible("物語はここで終わり。"));
    tapCentre();
    EXPECT_TRUE(driver.isTextVisible("END"));
}

// One finger lands on the middle of a choice and the other in a corner. The choice must win: it is
// taken, and the windows are not hidden as two fingers would do elsewhere.
TEST_F(SampleStory, TwoFingersOnAChoiceAreOneTap)
{
    ASSERT_TRUE(startSample("start", [](ScriptLauncher* l) { l->setSkipMode(true); }));
    for (int i = 0; i < 60 && launcher()->getState() != ScriptLauncher::Choosing; ++i) driver.advanceFrames(1);
    launcher()->setSkipMode(false);
    engine::Node* back = driver.findByText("戻る")->parent();
    // The middle of the button in its own coordinates, turned into the stage position a finger
    // needs.
    engine::Vec2 at = back->convertToWorldSpace({back->contentSize().width / 2, back->contentSize().height / 2});
    driver.tap2(at, {10, 10});
    driver.advanceTime(0.6);
    EXPECT_EQ(launcher()->getSceneName(), "start");
    EXPECT_TRUE(launcher()->getSystemArea()->isVisible());
    // Back at the start: the first message was read before.
    driver.advanceTime(2);
    EXPECT_EQ(messageColor(launcher()), (engine::Color3B{0xa0, 0xa0, 0xff}));
}

} // namespace
} // namespace storytest
