/*
 * Checks the tutorial window the way callers reach it: through GlobalConfig's tutorial and talk,
 * which the set-up connects to the window, and through a quest reply whose closing leads on to a
 * tutorial. Small helpers read picture and counter back from the running scene and tap the arrows.
 * Opening and closing are animated, so time is advanced before touches or the close action are
 * expected. The seen flags live in a shared object and decide whether an unforced window opens.
 */
#include "main/TutorialWindow.h"

#include "MainSceneFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchDispatcher.h"
#include "main/WindowPresenters.h"
#include "state/GlobalConfig.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

// A running scene with the sample content's application files, and the tutorial window
// connected to the player state.
class TutorialWindowTest : public testsupport::SceneTest {
protected:
    void SetUp() override
    {
        static const std::filesystem::path client = std::filesystem::temp_directory_path() / "main-client";
        auto& files = FileUtils::shared();
        ASSERT_TRUE(files.setWritablePath(client.string()));
        files.setResourceRoot((mainSampleDir() / "app").string());
        SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
        config = GlobalConfig::sharedObject();
        // The config object outlives a test; flags left by an earlier one would keep windows from
        // opening here.
        config->tutorialFlg->clear();
        installWindowPresenters(*config);
        // Comes last, so the resource root, the picture frames and the presenters are in place
        // before the base class sets up.
        SceneTest::SetUp();
    }

    // Looks the window up afresh on each call among the scene's direct children, so the result
    // turns null once the window is removed.
    TutorialWindow* shown() const
    {
        for (Node* child : scene->children())
            if (auto* window = dynamic_cast<TutorialWindow*>(child)) return window;
        return nullptr;
    }
    std::string picture() const
    {
        Node* page = shown() ? shown()->window()->childByTag(TutorialWindow::kPageTag) : nullptr;
        return page ? std::filesystem::path(page->displayedImageName()).filename().string() : "";
    }
    // A missing label gives a text of its own, so it cannot be mistaken for a label that is empty.
    std::string counter() const
    {
        auto* label = shown() ? dynamic_cast<Label*>(shown()->window()->childByTag(TutorialWindow::kCounterTag)) : nullptr;
        return label ? label->string() : "<none>";
    }
    // Needs an open window, since the result of shown is used unchecked. A window without that
    // arrow fails the test.
    void tapArrow(int tag)
    {
        Node* arrow = shown()->window()->childByTag(tag);
        ASSERT_NE(arrow, nullptr);
        driver.tap(arrow->convertToWorldSpace({arrow->contentSize().width / 2, arrow->contentSize().height / 2}));
    }

    GlobalConfig* config = nullptr;
};

// The files cannot be worked out from the key: battleHelp has no page number, albumDetail uses the
// third album picture and staminaItem those of the event ranking. An unknown or empty key gives an
// empty list instead of an error.
TEST_F(TutorialWindowTest, KeyTable)
{
    using Files = std::vector<std::string>;
    EXPECT_EQ(TutorialWindow::pagesForKey("firstGacha"),
              (Files{"tutorial_firstGacha_1.png", "tutorial_firstGacha_2.png", "tutorial_firstGacha_3.png"}));
    EXPECT_EQ(TutorialWindow::pagesForKey("battleHelp"), Files{"tutorial_battleHelp.png"});
    EXPECT_EQ(TutorialWindow::pagesForKey("eventranking_help_matome"),
              (Files{"tutorial_eventraid_help_1.png", "tutorial_eventraid_help_2.png", "tutorial_eventraid_friendhelp.png"}));
    EXPECT_EQ(TutorialWindow::pagesForKey("albumDetail"), Files{"tutorial_album_3.png"});
    EXPECT_EQ(TutorialWindow::pagesForKey("staminaItem"),
              (Files{"tutorial_eventranking_stamina_1.png", "tutorial_eventranking_stamina_2.png"}));
    EXPECT_TRUE(TutorialWindow::pagesForKey("nothing").empty());
    EXPECT_TRUE(TutorialWindow::pagesForKey("").empty());
}

