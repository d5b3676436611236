#include "PartyFixture.h"

#include "app/MemberSelectStart.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "main/MainLayer.h"
#include "party/PageFormation.h"
#include "records/Avator.h"
#include "records/Member.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "windows/MemberSelect.h"

using namespace engine;

namespace {

// Two support members: a friend seen 3599 seconds ago, a stranger seen a day ago.
std::string supportReply()
{
    // In each member entry the third value is 1 for a friend and 0 for a stranger, and the fourth
    // is the number of seconds since the member was last seen.
    return R"({"success": true, "member": [[501, "ともだち", 1, 3599, )" +
           character(9001, 12, 2, "助っ人一号", 4, 0, "[]", 40, 0, 0, 150, 2, "sd_tarquel_001") + R"(, 1200, 71],
        [502, "とおりすがり", 0, 86400, )" +
           character(9002, 30, 8, "助っ人二号", 5, 0, "[]", 50, 0, 0, 180, 5, "sd_bras_002") + R"(, 800, 72]]})";
}

class MemberSelectTest : public PartyPageTest {
protected:
    void SetUp() override
    {
        PartyPageTest::SetUp();
        battles.clear();
        // A stand-in battle scene records what the choice handed over.
        SceneRoutes::registerRoute(SceneRoutes::kBattle, [this](Dictionary* params) -> Scene* {
            // The defaults -1 and "" stand for missing parameters, so a hand-over without them
            // cannot pass for party 0 of an area.
            battles.emplace_back(params ? params->getInt("partyIdx", -1) : -1, params ? params->getString("areaId") : "");
            return Scene::create();
        });
    }
    void TearDown() override
    {
        // The route's function captures this fixture, so it is replaced by an empty one before the
        // fixture is torn down.
        SceneRoutes::registerRoute(SceneRoutes::kBattle, {});
        PartyPageTest::TearDown();
    }
    // The view needs a running main scene beneath it; the option page, a probe here, serves as
    // that. The result is null when no view has opened, so callers must check it.
    MemberSelect* openSelect()
    {
        registerProbes({MainLayer::kPageOption});
        MainLayer* layer = openMain(MainLayer::kPageOption);
        EXPECT_TRUE(playUntil([&] { return page() != nullptr && !layer->isChanging(); }));
        std::string failure;
        EXPECT_TRUE(MemberSelectStart::open("area_001", failure)) << failure;
        settle(0.5);
        return view();
    }
    // Searches the running scene on each call, so it returns null once the view is closed or the
    // scene has changed, where a kept pointer would dangle.
    MemberSelect* view() const
    {
        return dynamic_cast<MemberSelect*>(SceneTest::findKind(Director::shared().runningScene(), "MemberSelect"));
    }
    Node* detail() const { return SceneTest::findKind(Director::shared().runningScene(), "DetailWindow"); }
    void longPress(const Node& node)
    {
        const Vec2 at = centreOf(node);
        driver.drag(at, at, 0.7);
        settle(0.2);
    }

    // One entry per battle started: the party index and the area id.
    std::vector<std::pair<int, std::string>> battles;
};

TEST_F(MemberSelectTest, PartyStepSupportRowsAndTheBattle)
{
    // The reply is queued twice because this test presses OK on a filled party twice, and both
    // times the view asks for support members.
    ASSERT_TRUE(server->canned("extraMember", supportReply(), 2));
    MemberSelect* select = openSelect();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->step(), 1);
    EXPECT_EQ(select->chosenParty(), 0);

    // A long press on a filled slot shows that character and chooses nothing.
    longPress(*select->slotFrame(0));
    // A null window would crash the removal below, hence ASSERT.
    ASSERT_NE(detail(), nullptr);
    EXPECT_TRUE(driver.isTextVisible("ペルノール")) << driver.describeScreen();
    detail()->removeFromParent();
    EXPECT_EQ(select->step(), 1);

    // An empty party is refused.
    ASSERT_TRUE(driver.tapFrame("party_party2.png"));
    settle(0.2);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png"));
    settle(0.4);
    EXPECT_TRUE(driver.isTextVisible("パーティメンバーが設定されていません"));
    ASSERT_TRUE(driver.tapText("OK"));
    settle(0.3);
    EXPECT_EQ(select->step(), 1);

    ASSERT_TRUE(driver.tapFrame("party_party1.png"));
    settle(0.2);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png"));
    settle(0.5);
    ASSERT_EQ(select->step(), 2) << driver.describeScreen();
    ASSERT_EQ(select->memberCount(), 2u);
    EXPECT_TRUE(driver.isTextVisible("ともだち")) << driver.describeScreen();
    // 3599 seconds read as 59 minutes; 86400 as one day; the friend mark only on the friend.
    EXPECT_EQ(readFrames(*select->memberRow(0), "point_"), "59");
    EXPECT_EQ(readFrames(*select->memberRow(1), "point_"), "1");
    // Looks at the row's direct children, not at anything nested deeper.
    auto hasFrame = [](Node* row, const std::string& name) {
        for (Node* child : row->children())
            if (child->displayedImageName() == name) return true;
        return false;
    };
    EXPECT_TRUE(hasFrame(select->memberRow(0), "friend_min.png"));
    EXPECT_TRUE(hasFrame(select->memberRow(1), "friend_day.png"));
    EXPECT_TRUE(hasFrame(select->memberRow(0), "party_friendmark.png"));
    EXPECT_FALSE(hasFrame(select->memberRow(1), "party_friendmark.png"));

