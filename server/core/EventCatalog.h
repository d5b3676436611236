#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace server {

// One reward of an event: a point reward needs `threshold` points, a ranking reward a rank of
// `threshold` or better. What it gives goes to the presents box.
struct EventReward {
    int64_t threshold = 0;
    std::string description;
    std::string kind; // a present kind ("ring", "key", "item", ...)
    int64_t amount = 0;
    int64_t itemId = 0;
};

struct EventInfo {
    std::string id; // one plain name: it names the client's banner and quest map files
    std::string name;
    std::string type; // "raid" or "ranking"
    int64_t number = 0;
    int64_t bossNumber = 0;
    std::string specialPoint; // JSON text of the party bonus the quest map hands on
    bool closed = false;
    int64_t coinItem = -1;
    int form = 14; // 8: the short event array (no rewards, not closed, no ranking value)
    std::vector<EventReward> pointRewards;
    std::vector<EventReward> rankingRewards;
};

// One quest; `counter` names what its progress counts (see EventCommands).
struct QuestInfo {
    std::string key;
    std::string description;
    std::string rewardKind;
    int64_t rewardAmount = 0;
    int64_t goal = 1; // at least 1, so that progress ÷ goal is always defined
    std::string counter;
};

// A sample player with points in some events, so that the rankings have rows around a new player.
struct SampleRanker {
    std::string name;
    std::map<std::string, int64_t> points; // event id → points
    std::map<std::string, int64_t> scores; // event id → ranking value
};

// The running events, their talk pictures, the quests and the sample rankers, read once at start
// from the server's data file written by the content generator.
class EventCatalog {
public:
    // A missing file gives an empty catalog; a malformed one is a ServerError.
    static EventCatalog load(const std::filesystem::path& file);

    const EventInfo* find(const std::string& id) const;
    const std::vector<EventInfo>& all() const { return events_; }
    // Talk key → picture files, in the file's order.
    const std::vector<std::pair<std::string, std::vector<std::string>>>& talk() const { return talk_; }
    const std::vector<QuestInfo>& normalQuests() const { return normal_; }
    const std::vector<QuestInfo>& dailyQuests() const { return daily_; }
    const std::vector<SampleRanker>& rankers() const { return rankers_; }

private:
    std::vector<EventInfo> events_;
    std::vector<std::pair<std::string, std::vector<std::string>>> talk_;
    std::vector<QuestInfo> normal_;
    std::vector<QuestInfo> daily_;
    std::vector<SampleRanker> rankers_;
};

// "server/events.json" beside the content folder, like the battle catalog.
std::filesystem::path defaultEventCatalog(const std::filesystem::path& contentDir);

} // namespace server
