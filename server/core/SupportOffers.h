#pragma once

#include <cstdint>

namespace server {

// Accounts to which "extraMember" offers nobody. Only the test state command sets it (with
// --test-control), so a test can play the battle start from an empty offer against the real
// command. Held in memory: a test's server lives only as long as its test.
void setOffersNobody(int64_t accountRow, bool nobody);
bool offersNobody(int64_t accountRow);

} // namespace server
