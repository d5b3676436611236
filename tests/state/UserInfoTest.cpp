/*
 * Checks how GlobalConfig takes in server replies and what it works out from them: currencies,
 * lists, items, events, stamina, tutorials and finished quests. Replies are partial, so several
 * tests send two in a row and look at what the second changed and what it left alone. Time comes
 * from the fixture's now instead of the system clock, and windows are replaced by presenters that
 * record what they were asked to show. Saved state is checked by building a second GlobalConfig on
 * the same directory.
 */
#include "state/GlobalConfig.h"

#include "TempDir.h"
#include "engine/Value.h"

#include <gtest/gtest.h>

namespace {

class UserInfoTest : public ::testing::Test {
protected:
    UserInfoTest() : config(dir.path())
    {
        config.clock = [this] { return now; };
    }
    void TearDown() override { engine::AutoreleasePool::drain(); }

    // A fatal assertion leaves only this function: with broken JSON the test itself goes on, and
    // config is not updated.
    void apply(const char* json)
    {
        rapidjson::Document reply;
        reply.Parse(json);
        ASSERT_FALSE(reply.HasParseError()) << json;
        config.updateUserInfo(reply);
    }

    // The order of these members matters: config is built from dir.path(), so dir must come first,
    // and it is destroyed last, after config is gone.
    TempDir dir;
    GlobalConfig config;
    int64_t now = 1'700'000'000;
};

} // namespace

TEST_F(UserInfoTest, ReplyWithOnlyRingLeavesTheRest)
{
    apply(R"({"avators":[[1,"a"],[2,"b"]],"presents":[[9]],"ring":10})");
    // Kept to compare identity: a reply without avators must leave the very same array in place,
    // not build an equal one.
    engine::Array* avators = config.avators.get();
    apply(R"({"ring":25})");
    // The prev value is what ring held before this reply, 10, and ring then becomes 25.
    EXPECT_EQ(config.prevRing, 10);
    EXPECT_EQ(config.ring, 25);
    EXPECT_EQ(config.avators.get(), avators);
    EXPECT_EQ(config.avators->count(), 2u);
    EXPECT_EQ(config.presents->count(), 1u);
    EXPECT_EQ(config.lastUpdate, static_cast<uint32_t>(now));
    // Every refresh reaches the file.
    GlobalConfig reread(dir.path());
    EXPECT_EQ(reread.ring, 25);
}

// Nulls are left out of the lists, so every count (the present badge among them) sees only real entries.
TEST_F(UserInfoTest, NullsAreLeftOutOfLists)
{
    apply(R"({"presents":[[1],null,[2]],"avators":[null],"clearFlg":{"s1":true,"s2":null}})");
    ASSERT_EQ(config.presents->count(), 2u);
    EXPECT_NE(config.presents->at<engine::Array>(1), nullptr);
    EXPECT_TRUE(config.avators->empty());
    EXPECT_EQ(config.clearFlg->keys(), std::vector<std::string>{"s1"});
}

TEST_F(UserInfoTest, NegativeCurrenciesBecomeZero)
{
    // Set directly, to stand for bad values already in memory. The reply names no currency, yet it
    // still cleans them up, and before the copy to the prev members: prevRing becomes 0, not -5.
    // The valid key stays 3 in both.
    config.ring = -5;
    config.ringRainbow = -1;
    config.key = 3;
    apply(R"({})");
    EXPECT_EQ(std::vector<int>({config.prevRing, config.ring, config.prevRingRainbow, config.ringRainbow, config.prevKey, config.key}),
              std::vector<int>({0, 0, 0, 0, 3, 3}));
}

// A value of the wrong JSON type keeps the member as it was.
TEST_F(UserInfoTest, MistypedValuesKeepMembers)
{
    apply(R"({"userId":"u1","userName":"n","ring":7,"friendId":12,"avators":[[1]],"clearFlg":{"s1":true},
              "catalogVersion":3,"organization":250,"mainParty":1,"lastUseTrap":100})");
    // Offers nearly every member set above a value of another type. Nothing is converted: the
    // string "9" does not become ring 9, and the object in avators does not clear the list.
    apply(R"({"userId":42,"userName":null,"ring":"9","friendId":[1],"avators":{"x":1},"clearFlg":[1],
              "catalogVersion":"4","organization":"big","mainParty":true,"lastUseTrap":"now","items":7,"event":"ev"})");
    EXPECT_EQ(config.userId, "u1");
    EXPECT_EQ(config.userName, "n");
    EXPECT_EQ(config.ring, 7);
    EXPECT_EQ(config.friendId, 12u);
    EXPECT_EQ(config.avators->count(), 1u);
    EXPECT_TRUE(config.clearFlg->getBool("s1"));
    EXPECT_EQ(config.catalogVersion, 3u);
    EXPECT_EQ(config.organization, 250.0f);
    EXPECT_EQ(config.mainParty, 1);
    EXPECT_EQ(config.lastUseTrap, 100);
    EXPECT_TRUE(config.events.empty());
}

