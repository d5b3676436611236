/*
 * Drives the event, ranking, reward and quest pages against the test server. A test prepares the
 * state either with points booked in the server's database or with a canned reply that takes the
 * place of the server's own answer; both must be in place before the page or window that asks for
 * them opens. openEvents() then brings up the banners, openWindow() a window on top of them, and
 * the checks read tags, image names, digits and positions. Without a canned reply, the expected
 * ranks and rewards come from the sample content and change with it.
 */
#include "tests/social/SocialFixture.h"

#include "engine/Director.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "engine/NotificationCenter.h"
#include "server/core/EventCatalog.h"
#include "server/core/EventScores.h"
#include "social/PageEvent.h"
#include "social/PageQuest.h"
#include "social/PageRanking.h"
#include "social/PageRewardList.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// An explanation that is missing here would lie over the page and take the taps meant for a
// banner.
constexpr const char* kEventTutorials[] = {
    "eventraid", "eventranking", "eventraid_boss", "eventranking_boss", "eventraid_point",
    "eventranking_point", "eventraid_coin", "eventranking_coin"};

class EventPagesTest : public SocialTest {
protected:
    // Plays as a new player whose event tutorials were seen, so that nothing covers the banners.
    Player start(const std::string& name = "たろう")
    {
        const Player me = newPlayer(name);
        playAs(me);
        GlobalConfig* config = GlobalConfig::sharedObject();
        for (const char* key : kEventTutorials) config->tutorialFlg->setBool(key, true);
        return me;
    }
    // Books through the server's own scoring function and the sample's event catalog instead of
    // writing rows itself, so the ranking sees the points as it would see the server's own.
    void givePoints(const Player& player, const std::string& eventId, int64_t points, int64_t score = 0)
    {
        const int64_t row = accountRow(player);
        const server::EventCatalog catalog = server::EventCatalog::load(mainSampleDir() / "server" / "events.json");
        inDatabase([&](server::Session& db) { server::addEventScore(db, catalog, row, eventId, points, score, 1); });
    }
    // Waits for the reply first and then for the animations. The result can be null when the page
    // did not stay open, so callers check it or look only at the screen.
    PageEvent* openEvents()
    {
        auto* page = open<PageEvent>(MainLayer::kPageEvent);
        waitIdle();
        driver.advanceTime(0.5);
        return page;
    }
    // A banner's tag is the index of its event in events(), so the id is looked up there first. An
    // id that is not on the page gives null.
    static Node* banner(PageEvent* page, const std::string& id)
    {
        for (size_t n = 0; n < page->events().size(); ++n)
            if (page->events()[n]->eventId == id) return page->list()->childByTag(static_cast<int>(n));
        return nullptr;
    }
    // Takes null, so that a missing child fails the comparison with a readable "(none)" instead of
    // ending the test run.
    static std::string imageOf(Node* node) { return node ? node->displayedImageName() : std::string("(none)"); }
    // Windows are direct children of the page, so null here also tells that a window has closed.
    template <class Window>
    Window* window(PageEvent* page)
    {
        for (Node* child : page->children())
            if (auto* w = dynamic_cast<Window*>(child)) return w;
        return nullptr;
    }
    // Opens the ranking or reward window of a banner and lets it grow and fill.
    template <class Window>
    Window* openWindow(PageEvent* page, const std::string& id, int buttonTag)
    {
        Node* b = banner(page, id);
        if (!b) return nullptr;
        tapNode(b->childByTag(buttonTag));
        // The pair of waits is done twice. A request that starts only while the window grows is
        // answered during the second waitIdle(), and the last stretch lets the filled list come to
        // rest.
        waitIdle();
        driver.advanceTime(1.2);
        waitIdle();
        driver.advanceTime(1.2);
        return window<Window>(page);
    }
    // The rows of a window's list from top to bottom, by the text of their first label.
    static std::vector<std::string> rowTexts(ScrollNode* list)
    {
        // Sorts a copy, since the order of the children themselves must stay as it is. Positions
        // run upwards, so the greatest y is the top row.
        std::vector<Node*> rows(list->children().begin(), list->children().end());
        std::sort(rows.begin(), rows.end(), [](Node* a, Node* b) { return a->position().y > b->position().y; });
        std::vector<std::string> texts;
        for (Node* row : rows)
            for (Node* child : row->children())
                if (auto* label = dynamic_cast<Label*>(child)) {
                    // Only the first label of a row counts. A row without one adds nothing, so an
                    // index into the result matches the row only if all rows have a label.
                    texts.push_back(label->string());
                    break;
                }
        return texts;
    }
};

