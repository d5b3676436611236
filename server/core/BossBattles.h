#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/Command.h"

namespace server {

struct BattleArea;

// Boss areas stand on no quest map; only a boss battle of an event leads there.
inline constexpr const char* kBossMap = "Boss";

// The boss a "battleStart" names: "eventBattleDataId" (a raid boss) or "togetherBossId" (a
// ranking boss).
struct BossBattle {
    bool raid = false;
    int64_t bossId = 0;
    int64_t bossNumber = 0;
    const BattleArea* area = nullptr;
};

// None when the request names no boss. Otherwise the boss must be alive and not over, the
// player one of its fighters, and one stamina point left, which this spends; CommandFailure
// when not.
std::optional<BossBattle> startBossBattle(CommandContext& ctx);
// Once the battle row exists: remembers it as a boss battle and marks the reply ("raidBoss" or
// "togetherBoss").
void recordBossBattle(CommandContext& ctx, int64_t battleId, const BossBattle& boss);
// The boss part of the report that closes a battle: the boss takes "bossDamege" and the
// player's score grows; a lost raid may ask friends ("helpIds"); a cleared event stage on a
// raid map may find a raid boss ("eventBoss"). Adds its reply members.
void endBossBattle(CommandContext& ctx, int64_t battleId, const BattleArea& area, bool cleared);

} // namespace server
