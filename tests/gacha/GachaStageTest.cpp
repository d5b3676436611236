#include "GachaFixture.h"

#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "gacha/GachaResult.h"
#include "gacha/PageGacha.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/Weapon.h"
#include "windows/DetailWindow.h"

#include <filesystem>

using namespace engine;

namespace {

std::string fileName(const Node* node)
{
    return node ? std::filesystem::path(node->displayedImageName()).filename().string() : "<none>";
}

const Node* findFrame(const Node* root, const std::string& name)
{
    if (fileName(root) == name) return root;
    for (const Node* child : root->children())
        if (const Node* found = findFrame(child, name)) return found;
    return nullptr;
}

class GachaStages : public GachaSceneTest {
protected:
    // The player of the server's own kit (characters 1-3, weapons 101-103, 20 keys) draws.
    void draw(const std::string& lottery, int tag)
    {
        startServer();
        ASSERT_NE(openGacha(), nullptr);
        ASSERT_TRUE(tapBannerButton(lottery, tag));
        ASSERT_TRUE(playUntil([] { return GDTAlert::isDisplayed(); }));
        driver.advanceTime(0.4);
        ASSERT_TRUE(driver.tapText("はい"));
        ASSERT_TRUE(untilState(GachaResult::kWaitLock)) << driver.describeScreen();
        driver.advanceTime(0.6);
    }
};

} // namespace

// Ten prizes of every kind, skipped to the prizes: two rows, the ring counts where their digits
// fit, the over-limit mark, the tutorials the prizes call for, and "one more" asks again.
TEST_F(GachaStages, TenDrawSummaryAndOneMore)
{
    draw("test_ten", PageGacha::kTenDrawTag);
    EXPECT_EQ(menuKeys(), 20 - 9);
    GachaResult* shown = result();
    ASSERT_NE(shown->skipButton(), nullptr);
    tapNode(shown->skipButton());
    EXPECT_EQ(shown->state(), GachaResult::kSinglePrizes);
    for (int i = 0; i < 10; ++i) {
        driver.advanceTime(0.3);
        driver.tap({480, 320});
    }
    ASSERT_TRUE(untilState(GachaResult::kSummary));
    driver.advanceTime(2);
    Node* summary = shown->summary();
    struct Cell {
        int n;
        Vec2 at;
    };
    for (const Cell& cell : {Cell{0, {120, 420}}, Cell{4, {840, 420}}, Cell{5, {120, 220}}, Cell{9, {840, 220}}}) {
        SCOPED_TRACE(cell.n);
        ASSERT_NE(summary->childByTag(cell.n), nullptr);
        EXPECT_EQ(summary->childByTag(cell.n)->position(), cell.at);
        EXPECT_FLOAT_EQ(summary->childByTag(cell.n)->scale(), 0.7f);
    }
    // Duplicates as 9, 10 and 100 rings: the digits move out as the number grows.
    struct Rings {
        int n;
        Vec2 at;
        size_t digits;
    };
    for (const Rings& r : {Rings{1, {209, 276}, 1}, Rings{2, {223, 281}, 2}, Rings{3, {238, 286}, 3}}) {
        SCOPED_TRACE(r.n);
        Node* number = summary->childByTag(r.n)->childByTag(600);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->position(), r.at);
        EXPECT_EQ(number->childCount(), r.digits);
        EXPECT_NE(findFrame(summary->childByTag(r.n), "gacha_overlimit.png"), nullptr);
    }
    EXPECT_NE(findFrame(summary->childByTag(0), "gacha_new.png"), nullptr);
    EXPECT_EQ(fileName(summary->childByTag(6)), "GDT_select_4.png");
    EXPECT_NE(findFrame(summary->childByTag(5), "training_num_5.png"), nullptr);

    // Over-limit first, then the skin and the accessory.
    for (const char* page : {"tutorial_overlimit_1.png", "tutorial_skinGet_1.png", "tutorial_accessoryGet_1.png"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(playUntil([&] { return driver.isFrameVisible(page); }, 5)) << driver.describeScreen();
        driver.advanceTime(0.5);
        ASSERT_TRUE(driver.tapText("閉じる"));
        driver.advanceTime(0.8);
    }
    EXPECT_TRUE(GlobalConfig::sharedObject()->tutorialFlg->has("overlimit"));
    driver.advanceTime(0.5);

    // A character or weapon cell shows the player's own copy in the detail window.
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        tapNode(summary->childByTag(n));
        auto* window = dynamic_cast<DetailWindow*>(findKind(shown, "DetailWindow"));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->raised);
        const Array* owned = records::firstArrayWithId(n == 0 ? GlobalConfig::sharedObject()->avators.get()
                                                               : GlobalConfig::sharedObject()->weapons.get(),
                                                       n == 0 ? window->getAvator()->id : window->getWeapon()->id);
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(records::intAt(owned, 1), n == 0 ? 5 : 101);
        window->end();
        driver.advanceFrames(2);
    }

    tapNode(shown->oneMoreButton());
    EXPECT_EQ(shown->state(), GachaResult::kClosing);
    ASSERT_TRUE(playUntil([&] { return result() == nullptr; }));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("キー9個を使用してガチャを回します、"); }, 3)) << driver.describeScreen();
}

