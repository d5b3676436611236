#pragma once

#include <string>

// The party and support-member choice before the battle of a quest area, opened over the page
// shown now: the test driver's `member-select AREA`, until the quest map opens it itself.
namespace MemberSelectStart {

// Registers the driver command.
void install();
// False with `failure` when no page is shown. A chosen party starts the battle through the
// scene routes; without a battle route the choice stays in GlobalConfig and nothing starts.
bool open(const std::string& areaId, std::string& failure);
// How the last choice ended: "battle" (started), "no battle" (no route), "cancelled",
// "formation", or empty while none has ended.
const std::string& lastOutcome();

} // namespace MemberSelectStart
