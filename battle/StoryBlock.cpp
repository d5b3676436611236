/*
 * Builds quest map blocks from area dictionaries, copies them and opens their locks. create() and
 * clone() both start from makeFromFrame(), so a type without a picture frame yields no block, and
 * each then fills the fields itself: a new data field has to be added to both. The locked state is
 * settled in create(), carried over by clone() and cleared by unlock().
 */
#include "battle/StoryBlock.h"

#include "engine/Dictionary.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"

using namespace engine;

namespace {

StoryBlock* makeFromFrame(const std::string& type)
{
    SpriteFrame* frame = SpriteFrameCache::shared().spriteFrameByName(StoryBlock::frameName(type));
    if (!frame) return nullptr;
    auto* block = makeAutoreleased<StoryBlock>();
    return block->initWithSpriteFrame(frame) ? block : nullptr;
}

} // namespace

StoryBlock* StoryBlock::create(const Dictionary& area)
{
    std::string type = area.getString("type");
    RefPtr<Array> unlockList;
    // Stays null for an area without "lock", which is what later leaves the block open.
    if (Array* lock = area.getArray("lock")) unlockList = RefPtr<Array>(lock->copy());

    StoryBlock* block = makeFromFrame(type);
    if (!block) return nullptr;
    block->areaId = area.getString("areaId");
    block->type = std::move(type);
    block->eventId = area.getString("eventId");
    block->x = area.getInt("x");
    block->y = area.getInt("y");
    block->difficult = area.getInt("difficult");

    const Dictionary& clearFlg = *GlobalConfig::sharedObject()->clearFlg;
    block->unlockList_ = std::move(unlockList);
    // Locked takes a "lock" list, even an empty one, and no unlock entry in clearFlg: for areaId
    // "A1" the key is "A1_unlock".
    block->locked_ = block->unlockList_ && !clearFlg.has(block->areaId + "_unlock");
    if (block->locked_) {
        if (Sprite* lock = Sprite::createWithSpriteFrameName(kLockFrame)) {
            Size size = block->contentSize();
            lock->setPosition({size.width / 2, size.height / 2});
            block->addChild(lock, 0, kLockTag);
        }
    }

    if (Array* previous = area.getArray("previousAreaId")) {
        for (size_t i = 0; i < previous->count(); ++i) {
            // Entries that are not text name no area.
            if (auto* text = dynamic_cast<String*>(previous->at(i))) block->previousAreaId.push_back(text->value());
        }
    }
    if (Array* missions = area.getArray("mission")) {
        for (size_t i = 0; i < missions->count(); ++i)
            block->missions_.emplace_back(Mission::create(block->areaId, dynamic_cast<Array*>(missions->at(i)), clearFlg));
    }
    block->battle = area.getBool("battle");
    return block;
}

StoryBlock* StoryBlock::clone() const
{
    StoryBlock* copy = makeFromFrame(type);
    if (!copy) return nullptr;
    copy->areaId = areaId;
    copy->type = type;
    copy->eventId = eventId;
    copy->x = x;
    copy->y = y;
    copy->difficult = difficult;
    copy->locked_ = locked_;
    // Both blocks hold the same list, so a change made through one shows in the other; the
    // missions below are cloned one by one instead.
    copy->unlockList_ = unlockList_;
    copy->previousAreaId = previousAreaId;
    for (const auto& mission : missions_) copy->missions_.emplace_back(mission->clone());
    copy->battle = battle;
    return copy;
}

void StoryBlock::unlock()
{
    if (!locked_) return;
    // Cleared first, so a second call returns at once. clearFlg is not written here: a block
    // created anew for this area depends on the key there.
    locked_ = false;
    SoundManager::sharedObject()->playSE(SoundManager::kKirakira);
    Node* lock = childByTag(kLockTag);
    Size size = contentSize();
    // A clone can be locked without having a lock sprite; the particles then go to the centre,
    // where create() puts the lock.
    Vec2 where = lock ? lock->position() : Vec2{size.width / 2, size.height / 2};
    if (ParticleSystem* particles = ParticleSystem::create(kUnlockParticle)) {
        particles->setAutoRemoveOnFinish(true);
        particles->setPosition(where);
        addChild(particles);
    }
    if (lock) removeChild(lock, true);
}
