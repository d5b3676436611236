// The battle in boss mode: the report names the boss and carries the damage dealt to it, a
// lost raid may ask friends, a ranking boss stands at its own place, the boss result follows
// the battle and the player comes back to the event page.
#include "BattleFixture.h"

#include "battle/BossDat.h"
#include "battle/BossHelpSelect.h"
#include "battle/BossResult.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Value.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"

#include <rapidjson/document.h>

#include <functional>

using namespace engine;

namespace {

const char* kWeakSlime = R"([9001, "スライム", 20, 10, 10, "en_slime_001", 4, 2, "", [], "none", 0, 0, 0])";
const char* kStrongGoblin = R"([9002, "ゴブリン", 99999, 99999, 99999, "en_goblin_001", 2, 1, "", [], "none", 0, 0, 0])";

class EventStandIn : public Node {
public:
    std::string kindName() const override { return "EventStandIn"; }
};

// A boss record as the lists make it: a raid entry of 24 elements or a ranking entry of 12.
RefPtr<BossDat> bossRecord(bool raid, int bossNumber, int helpState)
{
    const std::string json = raid ? R"([7, "raid_01", "raid_01_boss", )" + std::to_string(bossNumber) +
                                        R"(, 2000000000, 30, 900, 1000, 0, )" + std::to_string(helpState) +
                                        R"(, "隊長", 0, 0, "", 0, 0, "", 0, 0, "", 0, 0, "", 0])"
                                  : R"([8, "rank_01", "rank_01_boss", )" + std::to_string(bossNumber) +
                                        R"(, 2000000000, 40, 50000, 50000, 0, 0, false, 0])";
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    RefPtr<Array> entry(TKSutil::json2array(doc));
    RefPtr<BossDat> boss(BossDat::create(entry.get()));
    boss->damage = 12345; // left from an earlier battle
    return boss;
}

class BossBattleTest : public BattleTest {
protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        PageRegistry::registerPage(1900, [](Dictionary*) -> Node* { return makeAutoreleased<EventStandIn>(); });
        // Two friends to ask.
        rapidjson::Document friends;
        friends.Parse(R"([[[100, "友達A", 1, 60, [], 0, 100], [101, "友達B", 1, 60, [], 0, 101]], [], [], []])");
        GlobalConfig::sharedObject()->friends = TKSutil::json2array(friends);
        GlobalConfig::sharedObject()->tutorialFlg->setBool("eventranking_help", true);
    }

    BattleLayer* startBoss(BossDat* boss)
    {
        RefPtr<Dictionary> params(Dictionary::create());
        params->setInt("partyIdx", 0);
        params->setString("areaId", boss->areaId);
        params->set("bossDat", boss);
        Director::shared().replaceScene(BattleLayer::scene(params.get()));
        EXPECT_TRUE(waitForState(BattleLayer::kChoosing)) << driver.describeScreen();
        return battle();
    }
    bool loseTheParty()
    {
        for (int turn = 0; turn < 20 && !driver.isTextVisible("コンテニューしますか"); ++turn) {
            playUntil([&] { return driver.isTextVisible("コンテニューしますか") || (battle() && battle()->state() == BattleLayer::kChoosing); }, 60);
            if (driver.isTextVisible("コンテニューしますか")) break;
            if (!pickAndAnswer(false)) return false;
        }
        return playUntil([&] { return driver.isTextVisible("コンテニューしますか"); }, 60);
    }
    bool atEventPage() const
    {
        MainLayer* main = MainLayer::sharedObject();
        return main && main->getMenuContents() && main->getMenuContents()->kindName() == "EventStandIn";
    }
    static rapidjson::Document parsed(const std::string& json)
    {
        rapidjson::Document doc;
        doc.Parse(json.c_str());
        return doc;
    }
};

