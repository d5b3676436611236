// The boss lists, their result window and the help picker in the main scene against the
// reference server, with the boss times set relative to now.
#include "app/BattleStart.h"
#include "battle/BattleLayer.h"
#include "battle/BattlePages.h"
#include "battle/BossHelpSelect.h"
#include "battle/BossResult.h"
#include "battle/PageBossList.h"
#include "battle/PageTogetherBoss.h"
#include "battle/BossDat.h"
#include "records/QuizData.h"
#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "main/PageRegistry.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "widgets/GDTAlert.h"
#include "state/GlobalConfig.h"
#include "tests/main/AccountFixture.h"
#include "tests/support/FrameText.h"
#include "windows/MemberSelect.h"

#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

template <class T>
T* descendant(Node* node)
{
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (Node* child : node->children())
        if (T* found = descendant<T>(child)) return found;
    return nullptr;
}

// Visible sprites under `node` showing the frame.
int framesShown(Node* node, const std::string& frame)
{
    if (!node || !node->isVisible()) return 0;
    int count = 0;
    if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->displayFrame() && sprite->displayFrame()->name() == frame)
        ++count;
    for (Node* child : node->children()) count += framesShown(child, frame);
    return count;
}

float gaugeOf(Node* plate)
{
    auto* bar = descendant<ProgressTimer>(plate);
    return bar ? bar->percentage() : -1;
}

class BossListTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        for (auto& [number, maker] : battlePages()) PageRegistry::registerPage(number, maker);
        BattleStart::install();
        // The event page a boss battle returns to, where the events' pages are not installed.
        if (!PageRegistry::isRegistered(1900)) registerProbes({1900});
    }
    void TearDown() override
    {
        GlobalConfig::sharedObject()->clock = nullptr;
        AccountTest::TearDown();
    }

    // A player without the sample bosses, in the state `stateJson` (testBossState fields), on
    // the event page.
    void start(const std::string& stateJson = "")
    {
        player = newPlayer("隊長");
        ASSERT_TRUE(api("testBossState", player, R"(, "noSamples": true)" + stateJson)["success"].IsTrue());
        playAs(player);
        for (const char* seen : {"eventranking_friendhelp", "eventranking_help", "battleParty", "battleHelp", "firstBattle", "skillMax"})
            GlobalConfig::sharedObject()->tutorialFlg->setBool(seen, true);
        // Tutorials of the home page (a first recovery item) close first.
        for (int i = 0; i < 5 && showsText("閉じる", 0.5); ++i) driver.tapText("閉じる");
        // The lists lie over the event page, which leaves the menu as every page but home does.
        ASSERT_NE(openPage(MainLayer::kPageEvent), nullptr) << driver.describeScreen();
    }
    int64_t boss(const std::string& kind, const std::string& fields, const Player* who = nullptr)
    {
        auto reply = api("testBossState", who ? *who : player, ", \"" + kind + "\": {" + fields + "}");
        EXPECT_TRUE(reply["success"].IsTrue());
        return reply["bossId"].GetInt64();
    }
    // Laid over the event page as that page lays it; waits for its list.
    template <class Window>
    Window* open(Window* window)
    {
        closed = false;
        window->setOnClose([this] { closed = true; });
        MainLayer::sharedObject()->getMenuContents()->addChild(window, 10);
        EXPECT_TRUE(settles([&] { return window->ready(); }, 5)) << driver.describeScreen();
        driver.advanceTime(0.4);
        return window;
    }
    // The index of the listed boss with that record number.
    static size_t indexOf(const BossListWindow& list, int64_t bossId)
    {
        for (size_t i = 0; i < list.bosses().size(); ++i)
            if (list.bosses()[i]->bossRecordId == bossId) return i;
        return list.bosses().size();
    }
    Node* scene() const { return Director::shared().runningScene(); }
    // Drags the list until the row stands in the visible part of a centred window.
    void showRow(Node* row)
    {
        for (int i = 0; i < 10; ++i) {
            const float y = row->convertToWorldSpace({0, row->contentSize().height / 2}).y;
            if (y >= 180 && y <= 480) break;
            driver.drag({480, 320}, {480, y < 180 ? 440.0f : 200.0f}, 0.3);
            driver.advanceTime(0.6);
        }
        driver.advanceTime(0.3);
    }

    Player player;
    bool closed = false;
};