// Every stage: skip only before the first lock, the next stage after an opened one, and the
// last, shut stage darkens the screen before the prize.
TEST_F(GachaStages, StagesOpenInTurnAndTheShutOneDarkens)
{
    draw("test_stages", PageGacha::kOneDrawTag);
    GachaResult* shown = result();
    EXPECT_EQ(shown->stageCount(), 4u);
    EXPECT_NE(findFrame(shown->presentation(), "gacha_serif_premium.png"), nullptr);
    // Flag 2: a large lock; the first stage has flag 1 too, the jumping figure.
    EXPECT_FLOAT_EQ(shown->lock()->scale(), 1.0f);
    EXPECT_NE(findKind(shown->presentation(), "SkeletonNode"), nullptr);
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(untilState(GachaResult::kWaitLock)) << driver.describeScreen();
        ASSERT_NE(shown->lock(), nullptr);
        EXPECT_EQ(shown->index(), stage);
        if (stage == 1) {
            EXPECT_FLOAT_EQ(shown->lock()->scale(), 1.5f);
        }
        tapNode(shown->lock());
        EXPECT_EQ(shown->skipButton(), nullptr);
        ASSERT_TRUE(playUntil([&] { return shown->state() != GachaResult::kOpening; }, 10));
    }
    // The fourth stage is shut: no doors open, the screen darkens, the prize follows.
    ASSERT_TRUE(untilState(GachaResult::kWaitLock));
    EXPECT_EQ(fileName(shown->leftDoor()), "gacha_jail_3.png");
    tapNode(shown->lock());
    ASSERT_TRUE(playUntil([&] { return SoundManager::sharedObject()->lastSE() == SoundManager::kGachaClosed; }, 10));
    driver.advanceTime(0.65);
    LayerColor* dark = nullptr;
    for (Node* child : shown->presentation()->children())
        if (auto* layer = dynamic_cast<LayerColor*>(child)) dark = layer;
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->opacity(), 196);
    ASSERT_TRUE(untilState(GachaResult::kSinglePrizes));
}

// One opened stage: the flash, the doors slide off, the opening sound, then the prize.
TEST_F(GachaStages, OneOpenedStageGoesToThePrize)
{
    draw("test_open", PageGacha::kOneDrawTag);
    GachaResult* shown = result();
    Node* door = shown->leftDoor();
    ASSERT_NE(door, nullptr);
    tapNode(shown->lock());
    ASSERT_TRUE(playUntil([&] { return SoundManager::sharedObject()->lastSE() == SoundManager::kGachaOpen; }, 10));
    EXPECT_NE(findFrame(shown->presentation(), "gacha_result_light.png"), nullptr);
    RefPtr<Node> held(door);
    ASSERT_TRUE(untilState(GachaResult::kSinglePrizes));
    EXPECT_FLOAT_EQ(held->position().x, 480 - 960);
    EXPECT_EQ(held->parent(), nullptr);
    EXPECT_NE(findFrame(shown->presentation(), "item_ring.png"), nullptr);
}