// Once per key: paging with the arrows stops at both ends, and closing hands over.
TEST_F(TutorialWindowTest, ShowsOncePerKeyPagesAndClosesOnTap)
{
    int closed = 0;
    bool shownWhileClosing = false;
    // The last argument forces the window; false lets the seen flag decide. The action looks the
    // window up itself, to record whether it is still in the scene at that moment.
    config->tutorial("start", [&] {
        ++closed;
        shownWhileClosing = shown() != nullptr;
    }, false);
    ASSERT_NE(shown(), nullptr);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents()) << "touches wait until the window has grown";
    driver.advanceTime(0.3);
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_EQ(picture(), "tutorial_start_1.png");
    EXPECT_EQ(counter(), "1/2");

    tapArrow(TutorialWindow::kPreviousTag);  // already the first page
    EXPECT_EQ(shown()->pageIndex(), 0);
    tapArrow(TutorialWindow::kNextTag);
    EXPECT_EQ(picture(), "tutorial_start_2.png");
    EXPECT_EQ(counter(), "2/2");
    tapArrow(TutorialWindow::kNextTag);  // already the last page
    EXPECT_EQ(shown()->pageIndex(), 1);
    driver.tap({480, 320});  // the picture itself does nothing
    EXPECT_EQ(shown()->pageIndex(), 1);

    ASSERT_TRUE(driver.tapText("閉じる"));
    // The tap only starts the closing; the action comes at the end of it.
    EXPECT_EQ(closed, 0);
    driver.advanceTime(0.3);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(shownWhileClosing) << "the action runs before the window is removed";
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());

    config->tutorial("start", [&] { ++closed; }, false);
    EXPECT_EQ(shown(), nullptr) << "seen already";
    // A null action is accepted, and forcing shows the window although its key was seen.
    config->tutorial("start", nullptr, true);
    EXPECT_NE(shown(), nullptr) << "forced";
}

TEST_F(TutorialWindowTest, OnePageHasNoArrowsAndUnknownKeyNoWindow)
{
    config->tutorial("mission", false);
    driver.advanceTime(0.3);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(picture(), "tutorial_mission_1.png");
    EXPECT_EQ(shown()->window()->childByTag(TutorialWindow::kNextTag), nullptr);
    EXPECT_EQ(shown()->window()->childByTag(TutorialWindow::kPreviousTag), nullptr);
    EXPECT_EQ(counter(), "<none>");
    ASSERT_TRUE(driver.tapText("閉じる"));
    driver.advanceTime(0.3);

    int closed = 0;
    config->tutorial("noSuchTutorial", [&] { ++closed; }, false);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(closed, 1) << "a caller waiting for the close goes on";
    // The key is recorded even though no window was shown.
    EXPECT_TRUE(config->tutorialFlg->has("noSuchTutorial"));
}

// Another holder's block (a request under way) outlasts the window: closing it must not
// switch touches on under that holder.
TEST_F(TutorialWindowTest, ClosingLeavesOtherBlockersAlone)
{
    config->tutorial("mission", true);
    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapText("閉じる"));
    // Taken after the tap but before the closing has run, so the window is removed while this
    // block is held. Touches may come back only with the release below.
    TouchDispatcher::Block request = TouchDispatcher::shared().block();
    driver.advanceTime(0.3);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    request.release();
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
}

TEST_F(TutorialWindowTest, TalkShowsTheGivenPicturesAndRecordsTheKey)
{
    // Marked as seen beforehand: unlike an unforced tutorial, talk shows its pictures all the
    // same.
    config->tutorialFlg->setBool("talk_1", true);
    config->talk("talk_1", {"tutorial_ringGet_1.png", "tutorial_skillMax_1.png"});
    driver.advanceTime(0.3);
    EXPECT_EQ(picture(), "tutorial_ringGet_1.png");
    EXPECT_EQ(counter(), "1/2");
    EXPECT_TRUE(config->tutorialFlg->getBool("talk_1"));
}

// A battle's reply: the quest-clear message first, then what its closing leads to.
TEST_F(TutorialWindowTest, QuestResultChainsIntoTheTutorial)
{
    rapidjson::Document reply;
    reply.Parse(R"({"success": true, "questComplete": ["クエスト「初勝利」達成"]})");
    Node* battle = Node::create();
    scene->addChild(battle);
    // The action waits until the quest message is closed. It captures by reference, which holds
    // because it runs while this test is still advancing time.
    config->updateUserInfoQuestSelector(reply, battle, [&] { config->tutorial("firstBattle", false); });
    driver.advanceTime(0.3);
    EXPECT_EQ(shown(), nullptr);
    ASSERT_TRUE(driver.tapText("ＯＫ")) << driver.describeScreen();
    driver.advanceTime(0.5);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->key(), "firstBattle");
    EXPECT_EQ(counter(), "1/3");
}

} // namespace