// The raid list: three stamina icons with a full stamina, each boss's count-down as
// hh c mm c ss, the gauge by its hit points, the reward mark on a defeated boss whose reward
// waits, the help request of a friend's boss, and a living boss leading to the member
// selection. Cancel closes it.
TEST_F(BossListTest, RaidListShowsStaminaCountDownsAndMarks)
{
    start(R"(, "lastUseStaminaAgo": 86400)");
    const int64_t living = boss("raid", R"("hp": 750, "endIn": 3661)");
    const int64_t won = boss("raid", R"("hp": 0, "rewardWaiting": true)");
    const Player other = newPlayer("先輩");
    const int64_t asked = boss("raid", R"("finder": ")" + other.userId + R"(", "hp": 100, "endIn": 100)", &player);

    PageBossList* list = open(PageBossList::create());
    ASSERT_EQ(list->bosses().size(), 3u);
    const size_t li = indexOf(*list, living), wi = indexOf(*list, won), ai = indexOf(*list, asked);
    ASSERT_LT(li, 3u);
    ASSERT_LT(wi, 3u);
    ASSERT_LT(ai, 3u);
    EXPECT_EQ(framesShown(list, "GDT_event_stamina.png"), 3);
    EXPECT_EQ(framesShown(list, "GDT_event_stamina_empty.png"), 0);
    EXPECT_EQ(testsupport::readFrames(*list->staminaTimer(), "point_"), "00c00c00");

    // The clock the device shows: exactly 3661 seconds before the living boss ends.
    const int64_t end = list->bosses()[li]->endTime;
    GlobalConfig::sharedObject()->clock = [end] { return end - 3661; };
    driver.advanceTime(1.1);
    Node* timer = list->plate(li)->childByTag(BossListWindow::kTimerTag);
    EXPECT_EQ(testsupport::readFrames(*timer, "boss_num_"), "01c01c01");
    GlobalConfig::sharedObject()->clock = [end] { return end + 50; };
    driver.advanceTime(1.1);
    EXPECT_EQ(testsupport::readFrames(*timer, "boss_num_"), "00c00c00");
    GlobalConfig::sharedObject()->clock = nullptr;

    EXPECT_FLOAT_EQ(gaugeOf(list->plate(li)), 25);
    EXPECT_FLOAT_EQ(gaugeOf(list->plate(wi)), 0);
    EXPECT_EQ(framesShown(list->plate(wi), "GDT_event_rewardtext.png"), 1);
    EXPECT_EQ(framesShown(list->plate(li), "GDT_event_rewardtext.png"), 0);
    EXPECT_TRUE(driver.isTextVisible("先輩さんからの救援依頼！"));

    tapNode(list->plate(li));
    ASSERT_TRUE(settles([&] { return descendant<MemberSelect>(list) != nullptr; })) << driver.describeScreen();
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
    descendant<MemberSelect>(list)->removeFromParent();

    tapNode(list->cancelButton());
    EXPECT_TRUE(settles([&] { return closed; })) << driver.describeScreen();
    EXPECT_EQ(descendant<PageBossList>(scene()), nullptr);
}

