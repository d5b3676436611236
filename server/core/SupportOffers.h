#pragma once

#include <string>

namespace server {

// Accounts to which "extraMember" offers nobody. Only the test state command sets it (with
// --test-control), so a test can play the battle start from an empty offer against the real
// command. Held in memory by user id: a test's server lives only as long as its test.
void setOffersNobody(const std::string& userId, bool nobody);
bool offersNobody(const std::string& userId);

} // namespace server
