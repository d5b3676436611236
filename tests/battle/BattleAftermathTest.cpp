// What follows a won battle against the server: the area's mission window, whichever way the
// battle was started, and the friend offer to the support member.
#include "BattleFixture.h"

#include "app/BattleStart.h"
#include "battle/StoryBlock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "records/GDTUtil.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <filesystem>

using namespace engine;

namespace {

constexpr const char* kOffer = "フレンド申請しますか？";

// The digit frames drawn inside the mission window, in order of their x.
std::string missionWindowDigits(Node* root)
{
    Node* window = testsupport::SceneTest::findKind(root, "MissionWindow");
    if (!window) return "";
    std::vector<std::pair<float, char>> digits;
    std::function<void(const Node&)> walk = [&](const Node& node) {
        for (const Node* child : node.children()) {
            const std::string image = std::filesystem::path(child->displayedImageName()).filename().string();
            if (image.rfind("training_num_", 0) == 0 && image.size() == 18 && child->isVisible())
                digits.emplace_back(child->convertToWorldSpace({0, 0}).x, image[13]);
            walk(*child);
        }
    };
    walk(*window);
    std::sort(digits.begin(), digits.end());
    std::string text;
    for (auto& d : digits) text += d.second;
    return text;
}

} // namespace

class BattleAftermathTest : public BattleTest {
protected:
    // One right answer wins the slime of Pellunor_0001 (difficulty 1, missions "allcorrect" and
    // "nodead"); then the report's dialogs are closed until the mission window shows.
    // `chosenBlock`, when given, replaces the area record as the quest map leaves its block.
    void winPellunor(int supportMemberId, Ref* chosenBlock = nullptr)
    {
        std::string failure;
        ASSERT_TRUE(BattleStart::start("Pellunor_0001", 0, supportMemberId, failure)) << failure;
        ASSERT_TRUE(playUntil([&] { return battle() && battle()->state() == BattleLayer::kChoosing; }, 30)) << driver.describeScreen();
        if (chosenBlock) GlobalConfig::sharedObject()->storyBlock = RefPtr<Ref>(chosenBlock);
        ASSERT_TRUE(chooseCard(0));
        ASSERT_TRUE(answer(true));
        ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed(); }, 60)) << driver.describeScreen();
        for (int i = 0; i < 100 && !driver.isFrameVisible("story_ok.png"); ++i) {
            GDTAlert* dialog = GDTAlert::openDialog();
            if (dialog && dialog->window()->scaleX() == 1 && driver.isTextVisible("ＯＫ")) {
                ASSERT_TRUE(play("tap-text \"ＯＫ\""));
            }
            driver.advanceTime(0.1);
        }
        ASSERT_TRUE(driver.isFrameVisible("story_ok.png")) << driver.describeScreen();
        // The marks of missions achieved now land one after the other.
        ASSERT_TRUE(playUntil([&] { return driver.isFrameVisible("story_complete.png"); }, 5)) << driver.describeScreen();
    }
};

// Started from the quest map, the battle carries the map's block: its missions are judged and
// marked, and the window shows the area's difficulty as it did before the battle.
TEST_F(BattleAftermathTest, TheQuestMapsBlockShowsItsMissionsAndDifficulty)
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("story_images.plist");
    bool ok = false;
    const std::string map = FileUtils::readFileAt(GDTUtil::path("story_Pellunor.dat"), &ok);
    ASSERT_TRUE(ok);
    rapidjson::Document doc;
    ASSERT_TRUE(TKSutil::parseJson(map, doc) && doc.IsObject() && doc.HasMember("Pellunor_0001"));
    RefPtr<Dictionary> area(TKSutil::json2dict(doc["Pellunor_0001"]));
    RefPtr<StoryBlock> block(StoryBlock::create(*area));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->missions().size(), 2u);

    RefPtr<Ref> chosen(block->clone());
    winPellunor(0, chosen.get());
    BattleLayer* layer = battle();
    ASSERT_TRUE(layer);
    EXPECT_NE(layer->lastReport().find("Pellunor_0001_allcorrect_mission"), std::string::npos) << layer->lastReport();
    EXPECT_NE(layer->lastReport().find("Pellunor_0001_nodead_mission"), std::string::npos) << layer->lastReport();
    EXPECT_EQ(missionWindowDigits(Director::shared().runningScene()), "1");
    EXPECT_TRUE(driver.isTextVisible("すべて正解してクリア"));
    EXPECT_TRUE(driver.isFrameVisible("story_mission_clear.png"));
    EXPECT_TRUE(driver.isFrameVisible("story_complete.png"));
}

// The first won battle with a sample support member offers the friend request, and "はい" sends
// it; a second one with the same member, the request standing, ends without offering again.
TEST_F(BattleAftermathTest, TheFriendOfferComesOncePerSupportMember)
{
    winPellunor(1002);
    EXPECT_EQ(missionWindowDigits(Director::shared().runningScene()), "1");
    ASSERT_TRUE(play("tap-frame \"story_ok.png\""));
    ASSERT_TRUE(play(std::string("wait-for-text 5 \"") + kOffer + "\"\ntap-text \"はい\""));
    ASSERT_TRUE(playUntil([&] { return atHome(); }, 30)) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("エラー"));

    winPellunor(1002);
    ASSERT_TRUE(play("tap-frame \"story_ok.png\""));
    bool offered = false;
    ASSERT_TRUE(playUntil([&] {
        offered = offered || driver.isTextVisible(kOffer);
        return offered || atHome();
    }, 30)) << driver.describeScreen();
    EXPECT_FALSE(offered) << "offered a second time";
}