// What a new player finds on the event page of the sample content.
TEST_F(EventPagesTest, BannersOfTheRunningEvents)
{
    start();
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->events().size(), 4u) << driver.describeScreen();
    // Searches within the name instead of comparing it whole, so a folder in front of the file
    // name does no harm.
    for (const char* id : {"raid_01", "rank_01", "Vessik_fair", "Odry_cup"})
        EXPECT_EQ(imageOf(banner(page, id)).find("GDT_event_" + std::string(id) + ".png") != std::string::npos, true) << id;

    // No points yet: both layouts say the ranks are still being counted, each in its place.
    Node* raid = banner(page, "raid_01");
    Node* ranking = banner(page, "rank_01");
    ASSERT_NE(raid->childByTag(PageEvent::kRankTextTag), nullptr);
    ASSERT_NE(ranking->childByTag(PageEvent::kRankTextTag), nullptr);
    EXPECT_EQ(raid->childByTag(PageEvent::kRankTextTag)->position(), Vec2(500, 296));
    EXPECT_EQ(ranking->childByTag(PageEvent::kRankTextTag)->position(), Vec2(195, 267));
    EXPECT_TRUE(driver.isTextVisible("集計中"));
    EXPECT_EQ(digitsOf(raid, "boss_num_"), "3");

    // The 8-element event keeps its boss list; the closed one has none. The two ranking events
    // share the ranking value 0, so both carry badge 1.
    EXPECT_NE(banner(page, "Vessik_fair")->childByTag(PageEvent::kBossListTag), nullptr);
    EXPECT_EQ(banner(page, "Odry_cup")->childByTag(PageEvent::kBossListTag), nullptr);
    EXPECT_EQ(imageOf(ranking->childByTag(PageEvent::kBadgeTag)), "GDT_event_together_1.png");
    EXPECT_EQ(imageOf(banner(page, "Odry_cup")->childByTag(PageEvent::kBadgeTag)), "GDT_event_together_1.png");
    // The badge compares ranking events with each other; a raid takes no part in that.
    EXPECT_EQ(raid->childByTag(PageEvent::kBadgeTag), nullptr);

    // The talk: the button with its "new" mark; tapping shows the pictures and the mark goes.
    EXPECT_TRUE(driver.isFrameVisible("event_talk.png"));
    EXPECT_TRUE(driver.isFrameVisible("event_talk_new.png"));
    ASSERT_TRUE(driver.tapFrame("event_talk.png"));
    driver.advanceTime(0.6);
    EXPECT_FALSE(driver.isFrameVisible("event_talk_new.png"));
    // One tap marks the talk of both events as seen, each under "talk_" and its id, which is why
    // the "new" mark goes at once.
    EXPECT_TRUE(GlobalConfig::sharedObject()->tutorialFlg->has("talk_raid_01"));
    EXPECT_TRUE(GlobalConfig::sharedObject()->tutorialFlg->has("talk_rank_01"));
}