// A lost raid battle of the boss's finder asks whom to call before the loss is reported: the
// chosen friends go as "helpIds", nobody as "-1", a cancel sends none; once help was asked
// (the finder's state is not 0) the loss is reported at once. The report names the raid boss
// and carries this battle's boss damage only; the battle goes back to the event page.
TEST_F(BossBattleTest, LostRaidAsksFriendsForHelp)
{
    struct Case {
        int helpState;
        int rowsChosen;  // -1: no picker expected
        bool cancel;
        const char* helpIds; // nullptr: none in the report
    };
    const Case cases[] = {{0, 1, false, "100"}, {0, 0, false, "-1"}, {0, 1, true, nullptr}, {3, -1, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helpState * 10 + c.rowsChosen);
        ASSERT_TRUE(server->canned("battleStart", battleReply("[[" + std::string(kStrongGoblin) + "]]", R"(, "raidBoss": true)")));
        ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + normalQuestions(200) + "}", 5));
        ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": []})"));
        RefPtr<BossDat> boss = bossRecord(true, 9002, c.helpState);
        BattleLayer* layer = startBoss(boss.get());
        ASSERT_TRUE(layer);
        EXPECT_TRUE(layer->bossMode());
        EXPECT_EQ(layer->bossDamage(), 0) << "each battle counts from nothing";
        ASSERT_TRUE(loseTheParty()) << driver.describeScreen();
        ASSERT_TRUE(play("tap-text \"いいえ\""));
        if (c.rowsChosen >= 0) {
            ASSERT_TRUE(playUntil([&] { return testsupport::SceneTest::findKind(layer, "BossHelpSelect") != nullptr; }, 5));
            auto* select = static_cast<BossHelpSelect*>(testsupport::SceneTest::findKind(layer, "BossHelpSelect"));
            driver.advanceTime(0.5);
            for (int i = 0; i < c.rowsChosen; ++i) {
                Node* row = select->row(static_cast<size_t>(i));
                driver.tap(row->convertToWorldSpace({row->contentSize().width / 2, row->contentSize().height / 2}));
            }
            Node* button = c.cancel ? select->cancelButton() : select->helpButton();
            driver.tap(button->convertToWorldSpace({button->contentSize().width / 2, button->contentSize().height / 2}));
        }
        ASSERT_TRUE(playUntil([&] { return !layer->lastReport().empty(); }, 10)) << driver.describeScreen();
        auto report = parsed(layer->lastReport());
        ASSERT_TRUE(report.IsObject()) << layer->lastReport();
        EXPECT_EQ(report["status"].GetInt(), 1);
        EXPECT_EQ(report["eventBattleDataId"].GetInt(), 7);
        EXPECT_FALSE(report.HasMember("togetherBossId"));
        EXPECT_EQ(report["bossDamege"].GetInt(), 0);
        if (c.helpIds) {
            ASSERT_TRUE(report.HasMember("helpIds"));
            EXPECT_STREQ(report["helpIds"].GetString(), c.helpIds);
        } else {
            EXPECT_FALSE(report.HasMember("helpIds"));
        }
        EXPECT_TRUE(playUntil([&] { return atEventPage(); }, 30)) << driver.describeScreen();
        server->clearCanned();
    }
}

// A ranking boss battle: the boss stands at its own place, every blow on it counts as boss
// damage (and none on the others), no missions go with the report, the ranking shows after the
// battle and the player comes back to the event page.
TEST_F(BossBattleTest, RankingBossBattleCountsItsDamageAndShowsTheResult)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[[" + std::string(kWeakSlime) + "]]", R"(, "togetherBoss": true)")));
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": [], "resultRing": 0, "message": [],
        "bossResult": [[1, 100.0, 20, "隊長", [], true]], "bossResultType": "ranking"})"));
    RefPtr<BossDat> boss = bossRecord(false, 9001, 0);
    BattleLayer* layer = startBoss(boss.get());
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->enemies().size(), 1u);
    EXPECT_EQ(layer->enemies()[0]->position(), Vec2(780, 160));
    // The boss wears the five-bar plate.
    EXPECT_TRUE(driver.isFrameVisible("battle_hp_bossframe.png"));
    for (int bar = 0; bar < 5; ++bar) EXPECT_TRUE(driver.isFrameVisible("battle_hp_boss_" + std::to_string(bar) + ".png")) << bar;
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(playUntil([&] { return !layer->lastReport().empty(); }, 30)) << driver.describeScreen();
    auto report = parsed(layer->lastReport());
    ASSERT_TRUE(report.IsObject());
    EXPECT_EQ(report["status"].GetInt(), 9);
    EXPECT_EQ(report["togetherBossId"].GetInt(), 8);
    int dealt = 0;
    for (int d : layer->attackDameges()) dealt += d;
    EXPECT_GT(dealt, 0);
    EXPECT_EQ(report["bossDamege"].GetInt(), dealt);
    EXPECT_FALSE(report.HasMember("missionFlg"));
    EXPECT_FALSE(report.HasMember("helpIds"));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("100.00%"); }, 10)) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("隊長"));
    driver.advanceTime(0.6);
    driver.tap({10, 630});
    EXPECT_TRUE(playUntil([&] { return atEventPage(); }, 30)) << driver.describeScreen();
}

// A boss record whose battle the server did not mark as a boss battle is an ordinary battle:
// no boss keys, its damage not counted.
TEST_F(BossBattleTest, UnmarkedReplyMakesAnOrdinaryBattle)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[[" + std::string(kWeakSlime) + "]]")));
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": []})"));
    RefPtr<BossDat> boss = bossRecord(true, 9001, 0);
    BattleLayer* layer = startBoss(boss.get());
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->bossMode());
    EXPECT_NE(layer->enemies()[0]->position(), Vec2(780, 160));
    EXPECT_FALSE(driver.isFrameVisible("battle_hp_bossframe.png"));
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(playUntil([&] { return !layer->lastReport().empty(); }, 30));
    auto report = parsed(layer->lastReport());
    EXPECT_FALSE(report.HasMember("eventBattleDataId"));
    EXPECT_FALSE(report.HasMember("bossDamege"));
    EXPECT_EQ(layer->bossDamage(), 0);
}

} // namespace