TEST_F(UserInfoTest, NumbersAreTruncatedAndSaturated)
{
    // Fractions are cut and values out of range stop at the limit of the member's type: 12.9 gives
    // 12, 1e12 the int maximum, -50 gives 0 in an unsigned member and 5e10 the unsigned maximum.
    // catalogVersion is the exception: its -1 wraps to 4294967295 instead of stopping at 0.
    apply(R"({"ring":12.9,"key":1e12,"lastUseStamina":-50,"friendId":5e10,"catalogVersion":-1})");
    EXPECT_EQ(config.ring, 12);
    EXPECT_EQ(config.key, 2147483647);
    EXPECT_EQ(config.lastUseStamina, 0u);
    EXPECT_EQ(config.friendId, 4294967295u);
    EXPECT_EQ(config.catalogVersion, 4294967295u);
}

TEST_F(UserInfoTest, ContainersAreReplacedWholeAndNullsAreLeftOut)
{
    apply(R"({"items":[[1,0,"a","code_a","","",2,""],[2,0,"b","code_b","","",5,""]],"clearFlg":{"a":1,"b":2}})");
    // The second reply replaces both containers instead of merging: item 1 and the keys a and b
    // are gone, and the null adds no entry.
    apply(R"({"items":[[3,0,"c","code_c","","",1,""],null],"clearFlg":{"c":true}})");
    EXPECT_EQ(config.items->count(), 1u);
    EXPECT_EQ(config.clearFlg->keys(), std::vector<std::string>({"c"}));
    EXPECT_EQ(config.findItemById(1), nullptr);
    ASSERT_NE(config.findItemById(3), nullptr);
    EXPECT_EQ(config.findItemById(3)->keyText, "code_c");
}

TEST_F(UserInfoTest, FindItemLastMatchWinsAndShortEntriesAreSkipped)
{
    // An item is an array with the id at index 0, the image key at 2, the code at 3 and the count
    // at 6. Both entries with id 7 match, and the later one wins with count 4 and image y.
    apply(R"({"items":[[5],[7,0,"x","item_event_stamina","","",1,""],"junk",[7,0,"y","item_event_stamina","","",4,""],[8,0,"z",3]]})");
    Item* byCode = config.findItem("item_event_stamina");
    ASSERT_NE(byCode, nullptr);
    EXPECT_EQ(byCode->count, 4);
    EXPECT_EQ(config.findItemById(7)->imageKey, "y");
    // An entry holding just an id can still be found by that id; its remaining fields are blank.
    ASSERT_NE(config.findItemById(5), nullptr);
    EXPECT_EQ(config.findItemById(5)->keyText, "");
    EXPECT_EQ(config.findItem("missing"), nullptr);
    EXPECT_EQ(config.findItem(""), nullptr);
}

TEST_F(UserInfoTest, EventsMergeByIdentifier)
{
    apply(R"({"event":["ev1","s","raid",1,2,100,5,"",[],[],false,0,0,9]})");
    // Same identifier, so no second event appears. The points (index 5) and the new boss count
    // (index 12) are taken over, while the type stays raid and the boss number stays 2, not 9.
    apply(R"({"event":["ev1","changed","ranking",1,9,300,1,"",[],[],true,4,2,1]})");
    ASSERT_EQ(config.events.size(), 1u);
    EventDat* e = config.events[0].get();
    EXPECT_EQ(e->points, 300);
    EXPECT_EQ(e->newBossCount, 2);
    EXPECT_EQ(e->type, "raid");
    EXPECT_EQ(e->bossNumber, 2);
    EXPECT_FALSE(e->closed);
    // The list form of the same key merges each entry.
    apply(R"({"event":[["ev2","s","raid",1,2,10,5,""],["ev1","s","raid",1,2,400,5,""]]})");
    ASSERT_EQ(config.events.size(), 2u);
    // ev1 keeps its place at the front although the reply lists ev2 first; an unknown event is
    // appended.
    EXPECT_EQ(config.events[0]->points, 400);
    EXPECT_EQ(config.events[1]->eventId, "ev2");
}

TEST_F(UserInfoTest, EventEntriesWithoutAPlainIdentifierAreNoEvents)
{
    // All four replies go to the same config, so the single event at the end is the sum of them
    // all. Identifiers containing a slash are refused, and unusable list entries are skipped
    // without losing ev3 behind them.
    for (const char* reply : {R"({"event":[]})", R"({"event":["","s","raid"]})", R"({"event":["../x","s","raid"]})",
                              R"({"event":[["a/b","s","raid"],"junk",[7],["ev3","s","raid",1,2,10,5,""]]})"})
        apply(reply);
    ASSERT_EQ(config.events.size(), 1u);
    EXPECT_EQ(config.events[0]->eventId, "ev3");
}

