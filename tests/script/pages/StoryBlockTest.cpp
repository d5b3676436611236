/*
 * Checks how a StoryBlock is built from the JSON object of an area, how it is cloned and how it is
 * unlocked. Area texts pass through TKSutil::json2dict into a Dictionary, from which
 * StoryBlock::create makes a block or returns null. Whether a block starts locked depends on its
 * lock list and on the flags in GlobalConfig's clearFlg, so the table test empties those flags
 * before each case. The unlock checks look at the lock child, the particles and the last sound
 * recorded by the shared SoundManager.
 */
#include "StoryPagesFixture.h"

#include "battle/StoryBlock.h"
#include "engine/Array.h"
#include "engine/ParticleSystem.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

// The RefPtr keeps the dictionary alive for the caller; the parsed document ends with this
// function. Parse errors are not checked here, so the text has to be valid JSON.
RefPtr<Dictionary> area(const char* json)
{
    rapidjson::Document document;
    document.Parse(json);
    return RefPtr<Dictionary>(TKSutil::json2dict(document));
}

// Looks at direct children only; particles deeper in the tree are not found.
bool hasParticles(const Node& node)
{
    for (Node* child : node.children())
        if (dynamic_cast<ParticleSystem*>(child)) return true;
    return false;
}

} // namespace

TEST_F(StoryPagesTest, BlocksFromAreaObjects)
{
    struct Case {
        const char* name;
        const char* json;
        const char* unlockFlag;  // put into clearFlg first
        // When false, create must return null and the fields below are not compared.
        bool made;
        bool locked;
        // Separate from locked, because a block whose unlock flag is set is open but still keeps
        // its list.
        bool unlockList;
        bool battle;
    };
    const char* lock = R"("lock": [{"type": "ring", "ringCount": 10}])";
    // Must outlive the table, whose rows keep only the c_str() pointer.
    std::string locked = std::string(R"({"areaId": "A_1", "type": "battle", "battle": true, )") + lock + "}";
    const Case cases[] = {
        {"lock, flag not set", locked.c_str(), nullptr, true, true, true, true},
        {"lock, flag set", locked.c_str(), "A_1_unlock", true, false, true, true},
        {"flag of another area", locked.c_str(), "A_2_unlock", true, true, true, true},
        {"no lock", R"({"areaId": "A_1", "type": "story", "battle": false})", nullptr, true, false, false, false},
        {"lock not an array", R"({"areaId": "A_1", "type": "story", "lock": {"type": "ring"}})", nullptr, true, false, false, false},
        {"unknown type", R"({"areaId": "A_1", "type": "castle", "battle": true})", nullptr, false, false, false, false},
        {"no type", R"({"areaId": "A_1"})", nullptr, false, false, false, false},
        {"no battle key", R"({"areaId": "A_1", "type": "boss"})", nullptr, true, false, false, false},
        {"battle not a boolean", R"({"areaId": "A_1", "type": "boss", "battle": 1})", nullptr, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalConfig::sharedObject()->clearFlg->clear();
        // The flag's key is the area id plus "_unlock": "A_1_unlock" opens area A_1, while
        // "A_2_unlock" leaves it locked.
        if (c.unlockFlag) GlobalConfig::sharedObject()->clearFlg->setBool(c.unlockFlag, true);
        RefPtr<StoryBlock> block(StoryBlock::create(*area(c.json)));
        ASSERT_EQ(block != nullptr, c.made);
        if (!block) continue;
        EXPECT_EQ(block->isLocked(), c.locked);
        // The lock child has to agree with the state: present on a locked block, absent on an open
        // one.
        EXPECT_EQ(block->childByTag(StoryBlock::kLockTag) != nullptr, c.locked);
        EXPECT_EQ(block->unlockList() != nullptr, c.unlockList);
        // Only a JSON true counts; a missing key or the number 1 gives false.
        EXPECT_EQ(block->battle, c.battle);
        EXPECT_EQ(block->areaId, "A_1");
    }
}

// The whole record of a sample area, the clone the quest map keeps, and the unlock.
TEST_F(StoryPagesTest, BlockMembersCloneAndUnlock)
{
    RefPtr<Dictionary> source = area(R"({"areaId": "Bras_0009", "type": "battle", "eventId": "Bras_0009_story",
        "x": 3.9, "y": -2.5, "difficult": 2, "previousAreaId": ["Bras_0007", 5, "Bras_0008"],
        "mission": [["combo", 3], ["nodamege"]], "battle": true,
        "lock": [{"type": "ring", "ringCount": 10, "message": "リングを集めよう"}]})");
    RefPtr<StoryBlock> block(StoryBlock::create(*source));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->type, "battle");
    EXPECT_EQ(block->eventId, "Bras_0009_story");
    // Coordinates are cut towards zero: 3.9 becomes 3 and -2.5 becomes -2, where rounding down
    // would give -3.
    EXPECT_EQ(block->x, 3);
    EXPECT_EQ(block->y, -2);
    EXPECT_EQ(block->difficult, 2);
    // The number 5 in the list is not a string and is skipped, while the ids around it keep their
    // order.
    EXPECT_EQ(block->previousAreaId, (std::vector<std::string>{"Bras_0007", "Bras_0008"}));
    ASSERT_EQ(block->missions().size(), 2u);
    EXPECT_EQ(block->missions()[0]->type, "combo");
    EXPECT_EQ(block->missions()[0]->value, 3);
    // The key joins the area id, the mission type and "_mission". This mission has no number in
    // the text and is still created.
    EXPECT_EQ(block->missions()[1]->clearKey, "Bras_0009_nodamege_mission");
    // The unlock list is a copy: the map file's data may change without touching the block.
    source->getArray("lock")->clear();
    ASSERT_EQ(block->unlockList()->count(), 1u);

    RefPtr<StoryBlock> copy(block->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->areaId, "Bras_0009");
    EXPECT_EQ(copy->eventId, block->eventId);
    EXPECT_EQ(copy->previousAreaId, block->previousAreaId);
    EXPECT_TRUE(copy->isLocked());
    // Both blocks point to the same list object, so a change made through one is seen by the
    // other. The missions below are separate objects with equal contents.
    EXPECT_EQ(copy->unlockList(), block->unlockList());
    // The clone takes over the locked state but not the lock child, so code working with a clone
    // must ask isLocked() instead of looking for that child.
    EXPECT_EQ(copy->childByTag(StoryBlock::kLockTag), nullptr);
    ASSERT_EQ(copy->missions().size(), 2u);
    EXPECT_NE(copy->missions()[0].get(), block->missions()[0].get());
    EXPECT_EQ(copy->missions()[0]->value, 3);
    EXPECT_TRUE(copy->battle);

    scene->addChild(block.get());
    block->unlock();
    EXPECT_FALSE(block->isLocked());
    EXPECT_EQ(block->childByTag(StoryBlock::kLockTag), nullptr);
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kKirakira);
    EXPECT_TRUE(hasParticles(*block));

    // Open blocks stay as they are: no sound, no particles.
    RefPtr<StoryBlock> open(StoryBlock::create(*area(R"({"areaId": "A", "type": "story"})")));
    scene->addChild(open.get());
    // The unlock above left kKirakira as the last sound. Playing another one first makes a wrongly
    // repeated unlock sound noticeable.
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    open->unlock();
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
    EXPECT_FALSE(hasParticles(*open));
    // Unlocking a second time does nothing: the block is already open, so the last sound stays
    // kSelect.
    block->unlock();
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
}