TEST_F(EventPagesTest, RanksAndPointsAfterPlaying)
{
    const Player me = start();
    givePoints(me, "raid_01", 700);
    givePoints(me, "rank_01", 1000, 1000);
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    Node* raid = banner(page, "raid_01");
    ASSERT_NE(raid, nullptr);
    // With points on record, the numbers take the place of the "still counting" text.
    EXPECT_EQ(raid->childByTag(PageEvent::kRankTextTag), nullptr);
    // 1800, 1200 and 950 are ahead of 700.
    EXPECT_EQ(digitsOf(raid, "training_num_", 0, 300), "700");
    // The points stand left of 300 and the rank right of it. The rank is one more than the number
    // of players ahead: 3 + 1 = 4.
    EXPECT_EQ(digitsOf(raid, "training_num_", 300, 600), "4");
    // The ranking event with the higher value leads; the closed one, at 0, is second.
    EXPECT_EQ(imageOf(banner(page, "rank_01")->childByTag(PageEvent::kBadgeTag)), "GDT_event_together_1.png");
    EXPECT_EQ(imageOf(banner(page, "Odry_cup")->childByTag(PageEvent::kBadgeTag)), "GDT_event_together_2.png");
}

TEST_F(EventPagesTest, AClosedBannerOpensRankingAndRewardsButNotTheMap)
{
    // Puts a probe in the place of the quest map. It records the page number and the parameters it
    // was opened with, so the real map is not needed.
    registerProbes({MainLayer::kPageQuestMap});
    start();
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    Node* closed = banner(page, "Odry_cup");
    ASSERT_NE(closed, nullptr);
    // Far from its buttons, on its title.
    const Vec2 world = closed->convertToWorldSpace({410, 200});
    // The point is given in the banner's own coordinates and has to be converted, because the
    // banner sits in a list that can be anywhere on the screen.
    driver.tap(world);
    waitIdle();
    driver.advanceTime(1);
    // A second is enough for a page change to show, so still being here means the tap was ignored.
    EXPECT_EQ(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageEvent);

    auto* ranking = openWindow<PageRanking>(page, "Odry_cup", PageEvent::kRankingTag);
    ASSERT_NE(ranking, nullptr);
    EXPECT_TRUE(showsText("ミナト")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapFrame("GDT_cancel.png"));
    driver.advanceTime(0.6);
    // The window leaves the page only after its closing animation, hence the wait before this.
    EXPECT_EQ(window<PageRanking>(page), nullptr);

    auto* rewards = openWindow<PageRewardList>(page, "Odry_cup", PageEvent::kRewardTag);
    ASSERT_NE(rewards, nullptr);
    EXPECT_TRUE(showsText("リング×800")) << driver.describeScreen();
    // Ranking rewards with rank 0: every one counts as reached, so nothing is the target.
    ASSERT_TRUE(driver.tapFrame("reward_ranking.png"));
    driver.advanceTime(1.5);
    EXPECT_EQ(rewards->tab(), PageRewardList::kRanking);
    EXPECT_TRUE(driver.isTextVisible("〜10位"));
    // -1 stands for "no target"; the list then stays at the top, as the next check shows.
    EXPECT_EQ(rewards->target(), -1);
    EXPECT_NEAR(rewards->list()->position().y, 0, 0.5);

    // The open banner goes to its quest map.
    ASSERT_TRUE(driver.tapFrame("GDT_cancel.png"));
    driver.advanceTime(0.6);
    // The same spot as on the closed banner, so the event's state alone makes the difference.
    driver.tap(banner(page, "raid_01")->convertToWorldSpace({410, 200}));
    // The base class is named because the local variable "page" hides its method of that name.
    ASSERT_TRUE(settles([this] { return MainSceneTest::page() != nullptr; }));
    ProbePage* map = MainSceneTest::page();
    EXPECT_EQ(map->number, MainLayer::kPageQuestMap);
    ASSERT_NE(map->params.get(), nullptr);
    // The map learns from this parameter which event it has to show.
    EXPECT_EQ(map->params->getString("target"), "raid_01");
}

