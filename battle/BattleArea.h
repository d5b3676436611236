#pragma once

#include "battle/Mission.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

// The quest area a battle is fought for, as far as the battle needs it: its key and its
// missions. The quest map hands over its own block; a battle started without the map reads
// the area from the downloaded map file.
class BattleArea : public engine::Ref {
public:
    static BattleArea* create(const std::string& areaId, std::vector<engine::RefPtr<Mission>> missions);
    // The block of `areaId` in the map file "story_" + map + ".dat", the map being the part of
    // the key before its last "_"; an area without missions when the file or block is missing.
    static BattleArea* fromMap(const std::string& areaId);

    // The missions and difficulty of the area a battle is fought for: GlobalConfig storyBlock
    // holds either this record or the quest map's block (StoryBlock). None and 0 for anything else.
    static std::vector<engine::RefPtr<Mission>>* missionsOf(engine::Ref* area);
    static int difficultyOf(const engine::Ref* area);

    std::string areaId;
    int difficult = 0;
    std::vector<engine::RefPtr<Mission>> missions;
};