// The bottom buttons of every window laid over the event page answer a tap where they show,
// with the menu as the page leaves it: neither the menu nor the page takes the tap.
TEST_F(BossListTest, BottomButtonsAnswerWithTheMenuAsThePageLeavesIt)
{
    start(R"(, "lastUseStaminaAgo": 86400)");
    const int64_t living = boss("raid", R"("hp": 3000)");
    std::string helpAnswer;
    MemberSelect* select = nullptr;
    auto openHelp = [&] {
        helpAnswer = "unanswered";
        BossHelpSelect* help = BossHelpSelect::create([&](const std::string& text) { helpAnswer = text; });
        MainLayer::sharedObject()->getMenuContents()->addChild(help, 220);
        driver.advanceTime(0.5);
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* tap;  // the frame tapped
        std::function<bool()> answered;
    };
    const Case cases[] = {
        {"raid list, cancel", [&] { open(PageBossList::create()); }, "GDT_cancel.png", [&] { return closed; }},
        {"ranking list, cancel", [&] { open(PageTogetherBoss::create("rank_01")); }, "GDT_cancel.png", [&] { return closed; }},
        {"member selection from the raid list, OK",
         [&] {
             PageBossList* list = open(PageBossList::create());
             tapNode(list->plate(indexOf(*list, living)));
             ASSERT_TRUE(settles([&] { return (select = descendant<MemberSelect>(list)) != nullptr; })) << driver.describeScreen();
             driver.advanceTime(0.6);
         },
         "GDT_ok.png", [&] { return select->step() == 2 && select->memberCount() > 0; }},
        {"help picker, help", openHelp, "battle_help.png", [&] { return helpAnswer == "-1"; }},
        {"help picker, cancel", openHelp, "GDT_cancel.png", [&] { return helpAnswer.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(driver.tapFrame(c.tap)) << driver.describeScreen();
        EXPECT_TRUE(settles(c.answered, 5)) << driver.describeScreen();
        EXPECT_EQ(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageEvent);
        EXPECT_EQ(menu()->state(), MainMenu::kClosed);
        // Whatever is still open goes before the next window comes.
        if (select) select->removeFromParent();
        select = nullptr;
        for (Node* child : std::vector<Node*>(MainLayer::sharedObject()->getMenuContents()->children().begin(),
                                              MainLayer::sharedObject()->getMenuContents()->children().end()))
            if (dynamic_cast<BossListWindow*>(child) || dynamic_cast<BossHelpSelect*>(child)) child->removeFromParent();
        driver.advanceTime(0.5);
    }
}

// From the list into the battle: the member selection, then the boss battle itself; winning
// it leaves the boss weaker in the list, back on the event page.
TEST_F(BossListTest, WinningARaidBattleLeavesTheBossWeaker)
{
    start(R"(, "lastUseStaminaAgo": 86400)");
    const int64_t living = boss("raid", R"("hp": 3000)");
    PageBossList* list = open(PageBossList::create());
    tapNode(list->plate(indexOf(*list, living)));
    ASSERT_TRUE(settles([&] { return descendant<MemberSelect>(list) != nullptr; })) << driver.describeScreen();
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { MemberSelect* s = descendant<MemberSelect>(list); return s && s->memberCount() > 0; }, 5))
        << driver.describeScreen();
    driver.advanceTime(0.6);
    tapNode(descendant<MemberSelect>(list)->memberRow(0));
    BattleLayer* battle = nullptr;
    ASSERT_TRUE(settles([&] { return (battle = descendant<BattleLayer>(scene())) != nullptr; }, 10)) << driver.describeScreen();
    ASSERT_NE(dynamic_cast<BossDat*>(battle->getBossDat()), nullptr);
    ASSERT_TRUE(playUntil([&] { return battle->state() == BattleLayer::kChoosing; }, 30)) << driver.describeScreen();
    // No bout comes between the turns: this test is about the boss.
    battle->setBoutChance(0);
    // Right answers until the boss falls.
    for (int turn = 0; turn < 40 && !battle->enemies().empty(); ++turn) {
        playUntil([&] { return battle->enemies().empty() || battle->state() == BattleLayer::kChoosing; }, 60);
        if (!(battle->enemies().empty() || battle->state() == BattleLayer::kChoosing)) {
            ADD_FAILURE() << "turn " << turn << " state " << battle->state();
            break;
        }
        if (battle->enemies().empty()) break;
        Node* card = battle->cardLayer()->children().at(0);
        tapNode(card);
        ASSERT_TRUE(playUntil([&] { return battle->state() == BattleLayer::kAnswering; }, 10)) << driver.describeScreen();
        QuizData* quiz = battle->currentQuestion();
        ASSERT_TRUE(quiz && !quiz->answers.empty());
        // As a script taps: it waits for the answer buttons to take touches.
        std::string escaped;
        for (char ch : quiz->answers.at(0)) escaped += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
        const auto tapped = driver.runSource("tap-text \"" + escaped + "\"");
        ASSERT_TRUE(tapped.ok) << tapped.message;
    }
    ASSERT_TRUE(playUntil([&] { return !battle->lastReport().empty(); }, 60))
        << "state " << battle->state() << " enemies " << battle->enemies().size() << " hp "
        << (battle->enemies().empty() ? 0 : battle->enemies()[0]->hp) << " turns " << battle->turnCount() << " "
        << driver.describeScreen();
    EXPECT_NE(battle->lastReport().find("\"eventBattleDataId\": " + std::to_string(living)), std::string::npos)
        << battle->lastReport();
    // The result dialogs, then the event page.
    for (int i = 0; i < 10 && !(MainLayer::sharedObject() && MainLayer::sharedObject()->currentPageNumber() == 1900); ++i) {
        playUntil([&] { return GDTAlert::isDisplayed() || (MainLayer::sharedObject() && MainLayer::sharedObject()->currentPageNumber() == 1900); }, 20);
        if (GDTAlert::isDisplayed()) {
            driver.advanceTime(0.5);
            if (!driver.tapText("ＯＫ") && !driver.tapText("いいえ")) break;
        }
    }
    ASSERT_TRUE(settles([&] { return MainLayer::sharedObject() && MainLayer::sharedObject()->currentPageNumber() == 1900; }, 10))
        << driver.describeScreen();
    auto reply = api("listEventBoss", player);
    for (const auto& entry : reply["boss"].GetArray())
        if (entry[0].GetInt64() == living) {
            // At least the 300 hit points of the boss in the battle; the last blow may strike harder.
            EXPECT_LE(entry[6].GetInt(), 3000 - 300);
            EXPECT_GT(entry[6].GetInt(), 0);
        }
}

