#pragma once

#include "engine/Ref.h"
#include "records/RewardDat.h"

#include <string>
#include <vector>

namespace engine {
class Array;
}

// One running event (a raid or a ranking event) as the server reports it.
class EventDat : public engine::Ref {
public:
    // Reads the entry by position; short entries (the 8-element form, or anything cut
    // short) and mistyped elements take the defaults below.
    static EventDat* create(const engine::Array* entry);

    std::string eventId;
    std::string secondText;
    std::string type; // "raid" or "ranking"
    int number = 0;
    int bossNumber = 0;
    int points = 0;
    int rank = 0;
    std::string specialPoint;
    // Stored in the reverse order of the entry.
    std::vector<engine::RefPtr<RewardDat>> pointRewards;
    std::vector<engine::RefPtr<RewardDat>> rankingRewards;
    bool closed = false;
    int rankingValue = 0;
    int newBossCount = 0;
    int coinItem = -1;

    // The identifier comes from the server and names local files, so it must be one plain
    // file-name segment. The names below are empty when it is not.
    bool hasSafeId() const;
    std::string bannerFileName() const;   // "GDT_event_<id>.png"
    std::string questMapFileName() const; // "story_<id>.dat"
};
