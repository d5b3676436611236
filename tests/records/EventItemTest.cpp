/*
 * Checks how event, reward and item records are read from the positional arrays the server sends.
 * Each test parses a JSON literal into an engine array, hands it to a record's create or load, and
 * compares the fields. Since meaning depends on position alone, short arrays, wrong kinds and
 * dropped nulls get as much attention as complete entries. The records are held by raw pointer and
 * stay alive until the fixture drains the pool after the test.
 */
#include "records/EventDat.h"
#include "records/Item.h"

#include "engine/Array.h"
#include "script/util/TKSutil.h"

#include <gtest/gtest.h>

namespace {

engine::Array* parseArray(const char* json)
{
    rapidjson::Document doc;
    doc.Parse(json);
    EXPECT_TRUE(doc.IsArray()) << json;
    return TKSutil::json2array(doc);
}

class RecordsTest : public ::testing::Test {
protected:
    // Draining here rather than inside a test keeps the raw record pointers valid through the last
    // expectation.
    void TearDown() override { engine::AutoreleasePool::drain(); }
};

} // namespace

TEST_F(RecordsTest, FullEventEntry)
{
    // The fourteen elements are read by index: points is element 5, the two reward lists are 8 and
    // 9, closed is 10 and coinItem is 13. The special point stays unparsed JSON text.
    EventDat* e = EventDat::create(parseArray(
        R"(["ev1","sub","raid",4,7,1200,3,"{\"x\":1}",[[100,"a","",0],[500,"b","",0,9]],[[1,"top","",0],[10,"ten","",0]],true,55,2,31])"));
    EXPECT_EQ(e->eventId, "ev1");
    EXPECT_EQ(e->type, "raid");
    EXPECT_EQ(e->bossNumber, 7);
    EXPECT_EQ(e->points, 1200);
    EXPECT_EQ(e->rank, 3);
    EXPECT_EQ(e->specialPoint, "{\"x\":1}");
    ASSERT_EQ(e->pointRewards.size(), 2u);
    // Point rewards are stored back to front, so the 500 entry, sent second, comes first; ranking
    // rewards keep the sent order.
    EXPECT_EQ(e->pointRewards[0]->threshold, 500); // reversed
    EXPECT_EQ(e->pointRewards[0]->extraNumber, 9);
    EXPECT_EQ(e->pointRewards[1]->description, "a");
    ASSERT_EQ(e->rankingRewards.size(), 2u);
    EXPECT_EQ(e->rankingRewards[0]->description, "top"); // in order
    EXPECT_TRUE(e->closed);
    EXPECT_EQ(e->rankingValue, 55);
    EXPECT_EQ(e->newBossCount, 2);
    EXPECT_EQ(e->coinItem, 31);
    EXPECT_EQ(e->bannerFileName(), "GDT_event_ev1.png");
    EXPECT_EQ(e->questMapFileName(), "story_ev1.dat");
}

// Short and mistyped entries give the defaults instead of reading past the end.
TEST_F(RecordsTest, ShortOrMistypedEventEntriesGiveDefaults)
{
    struct Case {
        const char* json;
        size_t pointRewards;
        int points;
        int coinItem;
    };
    // Nulls vanish before the record counts positions. In the wrong-kinds row "yes" therefore
    // lands on the ranking list, "1" on closed, [2] on rankingValue and "31" on newBossCount,
    // which leaves coinItem absent and at its default of -1, not 0.
    const Case cases[] = {
        {R"(["ev","s","ranking",1,2,30,4,""])", 0, 30, -1},         // the short form
        {R"(["ev","s","ranking",1,2,30,4,"",[[5,"x"]],[]])", 1, 30, -1}, // cut off after the lists
        {R"(["ev","s","ranking",1,2,"30",4,"",7,null,"yes","1",[2],"31"])", 0, 0, -1}, // wrong kinds
        {R"([])", 0, 0, -1},
        {R"(["ev",null,"s","raid",1,2,40,4,"",[],[],false,0,0,12])", 0, 40, 12}, // a null is left out
    };
    for (const auto& c : cases) {
        EventDat* e = EventDat::create(parseArray(c.json));
        EXPECT_EQ(e->pointRewards.size(), c.pointRewards) << c.json;
        EXPECT_TRUE(e->rankingRewards.empty()) << c.json;
        EXPECT_EQ(e->points, c.points) << c.json;
        EXPECT_FALSE(e->closed) << c.json;
        EXPECT_EQ(e->rankingValue, 0) << c.json;
        EXPECT_EQ(e->newBossCount, 0) << c.json;
        EXPECT_EQ(e->coinItem, c.coinItem) << c.json;
    }
    RewardDat* r = RewardDat::create(parseArray(R"([5,"x"])"));
    EXPECT_EQ(r->threshold, 5);
    EXPECT_EQ(r->secondText, "");
    EXPECT_EQ(r->number, 0);
    // A null array still yields an event, unlike Weapon::load and PassiveSkill::create, which
    // return null.
    EXPECT_NE(EventDat::create(nullptr), nullptr);
}

// A server identifier that would leave the content folder names no file.
TEST_F(RecordsTest, UnsafeEventIdNamesNoFile)
{
    // Each id is pasted into JSON source, so the last one passes through two rounds of escaping
    // and reaches the record as a, one backslash, b.
    for (const char* id : {"../../config", "a/b", "", "/abs", "a\\\\b"}) {
        EventDat* e = EventDat::create(parseArray((std::string("[\"") + id + "\"]").c_str()));
        EXPECT_FALSE(e->hasSafeId()) << id;
        EXPECT_EQ(e->bannerFileName(), "") << id;
        EXPECT_EQ(e->questMapFileName(), "") << id;
    }
}

TEST_F(RecordsTest, ItemEntries)
{
    Item* item = Item::load(parseArray(R"([12,3,"stamina","item_event_stamina","t","Restores",4.9,"p.plist"])"));
    EXPECT_EQ(item->id, 12);
    EXPECT_EQ(item->imageKey, "stamina");
    EXPECT_EQ(item->keyText, "item_event_stamina");
    EXPECT_EQ(item->description, "Restores");
    EXPECT_EQ(item->count, 4); // truncated
    EXPECT_EQ(item->particle, "p.plist");

    Item* shortItem = Item::load(parseArray(R"([12,3,7])"));
    EXPECT_EQ(shortItem->id, 12);
    EXPECT_EQ(shortItem->imageKey, ""); // a number where text belongs
    EXPECT_EQ(shortItem->count, 0);
    EXPECT_EQ(shortItem->particle, "");
    // 1e300 is far outside int, where a plain cast would be undefined, so the reader has to clamp
    // before converting.
    EXPECT_EQ(Item::load(parseArray(R"([1e300])"))->id, 2147483647); // saturates
}
