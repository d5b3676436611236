/*
 * Puts a PageHome on a bare scene, without the main layer or a test server, and checks which
 * window comes up first for a given player state. A test changes a few GlobalConfig fields from
 * the quiet baseline of SetUp; firstScreen() then makes the page, posts the refresh notification
 * and reduces the screen to a short word. Together the tests pin the order: name input, notice,
 * support message, tutorials. The particle test skips firstScreen() and inspects the built nodes.
 */
#include "main/PageHome.h"

#include "MainSceneFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "main/MainLayer.h"
#include "main/TutorialWindow.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

Array* parseArray(const char* json)
{
    rapidjson::Document doc;
    doc.Parse(json);
    return TKSutil::json2array(doc);
}

// The home page alone on a scene, told that the player state has arrived: what it shows
// first depends only on that state.
class HomeFirstScreenTest : public testsupport::SceneTest {
protected:
    void SetUp() override
    {
        static const std::filesystem::path client = std::filesystem::temp_directory_path() / "main-client";
        auto& files = FileUtils::shared();
        ASSERT_TRUE(files.setWritablePath(client.string()));
        ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
        files.setResourceRoot((mainSampleDir() / "app").string());
        config = GlobalConfig::sharedObject();
        config->backgroundParticle.clear();
        // With a name, no notice, no messages, no items and no tutorial flags the page has nothing
        // to show, so what appears comes from the fields a test sets.
        config->userName = "ミナ";
        config->showInfo = false;
        config->backgroundAvator = false;
        config->thread->clear();
        config->items->clear();
        config->tutorialFlg->clear();
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        GDTAlert::close();
        SceneTest::TearDown();
    }
    // What is on the screen 0.3 s after the refresh.
    std::string firstScreen()
    {
        scene->addChild(PageHome::create());
        // The page has to be in the scene before the post, or nothing would be there to observe
        // it.
        driver.advanceFrames(1);
        NotificationCenter::shared().post(MainLayer::kUpdateUserComplete);
        NotificationCenter::shared().post(MainLayer::kUpdateUserComplete);  // observed once only
        driver.advanceTime(0.3);
        Node* running = Director::shared().runningScene();
        // The order of these checks gives the answers their meaning: "support" also says that no
        // notice, tutorial or name input is up.
        if (findKind(running, "PageWebView")) return "notice";
        if (auto* tutorial = dynamic_cast<TutorialWindow*>(findKind(running, "TutorialWindow")))
            return "tutorial " + tutorial->key();
        if (driver.isTextVisible(PageHome::kNameTitle)) return "name";
        if (driver.isTextVisible("サポートより")) return "support";
        return GDTAlert::isDisplayed() ? "other dialog" : "nothing";
    }

    GlobalConfig* config = nullptr;
};

TEST_F(HomeFirstScreenTest, NewPlayerNamesBeforeTheNotice)
{
    config->userName.clear();
    config->showInfo = true;
    EXPECT_EQ(firstScreen(), "name");
    EXPECT_EQ(findKind(Director::shared().runningScene(), "PageWebView"), nullptr);
}

TEST_F(HomeFirstScreenTest, NoticeBeforeSupportMessage)
{
    config->showInfo = true;
    config->thread->add(parseArray(R"([1, "t", "d", 3])"));
    EXPECT_EQ(firstScreen(), "notice");
}

TEST_F(HomeFirstScreenTest, SupportMessageBeforeTutorials)
{
    // A 0 in fourth place is not waiting, a 1 is: the second row brings up the dialog, so the
    // search must go on past the first.
    config->thread->add(parseArray(R"([1, "t", "d", 0])"));
    config->thread->add(parseArray(R"([2, "t", "d", 1])"));
    config->tutorialFlg->setBool("eventraid", true);
    EXPECT_EQ(firstScreen(), "support");
    ASSERT_TRUE(driver.tapText("いいえ"));
    driver.advanceTime(0.3);
    EXPECT_FALSE(GDTAlert::isDisplayed());
}

TEST_F(HomeFirstScreenTest, EventTutorialsThenStaminaItem)
{
    config->tutorialFlg->setBool("eventranking", false);  // present counts, whatever its value
    EXPECT_EQ(firstScreen(), "tutorial albumManual");
}

TEST_F(HomeFirstScreenTest, StaminaItemTutorialAndNothingElse)
{
    // The seventh element is the number held: 2 opens the tutorial, while the same row with 0 in
    // NothingToShow does not.
    config->items->add(parseArray(R"([7, 0, "icon", "item_event_stamina", "", "", 2, ""])"));
    EXPECT_EQ(firstScreen(), "tutorial staminaItem");
}

TEST_F(HomeFirstScreenTest, NothingToShow)
{
    config->items->add(parseArray(R"([7, 0, "icon", "item_event_stamina", "", "", 0, ""])"));  // none left
    // A row too short for a fourth element does not count as a waiting message.
    config->thread->add(parseArray(R"([1, "t"])"));
    EXPECT_EQ(firstScreen(), "nothing");
}

// Particles come from the downloaded set only; a name that leaves it gives none.
TEST_F(HomeFirstScreenTest, BackgroundParticlesFromTheDownloadedSet)
{
    const std::filesystem::path set = std::filesystem::path(FileUtils::shared().libraryPath()) / "GDT";
    std::filesystem::create_directories(set);
    // The client folder outlives a run, so an earlier copy may already be there.
    std::filesystem::copy_file(mainSampleDir() / "app" / "SP_skill.plist", set / "home_sparkle.plist",
                               std::filesystem::copy_options::overwrite_existing);
    // The second name resolves to the same file as the first and is still refused, for its path;
    // the third exists among the app's resources but not in the set.
    for (const auto& [name, expected] : {std::pair{"home_sparkle.plist", true}, std::pair{"../GDT/home_sparkle.plist", false},
                                         std::pair{"SP_skill.plist", false}}) {
        config->backgroundParticle = name;
        PageHome* page = PageHome::create();
        Node* background = page->childByTag(PageHome::kBackgroundTag);
        ASSERT_NE(background, nullptr);
        Node* particles = background->childByTag(PageHome::kParticleTag);
        EXPECT_EQ(particles != nullptr, expected) << name;
        if (particles) {
            EXPECT_EQ(particles->kindName(), "ParticleSystem");
        }
    }
}

} // namespace
