#include "BattleFixture.h"
#include "BattleWindowFixture.h"

#include "battle/BattleStatus.h"
#include "engine/SpriteFrameCache.h"
#include "records/Avator.h"
#include "tests/support/SampleContent.h"

#include <cmath>

using namespace engine;

namespace {

RefPtr<Avator> boss(int hp, int maxHp)
{
    FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
    SpriteFrameCache::shared().addSpriteFramesWithFile("battle_images.plist");
    BattleStatus::install();
    RefPtr<Avator> fighter(Avator::create());
    fighter->side = Avator::kEnemySide;
    fighter->maxHp = maxHp;
    fighter->hp = hp;
    fighter->setupStatus(1);
    return fighter;
}

// Calls until the plate reports it has arrived; the number of calls, or −1 past the bound.
int callsToArrive(AvatorStatusPlate* plate, float percent)
{
    for (int calls = 1; calls <= 1000; ++calls)
        if (plate->updateHp(percent, false)) return calls;
    return -1;
}

} // namespace

// The five bars at the edges, and a plate whose target lies outside 0..100 (or is no number
// at all) still arrives.
TEST_F(BattleWindowTest, BossBarsAtTheEdgesAlwaysArrive)
{
    struct Case {
        float percent;
        float bars[5];
    };
    const Case cases[] = {
        {100, {100, 100, 100, 100, 100}},
        {50, {0, 0, 50, 100, 100}},
        {37, {0, 0, 0, 85, 100}},
        {0, {0, 0, 0, 0, 0}},
        {150, {100, 100, 100, 100, 100}},
        {-20, {0, 0, 0, 0, 0}},
        {NAN, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RefPtr<Avator> fighter = boss(100, 100);
        auto* plate = dynamic_cast<BossStatus*>(fighter->statusPlate());
        ASSERT_TRUE(plate);
        EXPECT_GT(callsToArrive(plate, c.percent), 0) << c.percent;
        for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(plate->barPercent(k), c.bars[k]) << c.percent << " bar " << k;
        EXPECT_TRUE(plate->updateSkill(40, false));
    }
    // A boss without hit points shows empty bars, and its plate comes to rest.
    RefPtr<Avator> empty = boss(0, 0);
    scene->addChild(empty.get());
    empty->hpChange(0);
    driver.advanceFrames(600);
    auto* plate = dynamic_cast<BossStatus*>(empty->statusPlate());
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(plate->barPercent(k), 0) << k;
    EXPECT_EQ(callsToArrive(plate, 0), 1);
}

// A battle whose reply names a together boss gives its enemy the five-bar plate, which follows
// the party's blows.
TEST_F(BattleTest, TogetherBossBattleShowsTheBossPlate)
{
    const char* bigBoss = R"([9201, "ボス", 1, 100000, 100000, "en_dragon_001", 4, 99, "", [], "none", 0, 0, 0])";
    ASSERT_TRUE(server->canned("battleStart", battleReply(std::string("[[") + bigBoss + "]]", R"(, "togetherBoss": true)")));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + normalQuestions(300) + "}", 5));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->enemies().size(), 1u);
    Avator* enemy = layer->enemies()[0].get();
    auto* plate = dynamic_cast<BossStatus*>(enemy->statusPlate());
    ASSERT_TRUE(plate);
    for (const char* frame : {"battle_status_boss.png", "battle_hp_bossframe.png", "battle_hp_boss_0.png", "battle_hp_boss_4.png"})
        EXPECT_TRUE(driver.isFrameVisible(frame)) << frame;
    EXPECT_FALSE(driver.isFrameVisible("battle_enemy_at.png"));
    layer->setBoutChance(0);
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
    ASSERT_LT(enemy->hp, 100000);
    ASSERT_TRUE(playUntil([&] { return plate->barPercent(0) < 100; }, 10));
    const float percent = static_cast<float>(enemy->hp) / 100000.0f * 100.0f;
    ASSERT_TRUE(playUntil([&] { return plate->barPercent(4) == BossStatus::barValue(4, percent) &&
                                       plate->barPercent(0) == BossStatus::barValue(0, percent); }, 30));
}
