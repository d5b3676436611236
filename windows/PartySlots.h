#pragma once

#include <array>
#include <vector>

// The player's three parties of four slots as the server last sent them. A party or slot the
// reply left out (or sent as something other than a number) reads as an empty slot (0), and a
// main-party index outside 0..2 as party 0, so a short or damaged reply never reads past an end.
namespace partyslots {

using Party = std::array<int, 4>;
using Parties = std::array<Party, 3>;

Parties read();
int mainParty();
// The ids above 0 of one party, in slot order.
std::vector<int> members(const Party& party);
bool anyPartyHolds(int id);

} // namespace partyslots
