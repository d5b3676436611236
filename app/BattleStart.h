#pragma once

#include <string>

// Starting a battle from outside the quest map: the test driver's `battle AREA PARTY
// [SUPPORT]` and the shell's `--battle AREA`, both as the quest map starts one.
namespace BattleStart {

// The scene routes of the game (title, main, battle) and the driver command.
void install();
// Replaces the running scene by the battle of `areaId` with party `partyIdx`; with a support
// member id above 0 it first asks the server for the support list and takes that member
// (none when it is not offered). False with `failure` for an unusable party number.
bool start(const std::string& areaId, int partyIdx, int supportMemberId, std::string& failure);
// After the next completed login the battle of `areaId` starts with party `partyIdx`, or with
// the main party when it is below 0.
void startAfterLogin(const std::string& areaId, int partyIdx = -1);

} // namespace BattleStart