TEST_F(UserInfoTest, StaminaAtTheBoundaries)
{
    config.lastUseStamina = static_cast<uint32_t>(now);
    // One point returns every 1800 seconds up to 3, so it is full after 5400. At 1799 there is
    // still none and 5400 - 1799 = 3601 seconds are left. A time before the last use gives 0
    // points and a longer wait; the last case needs 64 bits, as 4,000,005,400 does not fit a
    // signed int.
    const struct {
        int64_t later;
        int stamina;
        int64_t fullIn;
    } cases[] = {{0, 0, 5400}, {1799, 0, 3601}, {1800, 1, 3600}, {3600, 2, 1800}, {5400, 3, 0}, {100000, 3, 0}, {-1, 0, 5401}, {-4'000'000'000LL, 0, 4'000'005'400LL}};
    for (const auto& c : cases) {
        EXPECT_EQ(config.stamina(now + c.later), c.stamina) << c.later;
        EXPECT_EQ(config.staminaFullIn(now + c.later), c.fullIn) << c.later;
    }
    config.lastUseStamina = 4'000'000'000u; // beyond 2038, i.e. in the future of `now`
    EXPECT_EQ(config.stamina(), 0);
    config.lastUseTrap = static_cast<int>(now);
    // The trap cools down for 1800 seconds: after 1000 there are 800 left, and after 2000 the
    // result stops at 0 instead of -200.
    EXPECT_EQ(config.trapCoolDownLeft(now + 1000), 800);
    EXPECT_EQ(config.trapCoolDownLeft(now + 2000), 0);
}

TEST_F(UserInfoTest, OrganizationPower)
{
    apply(R"({"organization":2599})");
    EXPECT_EQ(config.organizationPower(), (std::array<float, 3>{12.5f, 12.5f, 2.0f}));
}

TEST_F(UserInfoTest, TutorialShownOnceUnlessForced)
{
    std::vector<std::string> shown;
    int closed = 0;
    // Closes the window at once by calling onClose, so closed counts finished tutorials without
    // any frames running.
    config.presenters.showTutorial = [&](const std::string& key, std::function<void()> onClose) {
        shown.push_back(key);
        if (onClose) onClose();
    };
    config.tutorial("home", [&] { ++closed; }, false);
    // The flag is set by now, so this call neither shows the window nor calls back; closed stays
    // at 1.
    config.tutorial("home", [&] { ++closed; }, false);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(closed, 1);
    config.tutorial("home", true);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(config.tutorialFlg->getBool("home"));
    // Forcing shows the tutorial but does not mark it as seen, so a later unforced call would
    // still show it.
    config.tutorial("forced-only", true);
    EXPECT_FALSE(config.tutorialFlg->has("forced-only"));
    EXPECT_TRUE(GlobalConfig(dir.path()).tutorialFlg->getBool("home")) << "the flag is saved";

    std::vector<std::string> pictures;
    config.presenters.showTalk = [&](const std::vector<std::string>& files) { pictures = files; };
    config.talk("home", {"a.png", "b.png"});
    EXPECT_EQ(pictures, (std::vector<std::string>{"a.png", "b.png"}));
}

// With no window to show, a tutorial still calls back, so its caller goes on.
TEST_F(UserInfoTest, TutorialWithoutWindowClosesAtOnce)
{
    int closed = 0;
    config.tutorial("quest", [&] { ++closed; }, false);
    EXPECT_EQ(closed, 1);
}

TEST_F(UserInfoTest, QuestSelectorShowsQuestsOrElseTutorials)
{
    std::vector<std::string> shown;
    size_t quests = 0;
    // Never calls the close callback. Both tutorials are expected all the same, so the second does
    // not wait for the first to close.
    config.presenters.showTutorial = [&](const std::string& key, std::function<void()>) { shown.push_back(key); };
    config.presenters.showQuestResult = [&](engine::Array* list, engine::Node*, std::function<void()>) { quests = list->count(); };
    auto run = [&](const char* json) {
        rapidjson::Document reply;
        reply.Parse(json);
        config.updateUserInfoQuestSelector(reply, nullptr, [] {});
    };
    // Finished quests take precedence: tutorial "a" is neither shown nor marked, which is why the
    // next reply can still show it. The ordinary members, here ring, are applied as well.
    run(R"({"ring":1,"questComplete":[[1],[2]],"tutorial":["a"]})");
    EXPECT_EQ(quests, 2u);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(config.ring, 1);
    // The number is skipped, and the second "a" is dropped because the first has already marked it
    // as shown.
    run(R"({"tutorial":["a",3,"b","a"]})");
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b"}));
}

TEST_F(UserInfoTest, ExtraMemberIsRetained)
{
    engine::RefPtr<Member> member = engine::makeAutoreleased<Member>();
    // Draining drops the pool's reference, leaving the local RefPtr as sole owner, so the counts
    // below are exact.
    engine::AutoreleasePool::drain();
    EXPECT_EQ(member->refCount(), 1u);
    config.setExtraMember(member.get());
    // Setting the same member again must not add a reference: the count is 2, one for the local
    // RefPtr and one for config.
    config.setExtraMember(member.get());
    EXPECT_EQ(member->refCount(), 2u);
    EXPECT_EQ(config.getExtraMember(), member.get());
    config.setExtraMember(nullptr);
    EXPECT_EQ(member->refCount(), 1u);
}
