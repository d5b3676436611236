/*
 * Drives the formation page through simulated taps and checks what it shows against what the
 * server stores. The helpers tap slots, choose a character from the AvatorSelect list and read the
 * slots back from their Medal children. Edits stay with the page until it is left, so the tests
 * about saving go to another page first and then ask the server with a home command or look for
 * the dialog. Party numbers are zero-based in code, while the tab frames tapped count from one.
 */
#include "PartyFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "main/MainLayer.h"
#include "main/PageHome.h"
#include "party/PageFormation.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"
#include "windows/AvatorSelect.h"
#include "windows/PartyPanel.h"

#include <filesystem>

using namespace engine;

namespace {

class FormationTest : public PartyPageTest {
protected:
    // The check is EXPECT because a function that returns a value cannot use ASSERT; callers
    // therefore test the pointer before using it.
    PageFormation* open()
    {
        auto* page = dynamic_cast<PageFormation*>(openPage(MainLayer::kPageFormation));
        EXPECT_NE(page, nullptr) << driver.describeScreen();
        return page;
    }
    Scene* running() const { return Director::shared().runningScene(); }
    void tapNode(const Node& node)
    {
        driver.tap(centreOf(node));
        settle(0.3);
    }
    // Needs the AvatorSelect list open, which a tap on a slot does; the medals there carry the
    // character's id as their tag. A failed ASSERT leaves only this helper, so the calling test
    // goes on.
    void pick(int id)
    {
        auto* list = dynamic_cast<AvatorSelect*>(SceneTest::findKind(running(), "AvatorSelect"));
        ASSERT_NE(list, nullptr) << driver.describeScreen();
        Node* medal = list->list()->childByTag(id);
        ASSERT_NE(medal, nullptr) << id;
        tapNode(*medal);
    }
    // The ids the four slot frames show, 0 for an empty one.
    std::vector<int> shownSlots(PageFormation* page) const
    {
        std::vector<int> ids;
        for (int i = 0; i < 4; ++i) {
            int shown = 0;
            for (Node* child : page->slotFrame(i)->children())
                if (child->kindName() == "Medal") shown = child->tag();
            ids.push_back(shown);
        }
        return ids;
    }
    PageHome* goHome()
    {
        EXPECT_TRUE(driver.tapFrame("GDT_select_home.png"));
        MainLayer* layer = MainLayer::sharedObject();
        // Waits for the home page to be the contents and for the change to end. If another page
        // stays, the cast below returns null for the caller to test.
        EXPECT_TRUE(playUntil([&] { return dynamic_cast<PageHome*>(layer->getMenuContents()) && !layer->isChanging(); }))
            << driver.describeScreen();
        settle();
        return dynamic_cast<PageHome*>(layer->getMenuContents());
    }
    rapidjson::Document home() { return command("home", R"("token": "", "osType": "Android")"); }
};

// The "sd_vessik" character leads party 2, which becomes the main party: leaving saves, and
// the home page shows its leader.
TEST_F(FormationTest, FormAPartyAndSeeItOnTheHomePage)
{
    PageFormation* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shownSlots(page), (std::vector<int>{avatorIds[0], avatorIds[1], avatorIds[2], avatorIds[3]}));
    ASSERT_TRUE(driver.tapFrame("party_party2.png"));
    settle(0.2);
    // The second tab is index 1; this party starts empty, unlike the first.
    EXPECT_EQ(page->currentParty(), 1);
    EXPECT_EQ(shownSlots(page), (std::vector<int>{0, 0, 0, 0}));
    tapNode(*page->slotFrame(0));
    pick(avatorIds[1]);
    EXPECT_EQ(shownSlots(page), (std::vector<int>{avatorIds[1], 0, 0, 0}));
    ASSERT_TRUE(driver.tapFrame("party_favo.png"));
    settle(0.2);
    EXPECT_FLOAT_EQ(page->mainMarker()->position().x, partypanel::mainMarkerX(1));

