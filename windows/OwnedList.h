#pragma once

#include "engine/Ref.h"

#include <vector>

class Avator;
class Weapon;

// The player's characters or weapons in list order: by id, largest first, then stably by the
// sort key of the character list's settings (largest first for order 1), so records with equal
// values keep the larger id first. With `filtered`, only records whose attribute is 0 or shares
// a bit with the list's attribute filter.
namespace ownedlist {

struct Order {
    unsigned attributeMask = 15;
    int sortType = 1000;
    int order = 1;
};

// The character list's settings of the player state.
Order currentOrder();

std::vector<engine::RefPtr<Avator>> avators(const Order& order, bool filtered);
std::vector<engine::RefPtr<Weapon>> weapons(const Order& order, bool filtered);

} // namespace ownedlist