TEST_F(EventPagesTest, RankingTabsMarkAndScrollToThePlayer)
{
    const Player me = start("じぶん");
    givePoints(me, "rank_01", 1000);
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    auto* ranking = openWindow<PageRanking>(page, "rank_01", PageEvent::kRankingTag);
    ASSERT_NE(ranking, nullptr);
    EXPECT_EQ(ranking->tab(), PageRanking::kTop);
    // Equal scores share a rank: 5200, 5200, 3100, 2400, then the player at 1000.
    const std::vector<std::string> top = rowTexts(ranking->list());
    ASSERT_GE(top.size(), 5u);
    EXPECT_EQ(top[4], "じぶん");
    std::vector<std::string> ranks;
    std::vector<Node*> rows(ranking->list()->children().begin(), ranking->list()->children().end());
    std::sort(rows.begin(), rows.end(), [](Node* a, Node* b) { return a->position().y > b->position().y; });
    for (size_t k = 0; k < 5; ++k) ranks.push_back(digitsOf(rows[k], "training_num_", 0, 200));
    // A rank is one more than the number of better players. Two at 5200 are both 1, 3100 has two
    // ahead and is 3, 2400 is 4 and 1000 is 5.
    EXPECT_EQ(ranks, (std::vector<std::string>{"1", "1", "3", "4", "5"}));
    EXPECT_EQ(imageOf(rows[4]), "ranking_member_playerframe.png");
    EXPECT_EQ(imageOf(rows[0]), "ranking_member.png");
    ASSERT_NE(rows[4]->childByTag(PageRanking::kOwnMarkTag), nullptr);
    // The frame and the mark belong to the player's own row alone; the leader's row must have
    // neither.
    EXPECT_EQ(rows[0]->childByTag(PageRanking::kOwnMarkTag), nullptr);
    EXPECT_NEAR(ranking->list()->position().y, 0, 0.5) << "the top list does not move";

    // The current tab again changes nothing.
    Node* first = ranking->list()->children().front();
    ASSERT_TRUE(driver.tapFrame("ranking_top.png"));
    driver.advanceTime(0.8);
    // front() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(ranking->list()->children().empty());
    // Compares the node itself: a reload would have built new rows, even with the same texts.
    EXPECT_EQ(ranking->list()->children().front(), first);

    // Around the player: his row, and the list moves to it.
    ASSERT_TRUE(driver.tapFrame("ranking_player.png"));
    driver.advanceTime(1.5);
    EXPECT_EQ(ranking->tab(), PageRanking::kAround);
    const std::vector<std::string> around = rowTexts(ranking->list());
    const auto mine = std::find(around.begin(), around.end(), "じぶん");
    // The position is worked out from this iterator, so the test cannot go on without a match.
    ASSERT_NE(mine, around.end()) << driver.describeScreen();
    const float k = static_cast<float>(mine - around.begin());
    // Rows are 95 high, and 190 is two of them, so the player's row comes to rest third from the
    // top. With k = 4 the list moves to 380 - 190 = 190, unless its upper bound stops it earlier.
    EXPECT_NEAR(ranking->list()->position().y, std::min(95 * k - 190, ranking->list()->upperBound().y), 0.5);

    ASSERT_TRUE(driver.tapFrame("ranking_friend.png"));
    driver.advanceTime(1.5);
    EXPECT_EQ(ranking->tab(), PageRanking::kFriends);
    const std::vector<std::string> friends = rowTexts(ranking->list());
    // The player is listed among his friends even though he has none yet.
    EXPECT_NE(std::find(friends.begin(), friends.end(), "じぶん"), friends.end());
    EXPECT_EQ(std::find(friends.begin(), friends.end(), "ミナト"), friends.end()) << "not his friend";
}