// A defeated raid with its reward waiting: the tap collects the result, the raid's score
// window shows the fighters, the list comes back without the reward mark, and the reward is in
// the presents once.
TEST_F(BossListTest, DefeatedRaidCollectsItsResultOnce)
{
    start();
    const int64_t won = boss("raid", R"("hp": 0, "rewardWaiting": true)");
    const size_t before = api("home", player, R"(, "token": "", "osType": "Android")")["presents"].Size();
    PageBossList* list = open(PageBossList::create());
    const size_t wi = indexOf(*list, won);
    ASSERT_LT(wi, list->bosses().size());
    tapNode(list->plate(wi));
    ASSERT_TRUE(settles([&] { return descendant<BossResult>(list) != nullptr && list->ready(); })) << driver.describeScreen();
    BossResult* result = descendant<BossResult>(list);
    driver.advanceTime(0.5);
    ASSERT_EQ(result->entries().size(), 1u);
    EXPECT_TRUE(driver.isTextVisible("隊長"));
    EXPECT_EQ(framesShown(result, "ranking_member_player.png"), 1);
    EXPECT_EQ(framesShown(list->plate(indexOf(*list, won)), "GDT_event_rewardtext.png"), 0);
    EXPECT_EQ(framesShown(list->plate(indexOf(*list, won)), "GDT_boss_clear.png"), 1);
    EXPECT_EQ(api("home", player, R"(, "token": "", "osType": "Android")")["presents"].Size(), before + 1);

    // A tap outside the result closes it; the list stays.
    driver.advanceTime(0.6);
    driver.tap({20, 620});
    EXPECT_TRUE(settles([&] { return descendant<BossResult>(list) == nullptr; })) << driver.describeScreen();
    EXPECT_FALSE(closed);
    tapNode(list->plate(indexOf(*list, won)));
    ASSERT_TRUE(settles([&] { return descendant<BossResult>(list) != nullptr && list->ready(); }));
    EXPECT_EQ(api("home", player, R"(, "token": "", "osType": "Android")")["presents"].Size(), before + 1);
}

