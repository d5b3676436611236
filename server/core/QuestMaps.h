#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace server {

// One unlock condition of a locked area, as the quest map file states it.
struct UnlockCondition {
    std::string type;                // ring, avator, level, overlimit, awake, eventPoint
    std::vector<int64_t> targets;    // character kinds (baseIds)
    int64_t amount = 0;              // ringCount, level, overlimit, awake or point
    std::string eventId;
};

// An area of a quest map as the client's map file lays it out.
struct QuestArea {
    std::string areaId;
    std::string map;
    std::vector<std::string> previous;
    bool hasLock = false;
    std::vector<UnlockCondition> lock;
    bool battle = false;
    std::string message; // shown before the story of an area without a battle; may be empty
};

// The quest maps of the content ("story_<map>.dat" in the set folder), read once at start so
// the commands judge which areas a player can reach from the same files the client draws.
class QuestMaps {
public:
    // Files that are not JSON objects, and entries that are not areas, are skipped.
    static QuestMaps load(const std::filesystem::path& setDir);
    const QuestArea* area(const std::string& areaId) const;
    size_t size() const { return areas_.size(); }

private:
    std::map<std::string, QuestArea> areas_;
};

} // namespace server