TEST_F(EventPagesTest, RewardsFromTheTopWithReachedMarksAndTheTarget)
{
    const Player me = start();
    // Lies between the first two rewards, so that one is reached, the next is the target and the
    // others are neither.
    givePoints(me, "raid_01", 150);
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    auto* rewards = openWindow<PageRewardList>(page, "raid_01", PageEvent::kRewardTag);
    ASSERT_NE(rewards, nullptr);
    // The sample's point rewards are 100, 200, 300 and 1000 points.
    EXPECT_EQ(rowTexts(rewards->list()),
              (std::vector<std::string>{"大蛇のコイン×10", "スタミナ回復薬×1", "鍵×5", "リング×500"}));
    Node* hundred = nullptr;
    Node* twoHundred = nullptr;
    for (Node* row : rewards->list()->children()) {
        // Finds the rows by the points drawn left of 340, so the checks do not depend on where a
        // row stands.
        const std::string digits = digitsOf(row, "training_num_", 0, 340);
        if (digits == "100") hundred = row;
        if (digits == "200") twoHundred = row;
    }
    ASSERT_NE(hundred, nullptr);
    ASSERT_NE(twoHundred, nullptr);
    EXPECT_NE(hundred->childByTag(PageRewardList::kCompleteTag), nullptr);
    EXPECT_EQ(twoHundred->childByTag(PageRewardList::kCompleteTag), nullptr);
    Node* target = twoHundred->childByTag(PageRewardList::kTargetTag);
    ASSERT_NE(target, nullptr);
    // The target shows what is still missing: 200 - 150 = 50.
    EXPECT_EQ(digitsOf(target, "training_num_"), "50");
    for (Node* row : rewards->list()->children()) {
        if (row != twoHundred) {
            // Only the next reward is a target, not every one that is out of reach.
            EXPECT_EQ(row->childByTag(PageRewardList::kTargetTag), nullptr);
        }
    }
    EXPECT_EQ(rewards->target(), twoHundred->tag());
    // Rows are 128 high, and the target is moved to the top. Index 1 gives 128, or the list's
    // upper bound where the rows below are too few to scroll that far.
    EXPECT_NEAR(rewards->list()->position().y, std::min(128.0f * static_cast<float>(twoHundred->tag()), rewards->list()->upperBound().y), 0.5);

    // Rank 6 (five players have more than 150) reaches the rewards down to rank 10 and 100;
    // the first one is the target.
    ASSERT_TRUE(driver.tapFrame("reward_ranking.png"));
    driver.advanceTime(1.5);
    EXPECT_EQ(rewards->tab(), PageRewardList::kRanking);
    EXPECT_EQ(rowTexts(rewards->list()), (std::vector<std::string>{"鍵×50", "鍵×20", "リング×3000"}));
    // Ranking rewards are labelled with the last rank that still gets them, here first place
    // alone.
    EXPECT_TRUE(driver.isTextVisible("〜1位"));
    EXPECT_EQ(rewards->target(), 0);
    EXPECT_NEAR(rewards->list()->position().y, 0, 0.5);
}

TEST_F(EventPagesTest, QuestsShowProgressAndTheFlipButtonSwitchesLists)
{
    start();
    auto* page = open<PageQuest>(MainLayer::kPageQuest);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settles([&] { return page->isReady(); }));
    EXPECT_EQ(page->mode(), PageQuest::kDaily);
    EXPECT_TRUE(showsText("今日バトルに3回勝利しよう")) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("武器を10本集めよう"));

    // The flip button carries the picture of the list on show. It is found under this name now and
    // as quest_normal.png after the switch.
    ASSERT_TRUE(driver.tapFrame("quest_dairy.png"));
    ASSERT_TRUE(settles([&] { return page->mode() == PageQuest::kNormal; }));
    driver.advanceTime(0.5);
    EXPECT_TRUE(driver.isTextVisible("武器を10本集めよう")) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("今日バトルに3回勝利しよう"));
    Node* row = page->list()->childByTag(0);
    ASSERT_NE(row, nullptr);
    bool text = false;
    for (Node* child : row->children())
        if (auto* label = dynamic_cast<Label*>(child)) text = text || label->string() == "3  /  10";
    EXPECT_TRUE(text) << driver.describeScreen();
    auto* bar = dynamic_cast<ProgressTimer*>(row->childByTag(PageQuest::kBarTag));
    ASSERT_NE(bar, nullptr);
    // The bar is in percent: 3 of 10 is 30.
    EXPECT_FLOAT_EQ(bar->percentage(), 30);

    // And back.
    ASSERT_TRUE(driver.tapFrame("quest_normal.png"));
    ASSERT_TRUE(settles([&] { return page->mode() == PageQuest::kDaily; }));
    driver.advanceTime(0.5);
    EXPECT_TRUE(driver.isTextVisible("今日バトルに3回勝利しよう"));
}