    longPress(*select->memberRow(1));
    ASSERT_NE(detail(), nullptr);
    driver.advanceTime(0.5);
    EXPECT_TRUE(driver.isTextVisible("助っ人二号")) << driver.describeScreen();
    detail()->removeFromParent();
    EXPECT_TRUE(battles.empty());

    // Back to the party step; the next OK asks the server again.
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    settle(0.8);
    EXPECT_EQ(select->step(), 1);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png"));
    settle(0.5);
    ASSERT_EQ(select->step(), 2);

    driver.tap(centreOf(*select->memberRow(1)));
    settle(0.2);
    ASSERT_EQ(battles.size(), 1u);
    // Index 0 is the party chosen with the first tab, and the area is the one given to
    // MemberSelectStart::open.
    EXPECT_EQ(battles[0], std::make_pair(0, std::string("area_001")));
    EXPECT_EQ(MemberSelectStart::lastOutcome(), "battle");
    Member* support = GlobalConfig::sharedObject()->getExtraMember();
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->name, "とおりすがり");
    EXPECT_EQ(GlobalConfig::sharedObject()->partyIdx, 0u);
}

TEST_F(MemberSelectTest, FormationButtonLeadsToTheFormationPageWithoutABattle)
{
    MemberSelect* select = openSelect();
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(driver.tapFrame("party_formation.png"));
    MainLayer* layer = MainLayer::sharedObject();
    ASSERT_TRUE(playUntil([&] { return dynamic_cast<PageFormation*>(layer->getMenuContents()) && !layer->isChanging(); }));
    settle();
    EXPECT_EQ(view(), nullptr);
    EXPECT_TRUE(battles.empty());
    EXPECT_EQ(MemberSelectStart::lastOutcome(), "formation");
}

TEST_F(MemberSelectTest, NobodyOfferedStartsWithoutSupport)
{
    ASSERT_TRUE(server->canned("extraMember", R"({"success": true, "member": []})"));
    GlobalConfig::sharedObject()->setExtraMember(Member::load(nullptr));
    ASSERT_NE(openSelect(), nullptr);
    // With an empty offer there is no second step: this single OK goes straight to the battle.
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png"));
    settle(0.5);
    EXPECT_EQ(MemberSelectStart::lastOutcome(), "battle");
    EXPECT_EQ(battles.size(), 1u);
    EXPECT_EQ(GlobalConfig::sharedObject()->getExtraMember(), nullptr);
    EXPECT_EQ(GlobalConfig::sharedObject()->partyIdx, 0u);
}

TEST_F(MemberSelectTest, WithoutABattleSceneTheChoiceIsKept)
{
    SceneRoutes::registerRoute(SceneRoutes::kBattle, {});
    ASSERT_TRUE(server->canned("extraMember", supportReply()));
    // Party index 2 is set beforehand so that the 0 at the end can be told apart from a value
    // nobody wrote.
    GlobalConfig::sharedObject()->partyIdx = 2;
    MemberSelect* select = openSelect();
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png"));
    settle(0.5);
    ASSERT_EQ(select->step(), 2);
    driver.tap(centreOf(*select->memberRow(0)));
    settle(0.2);
    EXPECT_EQ(MemberSelectStart::lastOutcome(), "no battle");
    EXPECT_EQ(view(), nullptr);
    ASSERT_NE(GlobalConfig::sharedObject()->getExtraMember(), nullptr);
    EXPECT_EQ(GlobalConfig::sharedObject()->getExtraMember()->name, "ともだち");
    EXPECT_EQ(GlobalConfig::sharedObject()->partyIdx, 0u);
}

// The event bonus: 1 + the character's + its weapon's; shown as ten times that, rounded down.
TEST_F(MemberSelectTest, EventBonusMarks)
{
    registerProbes({MainLayer::kPageOption});
    MainLayer* layer = openMain(MainLayer::kPageOption);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr && !layer->isChanging(); }));
    struct Case {
        const char* json;
        const char* shown;
    };
    // The first slot holds character 1 carrying weapon 101, as the kit equips them. So 1 + 0.5 +
    // 0.25 = 1.75 gives 17.5, shown as 17, and the weapon alone gives 1.3, shown as 13. A bonus
    // for character 3 does not concern this slot; without any bonus, with a text value or with
    // text that is not JSON, no mark appears.
    const Case cases[] = {
        {R"({"avator": {"1": 0.5}, "weapon": {"101": 0.25}})", "17"},
        {R"({"avator": {"1": 0.5}})", "15"},
        {R"({"weapon": {"101": 0.3}})", "13"},
        {R"({"avator": {"3": 2}})", ""},
        {R"({"avator": {"1": "lots"}})", ""},
        {"not json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        MemberSelect* select = MemberSelect::create({});
        // The bonus is set before the view joins the scene, and the view is removed after its case
        // so that views do not pile up.
        select->setupSpecialPoint(c.json);
        page()->addChild(select, 900);
        settle(0.4);
        EXPECT_EQ(readFrames(*select->slotFrame(0), "party_event_"), c.shown);
        select->removeFromParent();
    }
}

} // namespace
