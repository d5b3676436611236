/*
 * Copies the shared configuration's party arrays into fixed-size values on each call, so callers
 * work on a snapshot that they can change freely.
 */
#include "windows/PartySlots.h"

#include "records/ArrayRead.h"
#include "state/GlobalConfig.h"

#include <algorithm>

namespace partyslots {

Parties read()
{
    Parties parties{};
    const engine::Array* all = GlobalConfig::sharedObject()->party.get();
    for (size_t p = 0; p < parties.size(); ++p) {
        const engine::Array* slots = records::arrayAt(all, p);
        for (size_t s = 0; s < parties[p].size(); ++s) parties[p][s] = records::intAt(slots, s);
    }
    return parties;
}

int mainParty()
{
    const int index = GlobalConfig::sharedObject()->mainParty;
    return index >= 0 && index <= 2 ? index : 0;
}

std::vector<int> members(const Party& party)
{
    std::vector<int> ids;
    for (int id : party)
        if (id > 0) ids.push_back(id);
    return ids;
}

// Looks through all twelve slots. Empty slots hold 0, so asking for id 0 answers true as soon as
// one slot is empty.
bool anyPartyHolds(int id)
{
    for (const Party& party : read())
        if (std::find(party.begin(), party.end(), id) != party.end()) return true;
    return false;
}

} // namespace partyslots