    PageHome* homePage = goHome();
    ASSERT_NE(homePage, nullptr);
    Node* figure = homePage->childByTag(PageHome::kCharacterTag);
    ASSERT_NE(figure, nullptr) << driver.describeScreen();
    EXPECT_EQ(std::filesystem::path(figure->displayedImageName()).filename().string(), "Home_Vessik.json");
    const auto stored = home();
    EXPECT_EQ(stored["mainParty"].GetInt(), 1);
    EXPECT_EQ(stored["party"][1][0].GetInt(), avatorIds[1]);
    EXPECT_EQ(stored["party"][0][1].GetInt(), avatorIds[1]); // still in party 1 as well
}

TEST_F(FormationTest, LeavingUnchangedSendsNothing)
{
    // The reply is queued for the next partyChange. Had leaving the page sent one, it would have
    // used the reply up and shown its error text; the direct command below finds it still queued.
    ASSERT_TRUE(server->canned("partyChange", R"({"success": false, "error": "送られてはいけない"})"));
    ASSERT_NE(open(), nullptr);
    ASSERT_NE(goHome(), nullptr);
    EXPECT_FALSE(driver.isTextVisible("送られてはいけない"));
    // The canned reply is still waiting: nobody asked for a party change.
    const auto reply = command("partyChange", R"("memberIds": [0,0,0,0,0,0,0,0,0,0,0,0], "mainParty": 0)");
    ASSERT_TRUE(reply.IsObject());
    EXPECT_STREQ(reply["error"].GetString(), "送られてはいけない");
}

TEST_F(FormationTest, SlotRules)
{
    PageFormation* page = open();
    ASSERT_NE(page, nullptr);
    // A member chosen again moves within the party.
    tapNode(*page->slotFrame(3));
    // Slot 0 held this character, so {a, b, c, d} becomes {0, b, c, a}: the fourth member is
    // replaced and the first slot is emptied, not swapped.
    pick(avatorIds[0]);
    EXPECT_EQ(shownSlots(page), (std::vector<int>{0, avatorIds[1], avatorIds[2], avatorIds[0]}));
    EXPECT_TRUE(page->changed());
    // The same character again in its own slot changes nothing more.
    tapNode(*page->slotFrame(3));
    pick(avatorIds[0]);
    EXPECT_EQ(shownSlots(page), (std::vector<int>{0, avatorIds[1], avatorIds[2], avatorIds[0]}));

    // A long press on a filled slot shows the character; on an empty one nothing.
    const Vec2 slot = centreOf(*page->slotFrame(1));
    // A drag that ends where it starts, held for 0.7 seconds, acts as a long press.
    driver.drag(slot, slot, 0.7);
    settle(0.2);
    EXPECT_NE(SceneTest::findKind(running(), "DetailWindow"), nullptr);
    EXPECT_EQ(SceneTest::findKind(running(), "AvatorSelect"), nullptr);
    SceneTest::findKind(running(), "DetailWindow")->removeFromParent();

    // Clearing every slot, the leader's too, is allowed and saved.
    for (int i = 0; i < 4; ++i) tapNode(*page->clearButton(i));
    EXPECT_EQ(shownSlots(page), (std::vector<int>{0, 0, 0, 0}));
    ASSERT_NE(goHome(), nullptr);
    const auto stored = home();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stored["party"][0][i].GetInt(), 0);
}

// With three characters the automatic party fills three slots, strongest first, and empties
// the fourth.
TEST_F(FormationTest, AutomaticFormationWithThreeCharacters)
{
    rapidjson::Document three;
    // The second and third characters tie, so the one with the larger id leads. The result is {c,
    // b, a, 0}, with the weak first character behind them and nobody left for slot four.
    three.Parse(("{\"avators\": [" + character(avatorIds[0], 1, 1, "弱い", 3, 0, "[]", 40) + "," +
                 character(avatorIds[1], 1, 2, "同じ一", 3, 0, "[]", 40) + "," + character(avatorIds[2], 1, 4, "同じ二", 3, 0, "[]", 40) +
                 "]}").c_str());
    // Equal scores: the larger id first.
    GlobalConfig::sharedObject()->updateUserInfo(three);
    PageFormation* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(driver.tapFrame("party_omakase.png"));
    settle(0.4);
    EXPECT_TRUE(driver.isTextVisible("おすすめ編成に変更致しました"));
    EXPECT_EQ(shownSlots(page), (std::vector<int>{avatorIds[2], avatorIds[1], avatorIds[0], 0}));
}

