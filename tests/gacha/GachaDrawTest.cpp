#include "GachaFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "gacha/GachaLineUp.h"
#include "gacha/GachaResult.h"
#include "gacha/PageGacha.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"

#include <filesystem>

using namespace engine;

namespace {

std::string fileName(const Node* node)
{
    return node ? std::filesystem::path(node->displayedImageName()).filename().string() : "<none>";
}

int countFrames(Node* root, const std::string& name)
{
    int found = fileName(root) == name ? 1 : 0;
    for (Node* child : root->children()) found += countFrames(child, name);
    return found;
}

} // namespace

// A newcomer's first draw, from the menu to the summary, and what it changes.
TEST_F(GachaSceneTest, DrawOnceFromTheMenuToTheSummary)
{
    startServer(newcomerKit(5));
    PageGacha* page = openGacha();
    ASSERT_NE(page, nullptr);
    // Without a character only home and the character tab are offered.
    EXPECT_EQ(page->weaponTab(), nullptr);
    EXPECT_EQ(page->limitedTab(), nullptr);
    EXPECT_EQ(page->category(), "avator");

    // The line-up first: the character the test lottery gives is still a silhouette.
    ASSERT_TRUE(tapBannerButton("test_new", PageGacha::kLineUpTag));
    driver.advanceTime(0.5);
    auto* lineUp = dynamic_cast<GachaLineUp*>(findKind(Director::shared().runningScene(), "GachaLineUp"));
    ASSERT_NE(lineUp, nullptr);
    Node* medal = lineUp->list()->childByTag(4);
    ASSERT_NE(medal, nullptr);
    EXPECT_NE(medal->childByTag(GachaLineUp::kSecretTag), nullptr);
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    driver.advanceFrames(2);

    ASSERT_TRUE(tapBannerButton("test_new", PageGacha::kOneDrawTag));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("キー1個を使用してガチャを回します、"); })) << driver.describeScreen();
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapText("はい"));
    ASSERT_TRUE(untilState(GachaResult::kWaitLock)) << driver.describeScreen();
    EXPECT_EQ(menuKeys(), 4);
    EXPECT_FALSE(MainLayer::sharedObject()->menu()->isVisible());
    driver.advanceTime(0.6);

    // Tap the lock: the stage opens (one opened stage), then the prize with its three stars.
    ASSERT_NE(result()->lock(), nullptr);
    tapNode(result()->lock());
    EXPECT_EQ(result()->state(), GachaResult::kOpening);
    EXPECT_EQ(result()->skipButton(), nullptr);
    ASSERT_TRUE(untilState(GachaResult::kSinglePrizes)) << driver.describeScreen();
    driver.advanceTime(1);
    EXPECT_EQ(countFrames(result()->presentation(), "GDT_star.png"), 4); // Odry is a four-star character
    EXPECT_NE(findKind(result()->presentation(), "Avator"), nullptr);

    driver.tap({480, 320});
    ASSERT_TRUE(untilState(GachaResult::kSummary));
    driver.advanceTime(1.5);
    ASSERT_EQ(result()->summary()->childByTag(0) != nullptr, true);
    EXPECT_TRUE(driver.isFrameVisible("gacha_new.png"));
    EXPECT_TRUE(driver.isFrameVisible("gacha_result_avator.png"));

    // End: the page again, the menu back, the player owns the character and the line-up shows it.
    tapNode(result()->endButton());
    ASSERT_TRUE(playUntil([&] { return result() == nullptr; }));
    EXPECT_TRUE(MainLayer::sharedObject()->menu()->isVisible());
    ASSERT_EQ(GlobalConfig::sharedObject()->avators->count(), 1u);
    driver.advanceTime(1.1);
    ASSERT_TRUE(tapBannerButton("test_new", PageGacha::kLineUpTag));
    driver.advanceTime(0.5);
    lineUp = dynamic_cast<GachaLineUp*>(findKind(Director::shared().runningScene(), "GachaLineUp"));
    ASSERT_NE(lineUp, nullptr);
    ASSERT_NE(lineUp->list()->childByTag(4), nullptr);
    EXPECT_EQ(lineUp->list()->childByTag(4)->childByTag(GachaLineUp::kSecretTag), nullptr);
}