// Ranking badges: equal values share a number, the next one skips it; only number 1 pulses.
TEST_F(EventPagesTest, RankingBadgesShareNumbersOnEqualValues)
{
    start();
    // Element 11 is the value that the badges compare: 50, 50 and 10 give 1, 1 and 3. Element 10
    // tells whether an event is closed; the closed one is still counted.
    ASSERT_TRUE(server->canned("listEvent", R"({"success": true, "event": [
        ["rank_01", "s", "ranking", 1, 0, 10, 2, "", [], [], false, 50, 0, -1],
        ["Odry_cup", "s", "ranking", 1, 0, 10, 0, "", [], [], true, 50, 0, -1],
        ["Vessik_fair", "s", "ranking", 1, 0, 10, 9, "", [], [], false, 10, 0, -1]]})"));
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    Node* first = banner(page, "rank_01")->childByTag(PageEvent::kBadgeTag);
    Node* second = banner(page, "Odry_cup")->childByTag(PageEvent::kBadgeTag);
    Node* third = banner(page, "Vessik_fair")->childByTag(PageEvent::kBadgeTag);
    EXPECT_EQ(imageOf(first), "GDT_event_together_1.png");
    EXPECT_EQ(imageOf(second), "GDT_event_together_1.png");
    EXPECT_EQ(imageOf(third), "GDT_event_together_3.png");
    ASSERT_NE(third, nullptr);
    // The pulse is a running action on the badge, so counting the actions shows it without looking
    // at the size.
    EXPECT_GT(first->numberOfRunningActions(), 0u);
    EXPECT_EQ(third->numberOfRunningActions(), 0u);
    // This is element 6 of the reply, the player's own rank in the event, and has nothing to do
    // with the badge number 1.
    EXPECT_EQ(digitsOf(banner(page, "rank_01"), "training_num_", 0, 250), "2") << "its rank";
}

// The boss lists come from the page registry: the event page adds the raid's as its child and is
// busy until the list tells it to reload; it then shows the banners where the player left them.
// Without a ranking boss list registered, its button opens nothing.
TEST_F(EventPagesTest, BossListsOpenThroughTheRegistryAndTheListPositionStays)
{
    // The registry is shared, so an entry may be there already; the button has to meet an empty
    // place.
    PageRegistry::unregisterPage(PageEvent::kPageTogetherBoss);
    std::string openedFor;
    PageRegistry::registerPage(PageEvent::kPageBossList, [&](Dictionary* params) -> Node* {
        // Notes which event the list was asked for. The parameters may be null, which leaves the
        // text empty and fails the check further down.
        openedFor = params ? params->getString("eventId") : "";
        Node* window = Node::create();
        return window;
    });
    start();
    // A friend found a boss: the raid's boss button glows.
    const std::string glowing = R"({"success": true, "event": [["raid_01", "s", "raid", 1, 2, 10, 3, "", [], [], false, 0, 2, -1],
        ["rank_01", "s", "ranking", 1, 0, 10, 2, "", [], [], false, 7, 0, -1], ["Vessik_fair", "s", "raid", 1, 0, 0, 0, ""],
        ["Odry_cup", "s", "ranking", 1, 0, 0, 0, "", [], [], true, 0, 0, -1]]})";
    // Element 12 of the raid's entry is 2 here, and that lights its button; the ranking event has
    // 0 there and keeps the plain picture.
    ASSERT_TRUE(server->canned("listEvent", glowing));
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(imageOf(banner(page, "raid_01")->childByTag(PageEvent::kBossListTag)), "GDT_bosslist_glow.png");
    EXPECT_EQ(imageOf(banner(page, "rank_01")->childByTag(PageEvent::kBossListTag)), "GDT_bosslist.png");

    // Not registered: nothing opens and the page stays usable.
    tapNode(banner(page, "rank_01")->childByTag(PageEvent::kBossListTag));
    waitIdle();
    EXPECT_FALSE(page->isBusy());

    // Any place other than the top will do, so that a list put back to its start is noticed.
    page->list()->setPosition({0, 200});
    tapNode(banner(page, "raid_01")->childByTag(PageEvent::kBossListTag));
    waitIdle();
    EXPECT_EQ(openedFor, "raid_01");
    EXPECT_TRUE(page->isBusy());
    // The position is kept when the boss list opens, because the reload builds the banners again.
    EXPECT_FLOAT_EQ(page->savedListPosition(), 200);
    // Busy: a banner tap does nothing.
    tapNode(banner(page, "raid_01")->childByTag(PageEvent::kRankingTag));
    driver.advanceTime(0.5);
    EXPECT_EQ(window<PageRanking>(page), nullptr);

    // Plays the part of the boss list, which posts this when it is done. The reload is answered by
    // the server itself, no longer by the canned reply.
    NotificationCenter::shared().post(PageEvent::kReloadNotification);
    waitIdle();
    driver.advanceTime(0.5);
    EXPECT_FALSE(page->isBusy());
    ASSERT_EQ(page->events().size(), 4u);
    EXPECT_FLOAT_EQ(page->list()->position().y, 200);
    EXPECT_EQ(imageOf(banner(page, "raid_01")->childByTag(PageEvent::kBossListTag)), "GDT_bosslist.png")
        << "the server's own list has no new boss";
}

