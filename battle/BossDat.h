#pragma once

#include "engine/Ref.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Array;
}

// One boss of an event as the boss lists report it, and the record a boss battle carries: a
// raid boss (one player found it, up to four friends help) or a ranking boss (every player of
// the event attacks it).
class BossDat : public engine::Ref {
public:
    static constexpr size_t kParticipants = 5;
    // Entries with at least this many elements are raid bosses; raid entries carry 24.
    static constexpr size_t kRaidMinimum = 13;

    // Reads one entry by position; missing or mistyped elements (a cut-short raid entry
    // included) take neutral defaults.
    static BossDat* create(const engine::Array* entry);

    // The end lies before `now` (seconds since 1970).
    bool isEnd(int64_t now) const { return endTime < now; }
    bool isEnd() const;
    bool isRaid() const { return type == "raid"; }
    // A raid boss's reward waits for the player; false when his slot is not one of the five.
    bool raidRewardWaits() const;
    // Raid: 0 hit points; ranking: over for the player.
    bool isFinished() const { return isRaid() ? bossHp <= 0 : finished; }
    // 0..100; an empty gauge when the full hit points are 0 or less.
    float hpPercent() const;
    // Remaining seconds, never below 0.
    int64_t secondsLeft(int64_t now) const { return endTime > now ? endTime - now : 0; }

    int bossRecordId = 0;
    std::string eventKey;
    std::string areaId;
    int bossNumber = 0;
    int64_t endTime = 0;
    int bossLevel = 0;
    int bossHp = 0;
    int bossMaxHp = 0;
    int ownSlot = 0;
    std::array<int, kParticipants> participantStates{};
    std::array<std::string, kParticipants> participantNames{};
    std::array<int, kParticipants> participantValues{};
    std::string type;
    int damage = 0;
    int64_t shownSeconds = -1;
    std::string helpList;
    int rewardState = 0;
    bool finished = false;
    int infoNumber = 0;

    // The plate picture "GDT_event_<eventKey>_plate.png"; empty when the key is no plain name.
    std::string plateFileName() const;
};

// "%02dc%02dc%02d" of hours, minutes and seconds: the boss and stamina timers, drawn with one
// digit picture per character ("c" is the separator picture).
std::string bossTimerText(int64_t seconds);
