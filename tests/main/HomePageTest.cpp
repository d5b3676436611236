/*
 * Plays the real PageHome inside the main scene against a test server, from the login refresh to
 * the windows that follow it. No probe page is registered here, so MainLayer builds its own home
 * page and home() hands it to the tests. The scene tests open the main scene, wait for a text that
 * proves the refresh was answered or refused, then tap and read the screen. The rules test at the
 * start calls PageHome's static functions directly and needs neither scene nor server.
 */
#include "main/PageHome.h"

#include "MainSceneFixture.h"
#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/spine/SkeletonNode.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "main/TutorialWindow.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

class HomePageTest : public MainSceneTest {
protected:
    void SetUp() override
    {
        MainSceneTest::SetUp();
        GlobalConfig* config = GlobalConfig::sharedObject();
        // The base SetUp leaves these four fields alone, and GlobalConfig lives on between tests
        // of one process, so they are set here. The empty name is what brings up the name input.
        config->userName.clear();
        config->backgroundImage = "base_title";
        config->backgroundParticle.clear();
        config->backgroundAvator = true;
    }
    PageHome* home() const
    {
        // Gives nullptr while there is no main layer, or while its contents are missing or another
        // kind of page.
        MainLayer* layer = MainLayer::sharedObject();
        return layer ? dynamic_cast<PageHome*>(layer->getMenuContents()) : nullptr;
    }
    // The new player's home page, refreshed, with the name input up.
    void openAsNewPlayer()
    {
        openMain(MainLayer::kFromTitle);
        ASSERT_TRUE(playUntil([&] { return driver.isTextVisible(PageHome::kNameTitle); })) << driver.describeScreen();
        driver.advanceTime(0.3);
    }
    void enterName(const std::string& name)
    {
        // The field is found by its hint, so the hint must be showing; after a refused name it is
        // there again. The helper returns void because the ASSERT macros need that, and a failure
        // ends the helper, not the calling test.
        ASSERT_TRUE(driver.tapText(PageHome::kNameHint)) << driver.describeScreen();
        ASSERT_TRUE(driver.type(name));
        ASSERT_TRUE(driver.tapText("完了"));
    }
    static std::string fileName(Node* node)
    {
        // Dropping the folder lets downloaded and built-in pictures compare alike; a missing node
        // gives a readable mismatch instead of a crash.
        return node ? std::filesystem::path(node->displayedImageName()).filename().string() : "<none>";
    }
};

TEST(HomePageRules, SkeletonNamesAndNames)
{
    // The key may stand anywhere in the image name, and an empty name falls back to Home_Bras. The
    // last entry holds two keys: Vessik wins although odry comes first in the text.
    const std::pair<const char*, const char*> skeletons[] = {
        {"sd_pellunor_001", "Home_Pellunor"}, {"sd_tarquel_001", "Home_Tarquel"}, {"sd_vessik_001", "Home_Vessik"},
        {"sd_odry_001", "Home_Odry"}, {"sd_bras_002", "Home_Bras"}, {"", "Home_Bras"}, {"x_sd_odry_sd_vessik", "Home_Vessik"}};
    for (const auto& [image, skeleton] : skeletons) EXPECT_EQ(PageHome::homeSkeletonName(image), skeleton) << image;

    // Two to eight characters pass, counted as characters and not bytes: eight full-width letters
    // take 24 bytes in UTF-8 and are accepted, a ninth is refused.
    const std::pair<const char*, bool> names[] = {{"あ", false},         {"あい", true},  {"ＡＢＣＤＥＦＧＨ", true},
                                                   {"ＡＢＣＤＥＦＧＨＩ", false}, {"", false}, {"abcdefgh", true}};
    for (const auto& [name, ok] : names) EXPECT_EQ(PageHome::isAcceptableName(name), ok) << name;

    rapidjson::Document doc;
    // Only the last row waits, with 2 in fourth place; the 0, the short row and the bare string
    // are passed over without ending the search.
    doc.Parse(R"([[1, "a", "b", 0], [2, "c"], "x", [3, "d", "e", 2]])");
    EXPECT_TRUE(PageHome::supportMessageWaits(*TKSutil::json2array(doc)));
    doc.Parse(R"([[1, "a", "b", 0], [2, "c"], []])");
    EXPECT_FALSE(PageHome::supportMessageWaits(*TKSutil::json2array(doc)));
}