// Without stamina: with two recovery items the question names them and "はい" refills the
// icons; without any, the plain notice.
TEST_F(BossListTest, NoStaminaAsksForTheRecoveryItem)
{
    start(R"(, "lastUseStaminaAgo": 0, "staminaItems": 2)");
    const int64_t living = boss("raid", R"("hp": 500)");
    PageBossList* list = open(PageBossList::create());
    EXPECT_EQ(framesShown(list, "GDT_event_stamina_empty.png"), 3);
    tapNode(list->plate(indexOf(*list, living)));
    ASSERT_TRUE(showsText("スタミナが足りません、\n回復薬を使用しますか？（あと2個）")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapText("はい"));
    EXPECT_TRUE(settles([&] { return framesShown(list, "GDT_event_stamina.png") == 3; }, 3)) << driver.describeScreen();
    EXPECT_EQ(descendant<MemberSelect>(list), nullptr);

    ASSERT_TRUE(api("testBossState", player, R"(, "lastUseStaminaAgo": 0, "staminaItems": 0)")["success"].IsTrue());
    GlobalConfig::sharedObject()->lastUseStamina = static_cast<uint32_t>(GlobalConfig::sharedObject()->now());
    GlobalConfig::sharedObject()->items->clear();
    tapNode(list->plate(indexOf(*list, living)));
    ASSERT_TRUE(showsText("スタミナが足りません")) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("（あと"));
    EXPECT_TRUE(driver.tapText("OK"));
}

// The ranking list: an ended boss the player fought collects its ranking (which closes the
// list when it closes), one he never fought says so, and an event id naming none of the story
// lines shows no character picture.
TEST_F(BossListTest, RankingBossResults)
{
    start();
    const int64_t fought = boss("ranking", R"("endIn": -5, "damage": 300)");
    const int64_t missed = boss("ranking", R"("endIn": -5)");
    PageTogetherBoss* list = open(PageTogetherBoss::create("rank_01"));
    for (const char* picture : {"window_pellunor.png", "window_odry.png", "window_tarquel.png", "window_vessik.png"})
        EXPECT_EQ(framesShown(list, picture), 0) << picture;
    EXPECT_EQ(PageTogetherBoss::characterPicture("Odry_cup"), "window_odry.png");
    EXPECT_EQ(PageTogetherBoss::characterPicture("x_Vess_Pell"), "window_pellunor.png");

    tapNode(list->plate(indexOf(*list, missed)));
    ASSERT_TRUE(showsText("バトルに参加していません\n次のボスが出現するまでお待ち下さい")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    ASSERT_TRUE(settles([&] { return list->ready() && !GDTAlert::isDisplayed(); }));

    tapNode(list->plate(indexOf(*list, fought)));
    ASSERT_TRUE(settles([&] { return descendant<BossResult>(list) != nullptr; })) << driver.describeScreen();
    driver.advanceTime(0.5);
    EXPECT_TRUE(driver.isTextVisible("100.00%")) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("隊長"));
    driver.advanceTime(0.6);
    driver.tap({20, 620});
    EXPECT_TRUE(settles([&] { return closed; })) << driver.describeScreen();
}

