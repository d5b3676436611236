/*
 * Feeds the pages short, odd or damaged data and checks that they still show something sensible.
 * One table holds the cases: a reply to put in place of the server's, or none, and a function that
 * opens the page and checks it. The loop at the end gives each case a new player, sets the reply,
 * runs the function and clears up. Cases that need a damaged album write the file themselves
 * through AlbumFile.
 */
#include "tests/social/SocialFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "main/MainLayer.h"
#include "net/PointChange.h"
#include "records/GDTUtil.h"
#include "social/PageAlbum.h"
#include "social/PageBackground.h"
#include "social/PageFriend.h"
#include "social/PageMessage.h"
#include "social/PagePresent.h"
#include "state/GlobalConfig.h"
#include "tests/support/TempDir.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"

#include <fstream>

using namespace engine;

namespace {

class HostileRepliesTest : public SocialTest {
protected:
    // Replaces the downloaded album for one case; the original comes back afterwards.
    struct AlbumFile {
        // The old text is read before the file is opened, because opening with trunc empties it.
        // The stream is a temporary that closes at the end of its statement, so the new text is on
        // disk before a page is opened.
        explicit AlbumFile(const std::string& text) : path(GDTUtil::path(PageAlbum::kAlbumFile))
        {
            original = testsupport::readFile(path);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        }
        // Runs also when a failed ASSERT returns early from the case, so a damaged album can't
        // reach the next one.
        ~AlbumFile() { std::ofstream(path, std::ios::binary | std::ios::trunc) << original; }
        std::string path;
        std::string original;
    };
    static Node* page() { return MainLayer::sharedObject()->getMenuContents(); }
};

// Short or odd server data and files: each page shows what it can and goes on.
TEST_F(HostileRepliesTest, ShortArraysOddNamesAndDamagedFiles)
{
    struct Case {
        const char* name;
        const char* cannedMode;  // the reply that is replaced, "" for none
        const char* reply;
        int count;
        // Captures the fixture, so it can use the driver and the page helpers. A failed ASSERT
        // inside returns from this function only, and the loop still clears up after it.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"present arrays of two elements", "login", R"({"success": true, "userName": "たろう", "presents": [[7, "key"], [8, "ring"]]})", 1,
         [this] {
             auto* box = dynamic_cast<PagePresent*>(openPage(MainLayer::kPagePresent));
             ASSERT_NE(box, nullptr);
             ASSERT_EQ(box->presents().size(), 2u);
             // The two elements given are the id and the kind: [7, "key"] gives id 7 and the key
             // icon. The message is not in the array and reads as empty.
             EXPECT_EQ(box->presents()[0]->presentId, 7);
             EXPECT_EQ(box->presents()[1]->message, "");
             EXPECT_TRUE(driver.isFrameVisible("present_icon_key.png"));
             EXPECT_TRUE(driver.isFrameVisible("present_accept.png"));
         }},
        {"thread arrays of two elements", "login", R"({"success": true, "userName": "たろう", "thread": [[3, "短いスレッド"]]})", 2,
         [this] {
             auto* messages = dynamic_cast<PageMessage*>(openPage(MainLayer::kPageMessage));
             ASSERT_NE(messages, nullptr);
             EXPECT_TRUE(showsText("短いスレッド")) << driver.describeScreen();
             // The row's tag is the thread's first element, 3. With nothing after the title, the
             // row gets no badge.
             Node* row = messages->list()->childByTag(3);
             ASSERT_NE(row, nullptr);
             EXPECT_EQ(row->childByTag(PageMessage::kBadgeTag), nullptr);
         }},
        {"friends of two lists", "friendMaster", R"({"success": true, "friends": [[], []]})", 1,
         [this] {
             auto* friends = dynamic_cast<PageFriend*>(openPage(MainLayer::kPageFriend));
             ASSERT_NE(friends, nullptr);
             ASSERT_TRUE(settles([&] { return friends->isReady(); }));
             // The received requests are at index 2, but this reply ends at index 1. Opening that
             // list must give an empty one and no badge.
             ASSERT_TRUE(driver.tapFrame("friend_notifi_button.png"));
             driver.advanceTime(0.5);
             EXPECT_EQ(friends->listShown(), PageFriend::kReceived);
             EXPECT_TRUE(friends->members().empty());
             EXPECT_EQ(friends->childByTag(PageFriend::kBadgeTag), nullptr);
         }},
        {"a member with an empty character array", "friendMaster",
         R"({"success": true, "friends": [[[5, "からっぽ", 1, 120, [], 7, 5]], [], [], []]})", 1,
         [this] {
             auto* friends = dynamic_cast<PageFriend*>(openPage(MainLayer::kPageFriend));
             ASSERT_NE(friends, nullptr);
             EXPECT_TRUE(showsText("からっぽ")) << driver.describeScreen();
             EXPECT_TRUE(driver.isFrameVisible("friend_release.png"));
             EXPECT_TRUE(driver.isFrameVisible("friend_min.png"));
             // The character array is empty, so the row has no Medal, while its name, release
             // button and login unit are still drawn.
             EXPECT_EQ(findKind(friends->list(), "Medal"), nullptr);
         }},
        {"an album that does not parse", "", "", 0,
         [this] {
             // Stays alive to the end of the case, so the original album returns only after the
             // page has gone back to the title.
             AlbumFile damaged("[{\"name\": \"途中で");
             // Any value but 0 would do: the page must set it to 0 itself for the check below to
             // pass.
             GlobalConfig::sharedObject()->catalogVersion = 7;
             openPage(MainLayer::kPageAlbum);
             EXPECT_TRUE(showsText("更新されたデータがあります")) << driver.describeScreen();
             EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, 0u) << "the next start downloads again";
             ASSERT_TRUE(driver.tapText("ＯＫ"));
             EXPECT_TRUE(playUntil([&] { return driver.isTextVisible(kTitleText); }));
         }},
        {"a story set key \"../x\"", "", "", 0,
         [this] {
             AlbumFile odd(R"([{"image": "../x.png", "name": "あやしい", "eventDate": "", "eventList": [["外へ", "", "Bras_0002_story", "../x"], ["短い"]]}])");
             auto* album = dynamic_cast<PageAlbum*>(openPage(MainLayer::kPageAlbum));
             ASSERT_NE(album, nullptr);
             ASSERT_TRUE(showsText("あやしい")) << driver.describeScreen();
             // The window with this button is not always there. When it is, it is closed first so
             // that the next tap can reach the list.
             if (driver.isTextVisible("閉じる")) {
                 driver.tapText("閉じる");
                 driver.advanceTime(0.6);
             }
             tapNode(album->list()->childByTag(0));
             driver.advanceTime(0.5);
             ASSERT_EQ(album->albumPage(), 0);
             // Both events must end up locked: the one whose key is "../x" and the one with only a
             // single element.
             for (Node* row : album->list()->children()) EXPECT_EQ(row->tag(), PageAlbum::kLockedTag);
             tapNode(album->list()->children().front());
             driver.advanceTime(1);
             // The same page object is still in place after a tap on a locked row, so no story has
             // taken over.
             EXPECT_EQ(page(), album) << "nothing plays";
         }},
        {"a background key \"../../config\"", "backgroundList",
         R"({"success": true, "background": [[9, 0, "../../config", "こわい背景", "", "", 1, "../p.plist"]]})", 1,
         [this] {
             auto* backgrounds = dynamic_cast<PageBackground*>(openPage(MainLayer::kPageBackground));
             ASSERT_NE(backgrounds, nullptr);
             ASSERT_TRUE(settles([&] { return backgrounds->state() == 1; }));
             ASSERT_TRUE(showsText("こわい背景"));
             tapNode(backgrounds->list()->childByTag(1));
             driver.advanceFrames(1);
             // Both values are the ones the loop set before the case, so the tap stored neither
             // the key nor the particle path with "../" in it.
             EXPECT_EQ(GlobalConfig::sharedObject()->backgroundImage, "base_title");
             EXPECT_EQ(GlobalConfig::sharedObject()->backgroundParticle, "");
         }},
        {"a pointChange reply without \"point\"", "pointChange", R"({"success": true, "key": 99})", 1,
         [this] {
             GlobalConfig::sharedObject()->point = 300;
             openPage(MainLayer::kPageOption);
             ASSERT_TRUE(driver.tapFrame("option_point.png"));
             driver.advanceTime(0.5);
             ASSERT_TRUE(driver.tapFrame("option_point_plus.png"));
             ASSERT_TRUE(driver.tapFrame("option_point_change.png"));
             ASSERT_TRUE(showsText("交換"));
             ASSERT_TRUE(driver.tapText("交換"));
             EXPECT_TRUE(showsText("ポイントを交換致しました。")) << driver.describeScreen();
             auto* window = dynamic_cast<PointChange*>(findKind(Director::shared().runningScene(), "PointChange"));
             ASSERT_NE(window, nullptr);
             // Without "point" in the reply the window keeps the 300 set above. The amount chosen
             // with the plus button still goes back to 0, and the key count is taken from the
             // reply.
             EXPECT_EQ(window->pointsOwned(), 300);
             EXPECT_EQ(window->pointsToExchange(), 0);
             EXPECT_EQ(GlobalConfig::sharedObject()->key, 99);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Player me = newPlayer("たろう");
        // The config is one shared object that outlives a case, so the background is put back
        // before each one.
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->backgroundImage = "base_title";
        config->backgroundParticle.clear();
        // A login reply has to be in place before playAs(), which logs in. The others are set
        // after it, so they are left for the page that the case opens. An empty mode matches
        // neither branch.
        if (*c.cannedMode && std::string(c.cannedMode) == "login") {
            ASSERT_TRUE(server->canned(c.cannedMode, c.reply, c.count));
        }
        playAs(me);
        if (*c.cannedMode && std::string(c.cannedMode) != "login") {
            ASSERT_TRUE(server->canned(c.cannedMode, c.reply, c.count));
        }
        c.run();
        // A canned reply that was not used up, or an alert still open, would otherwise carry over
        // into the next case.
        server->clearCanned();
        GDTAlert::close();
    }
}

} // namespace