// A new player: the leader of the starter party stands on the title background, the name
// input refuses one character and takes a good name, and the first tutorial follows.
TEST_F(HomePageTest, NewPlayerNamesThemselves)
{
    openAsNewPlayer();
    ASSERT_NE(home(), nullptr);
    EXPECT_EQ(fileName(home()->childByTag(PageHome::kBackgroundTag)), "base_title.png");
    Node* figure = home()->childByTag(PageHome::kCharacterTag);
    ASSERT_NE(figure, nullptr) << "the home character";
    EXPECT_EQ(fileName(figure), "Home_Pellunor.json");

    enterName("ア");
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible(PageHome::kNameLengthError); }, 5));
    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible(PageHome::kNameTitle); }, 5)) << "the input returns";
    EXPECT_TRUE(GlobalConfig::sharedObject()->userName.empty());
    driver.advanceTime(0.3);

    enterName("ヒカリ");
    ASSERT_TRUE(playUntil([&] { return findKind(Director::shared().runningScene(), "TutorialWindow") != nullptr; }))
        << driver.describeScreen();
    EXPECT_EQ(GlobalConfig::sharedObject()->userName, "ヒカリ");
    // The cast relies on the wait above, which has just found a node of this kind.
    auto* tutorial = static_cast<TutorialWindow*>(findKind(Director::shared().runningScene(), "TutorialWindow"));
    EXPECT_EQ(tutorial->key(), "start");
    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapText("閉じる"));
    driver.advanceTime(0.3);
    // The closed tutorial must have given the touches back.
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
}

// A downloaded background shows; one that exists nowhere falls back to the title picture; no
// character without the setting.
TEST_F(HomePageTest, BackgroundChoices)
{
    const std::pair<const char*, const char*> cases[] = {{"bg_home_night", "bg_home_night.png"}, {"bg_nowhere", "base_title.png"}};
    bool first = true;
    for (const auto& [stored, shown] : cases) {
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->backgroundImage = stored;
        config->backgroundAvator = false;
        // No name is entered in the first round, so the input appears again in the second and
        // serves both times as the sign that the refresh is done.
        openMain(first ? MainLayer::kFromTitle : MainLayer::kPageHome);
        first = false;
        ASSERT_TRUE(playUntil([&] { return driver.isTextVisible(PageHome::kNameTitle); })) << driver.describeScreen();
        EXPECT_EQ(fileName(home()->childByTag(PageHome::kBackgroundTag)), shown) << stored;
        EXPECT_EQ(home()->childByTag(PageHome::kCharacterTag), nullptr) << stored;
        // Closed here so that the next round waits for the new page's input, not this one.
        GDTAlert::close();
    }
}

// A refused refresh ends on the title with touches working, not on a frozen home page.
TEST_F(HomePageTest, FailedRefreshReturnsToTitle)
{
    bool titleShown = false;
    ErrorRestart::setTitleSceneMaker([&] {
        titleShown = true;
        return Scene::create();
    });
    // The fault is limited to the API path, so content downloads under /content/ are not touched.
    ASSERT_TRUE(server->fault("garbage", 1, "/gdt"));
    openMain(MainLayer::kFromTitle);
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("エラー"); })) << driver.describeScreen();
    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    // The title scene is made when the cross-fade starts, so titleShown alone would come too
    // early; touches are judged after the fade.
    ASSERT_TRUE(playUntil([&] { return titleShown && !Director::shared().isInTransition(); }, 5)) << titleShown << driver.describeScreen();
    driver.advanceFrames(2);
    EXPECT_EQ(TouchDispatcher::shared().blockerCount(), 0);
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
}

// A refused refresh says why: the server's text, or the network error where it sent none
// (an empty dialog would leave the player guessing).
TEST_F(HomePageTest, RefusedRefreshShowsWhy)
{
    ErrorRestart::setTitleSceneMaker([] { return Scene::create(); });
    // The third reply has the wrong types: "true" is a string, not a boolean, and 5 is no text, so
    // it is refused and gets the network error.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"success": false, "error": "ただいまメンテナンス中です"})", "ただいまメンテナンス中です"},
        {R"({"success": false})", "ネットワーク接続エラーが発生しました。"},
        {R"({"success": "true", "error": 5})", "ネットワーク接続エラーが発生しました。"},
    };
    for (const auto& [reply, shown] : cases) {
        SCOPED_TRACE(reply);
        ASSERT_TRUE(server->canned("login", reply));
        openMain(MainLayer::kFromTitle);
        ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("エラー"); })) << driver.describeScreen();
        EXPECT_TRUE(driver.isTextVisible(shown)) << driver.describeScreen();
        // Both the dialog and the canned reply must go before the next round, whose wait looks for
        // the same "エラー" title.
        GDTAlert::close();
        server->clearCanned();
    }
}

} // namespace
