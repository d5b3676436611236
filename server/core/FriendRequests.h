#pragma once

#include <cstdint>

#include "server/core/Command.h"

namespace server {

// Records a friend request from `account` to the player whose member number (friend code) is
// `memberId`; `sampleMember` says it names one of the content's sample players, who have no
// account. Refused with a CommandFailure for oneself, an unknown player, or a request sent before.
void sendFriendRequest(Session& db, const Account& account, int64_t memberId, bool sampleMember, int64_t now);

// Whether `account` has a request standing to the sample player `memberId`; the support list
// marks such a member, so that the battle does not offer to ask again.
bool sampleRequestSent(Session& db, const Account& account, int64_t memberId);

} // namespace server