// Hostile list replies: entries of 12, 13, 20 and 24 elements, a slot outside the five, full
// hit points of 0, and a failure that only carries "error".
TEST_F(BossListTest, HostileListReplies)
{
    start();
    const std::string raid24 = R"([1, "raid_01", "raid_01_boss", 9004, 2000000000, 3, 0, 100, 9, 1, "a", 0, 1, "b", 0, 1, "c", 0, 1, "d", 0, 1, "e", 0])";
    const std::string list = R"({"success": true, "boss": [)" + raid24 +
                             R"(, [2, "../x", "a", 1, 2000000000, 1, 50, 0, 0, 0, "z", 0, 0],
                               [3, "raid_01", "a", 1, 2000000000, 1, 50, 100, 0, 0, "y", 0, 0, "w", 0, 0, "v", 0, 0],
                               [4, "rank_01", "b", 1, 2000000000, 1, 50, 100, 5, -1, false, 2],
                               "not a boss", [], null]})";
    ASSERT_TRUE(server->canned("listEventBoss", list));
    PageBossList* window = open(PageBossList::create());
    // The string stands as a record of defaults; the empty array and null as well.
    ASSERT_GE(window->bosses().size(), 5u);
    EXPECT_EQ(window->bosses()[0]->type, "raid");
    EXPECT_EQ(window->bosses()[1]->type, "raid");
    EXPECT_EQ(window->bosses()[3]->type, "ranking");
    EXPECT_EQ(framesShown(window->plate(0), "GDT_event_rewardtext.png"), 0) << "slot 9 has no reward";
    EXPECT_EQ(framesShown(window->plate(0), "GDT_boss_clear.png"), 1);
    EXPECT_FLOAT_EQ(gaugeOf(window->plate(1)), 0);
    EXPECT_FLOAT_EQ(gaugeOf(window->plate(2)), 50);
    tapNode(window->cancelButton());
    ASSERT_TRUE(settles([&] { return closed; }));

    ASSERT_TRUE(server->canned("listEventBoss", R"({"success": false, "error": "ボスの一覧は準備中です"})"));
    PageBossList* failing = PageBossList::create();
    MainLayer::sharedObject()->getMenuContents()->addChild(failing, 10);
    EXPECT_TRUE(showsText("ボスの一覧は準備中です")) << driver.describeScreen();
    EXPECT_FALSE(failing->ready());
}

// The help picker takes at most five friends; help with none answers "-1", cancel an empty text.
TEST_F(BossListTest, HelpPickerChoosesAtMostFive)
{
    start();
    GlobalConfig* config = GlobalConfig::sharedObject();
    rapidjson::Document friends;
    std::string json = "[[";
    for (int i = 0; i < 6; ++i)
        json += std::string(i ? "," : "") + "[" + std::to_string(100 + i) + R"(, "友達)" + std::to_string(i) + R"(", 1, 60, [], 0, )" +
                std::to_string(100 + i) + "]";
    json += "], [], [], []]";
    friends.Parse(json.c_str());
    config->friends = TKSutil::json2array(friends);

    struct Case {
        int taps;     // rows tapped in order (0..5), each once
        bool cancel;
        const char* answer;
    };
    const Case cases[] = {{6, false, "100,101,102,103,104"}, {0, false, "-1"}, {2, true, ""}};
    for (const Case& c : cases) {
        std::string answer = "unanswered";
        BossHelpSelect* select = BossHelpSelect::create([&](const std::string& text) { answer = text; });
        MainLayer::sharedObject()->getMenuContents()->addChild(select, 220);
        driver.advanceTime(0.5);
        ASSERT_EQ(select->friendCount(), 6u);
        for (int i = 0; i < c.taps; ++i) {
            showRow(select->row(static_cast<size_t>(i)));
            tapNode(select->row(static_cast<size_t>(i)));
        }
        EXPECT_EQ(select->chosenCount(), static_cast<size_t>(std::min(c.taps, 5)));
        EXPECT_EQ(testsupport::readFrames(*select->counter(), "boss_num_"), std::to_string(std::min(c.taps, 5)));
        tapNode(c.cancel ? select->cancelButton() : select->helpButton());
        EXPECT_TRUE(settles([&] { return answer != "unanswered"; })) << driver.describeScreen();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(descendant<BossHelpSelect>(scene()), nullptr);
    }
}

} // namespace