// Party states the server should never send read as empty slots and party 1.
TEST_F(FormationTest, HostilePartyReplies)
{
    struct Case {
        const char* what;
        const char* reply;
        std::vector<int> firstParty;
        int main;
    };
    const std::string a = std::to_string(avatorIds[0]);
    // Two parties come, yet the main party is index 2: the third must show four empty slots and
    // still carry the marker.
    const std::string two = R"({"success": true, "party": [[)" + a + R"(, 0, 0, 0], [0, 0, 0, 0]], "mainParty": 2})";
    // The first id is text and reads as 0, the same id as a number is kept, and the row's missing
    // fourth entry reads as 0, giving {0, a, 0, 0}.
    const std::string text = R"({"success": true, "party": [[")" + a + R"(", )" + a + R"(, 0], [0], [0, 0, 0, 0]], "mainParty": 0})";
    const std::string seven = R"({"success": true, "party": [[)" + a + R"(, 0, 0, 0], [0,0,0,0], [0,0,0,0]], "mainParty": 7})";
    // The reply fields point into the strings above, which must outlive this table.
    const Case cases[] = {
        {"two parties, the third shown empty", two.c_str(), {0, 0, 0, 0}, 2},
        {"text ids", text.c_str(), {0, avatorIds[0], 0, 0}, 0},
        {"main party 7", seven.c_str(), {avatorIds[0], 0, 0, 0}, 0},
    };
    // Another page than home, whose refresh would bring the server's own parties back.
    registerProbes({MainLayer::kPageOption});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFormation* page = open();
        ASSERT_NE(page, nullptr);
        // A page left unchanged sends nothing, so a slot is cleared first; leaving then sends
        // partyChange and receives the queued reply.
        tapNode(*page->clearButton(3));
        ASSERT_TRUE(server->canned("partyChange", c.reply));
        MainLayer* layer = MainLayer::sharedObject();
        layer->menuChange(MainLayer::kPageOption);
        // Here this->page() is the fixture's probe page, which the local variable page hides.
        ASSERT_TRUE(playUntil([&] { return this->page() != nullptr && !layer->isChanging(); })) << driver.describeScreen();
        layer->menuChange(MainLayer::kPageFormation);
        ASSERT_TRUE(playUntil([&] { return dynamic_cast<PageFormation*>(layer->getMenuContents()) && !layer->isChanging(); }));
        // The page is looked up again, since the pointer from open() belongs to the page that was
        // left.
        page = dynamic_cast<PageFormation*>(layer->getMenuContents());
        ASSERT_NE(page, nullptr);
        if (std::string(c.what).find("third") != std::string::npos) {
            ASSERT_TRUE(driver.tapFrame("party_party3.png"));
            settle(0.2);
        }
        EXPECT_EQ(shownSlots(page), c.firstParty);
        EXPECT_FLOAT_EQ(page->mainMarker()->position().x, partypanel::mainMarkerX(c.main));
    }
}

// A refused save is shown, not dropped.
TEST_F(FormationTest, RefusedSaveIsShown)
{
    PageFormation* page = open();
    ASSERT_NE(page, nullptr);
    tapNode(*page->clearButton(2));
    ASSERT_TRUE(server->canned("partyChange", R"({"success": false, "error": "編成を保存できません"})"));
    // The frame is tapped directly because goHome() would expect the home page to appear, while
    // here the error dialog is what counts.
    ASSERT_TRUE(driver.tapFrame("GDT_select_home.png"));
    settle(0.5);
    EXPECT_TRUE(driver.isTextVisible("編成を保存できません")) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("エラー"));
    EXPECT_TRUE(driver.isTextVisible("ＯＫ"));
}

} // namespace