// Replies that break what the pages expect: each is shown as far as it goes, never a crash.
TEST_F(EventPagesTest, HostileReplies)
{
    // A complete entry to put beside a broken one: it has to survive its neighbour.
    const std::string raid = R"(["raid_01", "s", "raid", 1, 2, 10, 3, "", [], [], false, 0, 0, -1])";
    struct Case {
        const char* name;
        const char* mode;
        std::string reply;
        // Runs once the page had its chance to open. Each check fetches the current page itself,
        // since some replies lead away from the event page.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a failure with only its error", "listEvent", R"({"success": false, "error": "ただいま混み合っています"})",
         [this] {
             EXPECT_TRUE(showsText("ただいま混み合っています")) << driver.describeScreen();
             ASSERT_TRUE(driver.tapText("OK"));
             // Without a list there is nothing to show, so closing the alert leads back home.
             EXPECT_TRUE(settles([] { return MainLayer::sharedObject()->currentPageNumber() == MainLayer::kPageHome; }));
         }},
        {"a failure with message and error", "listEvent", R"({"success": false, "message": "イベントは終了しました", "error": "x"})",
         [this] { EXPECT_TRUE(showsText("イベントは終了しました")) << driver.describeScreen(); }},
        {"an id that is no plain name", "listEvent",
         R"({"success": true, "event": [["../x", "s", "raid", 1, 2, 10, 3, ""], )" + raid + "]}",
         [this] {
             auto* page = dynamic_cast<PageEvent*>(MainLayer::sharedObject()->getMenuContents());
             ASSERT_NE(page, nullptr);
             // An id with other characters is dropped before a banner is looked for. So the valid
             // event stays, and the missing picture does not count as outdated data.
             ASSERT_EQ(page->events().size(), 1u);
             EXPECT_EQ(page->events()[0]->eventId, "raid_01");
             EXPECT_FALSE(driver.isTextVisible("更新されたデータがあります"));
         }},
        {"a missing banner", "listEvent",
         R"({"success": true, "event": [["nobanner_01", "s", "raid", 1, 2, 10, 3, ""]]})",
         [this] {
             EXPECT_TRUE(showsText("更新されたデータがあります")) << driver.describeScreen();
             EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, 0) << "the next start downloads again";
         }},
        {"a banner without its quest map", "listEvent",
         R"({"success": true, "event": [["raid01", "s", "raid", 1, 2, 10, 3, ""], ["rank_01", "s", "ranking", 1, 0, 10, 2, ""]]})",
         [this] {
             EXPECT_TRUE(showsText("更新されたデータがあります")) << driver.describeScreen();
             EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, 0);
         }},
        {"talk that is no object, events of 9 to 13 elements", "listEvent",
         R"({"success": true, "talk": ["a"], "event": [["raid_01", "s", "raid", 1, 2, 10, 0, "", [[100]]], ["rank_01", "s", "ranking", 1, 0, 10, 2, "", [], [], false, 7]]})",
         [this] {
             auto* page = dynamic_cast<PageEvent*>(MainLayer::sharedObject()->getMenuContents());
             ASSERT_NE(page, nullptr);
             ASSERT_EQ(page->events().size(), 2u);
             EXPECT_FALSE(driver.isFrameVisible("event_talk.png"));
             // The first entry ends at element 8, and its only reward holds just the points; it is
             // still counted.
             EXPECT_EQ(page->events()[0]->pointRewards.size(), 1u);
             // The second entry has 12 elements, so the coin item is missing and keeps its default
             // of -1.
             EXPECT_EQ(page->events()[1]->coinItem, -1);
         }},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any value other than 0 will do: the cases about outdated data expect it to be set to 0.
        GlobalConfig::sharedObject()->catalogVersion = 7;
        ASSERT_TRUE(server->canned(c.mode, c.reply));
        // The result is left unused, because after some replies there is no event page to return.
        openEvents();
        c.check();
        // A reply that was never fetched must not reach the next case.
        server->clearCanned();
        // Back to a calm home page for the next case.
        GDTAlert::close();
        driver.advanceTime(0.5);
        openPage(MainLayer::kPageHome);
    }
}

