/*
 * Plays the friend page on screen and compares what it draws with the friendMaster replies that
 * other players get. The page tests create their players first, play as one of them and wait for
 * isReady() before the first tap. Taps and searches go through the fixture's helpers, which wait
 * until things are idle, so the checks can follow directly. The conversion from seconds to a login
 * age is tested on its own, without a screen.
 */
#include "tests/social/SocialFixture.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/TouchArea.h"
#include "main/MainLayer.h"
#include "social/PageFriend.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

using namespace engine;

namespace {

class FriendPageTest : public SocialTest {
protected:
    PageFriend* page() { return open<PageFriend>(MainLayer::kPageFriend); }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test still runs
    // on to its next line. The screen description in the message shows what was there instead.
    void tapFrame(const std::string& name)
    {
        ASSERT_TRUE(driver.tapFrame(name)) << name << driver.describeScreen();
        waitIdle();
        driver.advanceTime(0.5);
    }
    // Asks the server as the given player, so it checks the stored state and not the page. In the
    // index k, 0 is the list of friends and 2 the requests received; element 0 of a member is the
    // friend code.
    std::vector<int64_t> listOf(const Player& player, int k)
    {
        std::vector<int64_t> codes;
        auto reply = api("friendMaster", player);
        for (const auto& member : reply["friends"][k].GetArray()) codes.push_back(member[0].GetInt64());
        return codes;
    }
    void search(const std::string& code)
    {
        tapFrame("friend_search_button.png");
        ASSERT_TRUE(showsText(PageFriend::kSearchTitle)) << driver.describeScreen();
        // An empty code leaves the input untouched but still presses the search button, which is
        // how the empty search is tested.
        if (!code.empty()) {
            ASSERT_TRUE(driver.tapText("タップして入力"));
            ASSERT_TRUE(driver.type(code));
        }
        ASSERT_TRUE(driver.tapText("検索"));
        waitIdle();
        driver.advanceTime(0.5);
    }
};

// Ages are cut down to whole units, and the limits belong to the larger one: 3599 s gives 59
// minutes, 3600 s gives 1 hour, 86399 s gives 23 hours and 86400 s gives 1 day. A negative age
// shows as 0 minutes.
TEST(FriendLoginAge, MinutesHoursDays)
{
    const struct {
        int seconds;
        int shown;
        const char* unit;
    } cases[] = {{59, 0, "friend_min.png"},   {3599, 59, "friend_min.png"},   {3600, 1, "friend_hour.png"},
                 {86399, 23, "friend_hour.png"}, {86400, 1, "friend_day.png"}, {2 * 86400, 2, "friend_day.png"},
                 {-5, 0, "friend_min.png"}};
    for (const auto& c : cases) {
        const auto [shown, unit] = PageFriend::loginAge(c.seconds);
        EXPECT_EQ(shown, c.shown) << c.seconds;
        EXPECT_EQ(unit, c.unit) << c.seconds;
    }
}

// A request arrives (badge 1), is accepted into both friend lists; a searched player gets a
// request; the friend is released.
TEST_F(FriendPageTest, AcceptSearchRequestAndRelease)
{
    const Player me = newPlayer("たろう"), him = newPlayer("じろう"), third = newPlayer("さぶろう");
    // Sent before playAs(me), so the request is already waiting when the page first loads and the
    // badge can be checked at once.
    ASSERT_TRUE(api("friendMaster", him, R"(, "status": "friendRequest", "memberId": )" + std::to_string(me.friendId))["success"].IsTrue());
    playAs(me);
    PageFriend* friends = page();
    ASSERT_NE(friends, nullptr);
    ASSERT_TRUE(settles([&] { return friends->isReady(); }));
    Node* badge = friends->childByTag(PageFriend::kBadgeTag);
    ASSERT_NE(badge, nullptr) << driver.describeScreen();
    EXPECT_EQ(digitsOf(badge, "point_"), "1");

    tapFrame("friend_notifi_button.png");
    EXPECT_TRUE(showsText("じろう")) << driver.describeScreen();
    tapFrame("friend_accept.png");
    ASSERT_TRUE(settles([&] { return friends->isReady(); }));
    // With no requests left the badge node itself is gone, rather than showing 0, so it is looked
    // up again instead of using the earlier pointer.
    EXPECT_EQ(friends->childByTag(PageFriend::kBadgeTag), nullptr);
    EXPECT_FALSE(driver.isTextVisible("じろう")) << "the received list is empty now";
    tapFrame("friend_list_button.png");
    EXPECT_TRUE(showsText("じろう"));
    Node* title = friends->childByTag(PageFriend::kTitleTag);
    ASSERT_NE(title, nullptr);
    // Two numbers in the title use the same digit frames; the bounds 0 to 700 and 700 upward tell
    // them apart, here 1 and 50.
    EXPECT_EQ(digitsOf(title, "point_", 0, 700), "1");
    EXPECT_EQ(digitsOf(title, "point_", 700), "50");
    EXPECT_EQ(listOf(him, 0), std::vector<int64_t>{me.friendId}) << "we are in his list too";

    search(std::to_string(third.friendId));
    EXPECT_TRUE(showsText("さぶろう")) << driver.describeScreen();
    EXPECT_EQ(friends->listShown(), PageFriend::kSearch);
    tapFrame("friend_request.png");
    ASSERT_TRUE(settles([&] { return friends->isReady(); }));
    EXPECT_EQ(listOf(third, 2), std::vector<int64_t>{me.friendId});

    tapFrame("friend_list_button.png");
    tapFrame("friend_release.png");
    // Waits for the empty list as well as for readiness, so the page itself has dropped the friend
    // before the other player's list is read.
    ASSERT_TRUE(settles([&] { return friends->isReady() && friends->members().empty(); }));
    EXPECT_TRUE(listOf(him, 0).empty());
    EXPECT_FALSE(driver.isTextVisible("じろう"));
}

TEST_F(FriendPageTest, CancelledSearchShowsTheLastResultAndAnEmptyOneSendsNothing)
{
    const Player me = newPlayer("たろう"), other = newPlayer("しろう");
    playAs(me);
    PageFriend* friends = page();
    ASSERT_NE(friends, nullptr);
    ASSERT_TRUE(settles([&] { return friends->isReady(); }));
    search(std::to_string(other.friendId));
    ASSERT_TRUE(showsText("しろう"));
    // Leaving the search list first takes the name off the screen, so its return after the cancel
    // must come from the kept result.
    tapFrame("friend_list_button.png");
    EXPECT_FALSE(driver.isTextVisible("しろう"));

    tapFrame("friend_search_button.png");
    ASSERT_TRUE(showsText(PageFriend::kSearchTitle));
    ASSERT_TRUE(driver.tapText("キャンセル"));
    EXPECT_TRUE(showsText("しろう")) << "the last search result";
    EXPECT_NE(driver.findByFrame("friend_title_friend.png"), nullptr);
    EXPECT_NE(driver.findByFrame("friend_request.png"), nullptr);

    tapFrame("friend_list_button.png");
    search("");
    // Unlike the cancel above, an empty search switches to the search list without bringing the
    // earlier result back.
    EXPECT_EQ(friends->listShown(), PageFriend::kSearch);
    EXPECT_TRUE(friends->isReady()) << "nothing was sent";
    EXPECT_FALSE(driver.isTextVisible("しろう")) << "the list stays as it was";
    // A code nobody has: an empty result and the server's message.
    search("999999999");
    EXPECT_TRUE(showsText("該当するユーザーが見つかりませんでした。")) << driver.describeScreen();
}

} // namespace
