#pragma once

#include "battle/Mission.h"
#include "engine/Array.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"

#include <string>
#include <vector>

namespace engine {
class Dictionary;
}

// One area of a quest map: the block's picture and the area's data from the map file. The
// quest map shows the blocks; the clone of the chosen one travels in GlobalConfig storyBlock
// to the story scene, the battle and the mission window.
class StoryBlock : public engine::Sprite {
public:
    static constexpr int kLockTag = 100;
    static constexpr const char* kLockFrame = "story_block_lock.png";
    static constexpr const char* kUnlockParticle = "UnLock.plist";

    // None when the area's picture frame ("story_block_" + type + ".png") does not exist.
    static StoryBlock* create(const engine::Dictionary& area);
    // A new block with the same data and no lock sprite; none when the frame is gone.
    StoryBlock* clone() const;
    // Plays the unlock once: sound, particles where the lock was, lock sprite removed. Does
    // nothing on a block that is not locked.
    void unlock();

    static std::string frameName(const std::string& type) { return "story_block_" + type + ".png"; }

    bool isLocked() const { return locked_; }
    // The unlock conditions, none for an area without "lock".
    engine::Array* unlockList() const { return unlockList_.get(); }
    const std::vector<engine::RefPtr<Mission>>& missions() const { return missions_; }
    // The battle marks the missions it achieved on the chosen block's clone.
    std::vector<engine::RefPtr<Mission>>& missions() { return missions_; }

    std::string areaId;
    std::string type;
    std::string eventId;
    int x = 0;
    int y = 0;
    int difficult = 0;
    std::vector<std::string> previousAreaId;
    bool battle = false;

    std::string kindName() const override { return "StoryBlock"; }

private:
    bool locked_ = false;
    engine::RefPtr<engine::Array> unlockList_;
    std::vector<engine::RefPtr<Mission>> missions_;
};