TEST_F(EventPagesTest, HostileRankAndQuestArrays)
{
    start();
    // Rank entries of three elements and a ranking failure with only its error.
    PageEvent* page = openEvents();
    ASSERT_NE(page, nullptr);
    // Set only now, after the banners are loaded, so that the ranking window is the one to get it.
    ASSERT_TRUE(server->canned("rankingList", R"({"success": true, "topRank": [[1, 2, 3], "x", []], "playerPosition": 5})"));
    auto* ranking = openWindow<PageRanking>(page, "rank_01", PageEvent::kRankingTag);
    ASSERT_NE(ranking, nullptr);
    // Each entry keeps its row, whether it is too short, a text or empty.
    EXPECT_EQ(ranking->list()->children().size(), 3u);
    ASSERT_TRUE(driver.tapFrame("ranking_player.png"));
    driver.advanceTime(1);
    // The rows of the first tab have to go even when the new tab brings none.
    EXPECT_TRUE(ranking->list()->children().empty());
    ASSERT_TRUE(driver.tapFrame("GDT_cancel.png"));
    driver.advanceTime(0.6);
    ASSERT_TRUE(server->canned("rankingList", R"({"success": false, "error": "集計中です"})"));
    // Only the alert matters here, so the window itself is not checked.
    openWindow<PageRanking>(page, "rank_01", PageEvent::kRankingTag);
    EXPECT_TRUE(showsText("集計中です")) << driver.describeScreen();
    GDTAlert::close();
        driver.advanceTime(0.5);

    // Quests of goal 0 and short quest arrays: empty bars, default texts.
    openPage(MainLayer::kPageHome);
    // The first quest has goal 0 and progress 5, a division by zero if taken as it stands. The
    // others lack most of their elements or are no array at all. "dairy" is the key the page
    // reads.
    ASSERT_TRUE(server->canned("questList", R"({"success": true, "quest": {"dairy": [["k", "ゼロの目標", "ring", 1, 0, 5], ["k2"], 4]}})"));
    auto* quests = open<PageQuest>(MainLayer::kPageQuest);
    ASSERT_NE(quests, nullptr);
    ASSERT_TRUE(settles([&] { return quests->isReady(); }));
    // Broken entries are not dropped: all three become rows, which the loop below finds by index.
    ASSERT_EQ(quests->dailyQuests().size(), 3u);
    EXPECT_TRUE(showsText("ゼロの目標"));
    for (int c = 0; c < 3; ++c) {
        Node* row = quests->list()->childByTag(c);
        ASSERT_NE(row, nullptr);
        auto* bar = dynamic_cast<ProgressTimer*>(row->childByTag(PageQuest::kBarTag));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->percentage(), 0) << c;
    }
    // The reply has no list of normal quests, and that has to give an empty one.
    EXPECT_TRUE(quests->normalQuests().empty());
}

} // namespace
