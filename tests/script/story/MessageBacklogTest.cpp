// The message list that the mouse wheel opens over a story.
#include "tests/script/story/StoryFixture.h"

#include "script/MessageBacklog.h"

namespace storytest {
namespace {

std::string messages(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) text += "@@message{\"label\":\"P" + std::to_string(i % 3) + "\"}\n\tline " + std::to_string(i) + "\n";
    return text;
}

class Backlog : public StoryTest {
protected:
    // Plays `count` messages and stops on the last one.
    void playMessages(int count)
    {
        // At text speed 0 one tap is enough to move on to the next message, which the loop below
        // counts on: count - 1 taps reach the last message.
        ASSERT_TRUE(start({{"s1", messages(count)}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
        for (int i = 1; i < count; ++i) tapCentre();
        ASSERT_EQ(message(), "line " + std::to_string(count) + "\n");
    }
    MessageBacklog* backlog() { return launcher()->getBacklog(); }
};

TEST_F(Backlog, WheelUpShowsTheLastMessagesAndATapClosesIt)
{
    playMessages(3);
    EXPECT_FALSE(driver.isTextVisible("P1\nline 1"));
    driver.wheel(1);
    ASSERT_TRUE(backlog()->isOpen());
    EXPECT_TRUE(driver.isTextVisible("P1\nline 1"));
    EXPECT_TRUE(driver.isTextVisible("P2\nline 2"));
    // The tap closes the list and does not reach the script.
    tapCentre();
    EXPECT_FALSE(backlog()->isOpen());
    EXPECT_FALSE(host->completed());
    EXPECT_EQ(message(), "line 3\n");
    tapCentre();
    EXPECT_TRUE(host->completed());
}

TEST_F(Backlog, KeepsAHundredAndScrollsToOlderOnes)
{
    playMessages(120);
    EXPECT_EQ(backlog()->size(), MessageBacklog::kMaxEntries);
    driver.wheel(1);
    EXPECT_TRUE(driver.isTextVisible("line 120"));
    EXPECT_FALSE(driver.isTextVisible("line 21\n"));
    // More turns than there are entries, so the list ends up at its oldest one and has to stay
    // open there.
    for (int i = 0; i < 200; ++i) driver.wheel(1);
    EXPECT_TRUE(driver.isTextVisible("line 21"));
    EXPECT_FALSE(driver.isTextVisible("line 20"));
    EXPECT_FALSE(driver.isTextVisible("line 120"));
    // Down again to the newest, then once more past the end closes it.
    for (int i = 0; i < 200 && !driver.isTextVisible("line 120"); ++i) driver.wheel(-1);
    // Reaching the newest entry doesn't close the list; it takes a further turn down from there.
    EXPECT_TRUE(backlog()->isOpen());
    while (backlog()->isOpen() && driver.isTextVisible("line 120")) driver.wheel(-1);
    EXPECT_FALSE(backlog()->isOpen());
}

TEST_F(Backlog, AutoWaitsWhileItIsOpen)
{
    ASSERT_TRUE(start({{"s1", "\tone\n\n\ttwo\n"}}, [](ScriptLauncher* l) {
        l->setTextSpeed(0);
        l->setAutoMode(true);
    }));
    driver.wheel(1);
    ASSERT_TRUE(backlog()->isOpen());
    // Longer than the 2.1 seconds that are enough for auto to move on once the list is closed, so
    // an unchanged message shows that the open list holds auto back.
    driver.advanceTime(3);
    EXPECT_EQ(message(), "one\n");
    tapCentre();
    driver.advanceTime(2.1);
    EXPECT_EQ(message(), "two\n");
}

// The scene has a wait and no message, so the backlog is empty and neither wheel direction may
// open it.
TEST_F(Backlog, WheelWithNothingToShowStaysClosed)
{
    ASSERT_TRUE(start({{"s1", "@@wait\n"}}));
    driver.wheel(1);
    EXPECT_FALSE(backlog()->isOpen());
    driver.wheel(-1);
    EXPECT_FALSE(backlog()->isOpen());
}

} // namespace
} // namespace storytest
