/*
 * Turns the raw arrays of the player state into character or weapon records, filters them by
 * attribute when asked, and returns them sorted. The state's lists are only read; the sorting
 * happens on a new vector that holds its own references.
 */
#include "windows/OwnedList.h"

#include "engine/Array.h"
#include "records/Avator.h"
#include "records/Weapon.h"
#include "state/GlobalConfig.h"

#include <algorithm>

using namespace engine;

namespace ownedlist {
namespace {

template <class Record>
void sortRecords(std::vector<RefPtr<Record>>& records, const Order& order)
{
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a->id > b->id; });
    // This sort must be stable to keep the id order among equal keys. Ids 3, 9, 5 with keys 10,
    // 10, 20 give 5, 9, 3 for order 1 and 9, 3, 5 for any other value.
    std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
        const int x = a->sortNum(order.sortType), y = b->sortNum(order.sortType);
        return order.order == 1 ? x > y : x < y;
    });
}

// With mask 5, attribute 4 passes and 2 does not; 0 passes under every mask.
bool passes(int attribute, const Order& order, bool filtered)
{
    return !filtered || attribute == 0 || (static_cast<unsigned>(attribute) & order.attributeMask) != 0;
}

} // namespace

Order currentOrder()
{
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    return {config.sortAttribute, static_cast<int>(config.sortType), static_cast<int>(config.sortOrder)};
}

std::vector<RefPtr<Avator>> avators(const Order& order, bool filtered)
{
    std::vector<RefPtr<Avator>> list;
    for (const auto& item : *GlobalConfig::sharedObject()->avators) {
        Avator* avator = Avator::load(dynamic_cast<const Array*>(item.get()));
        if (avator && passes(avator->effectiveAttribute, order, filtered)) list.emplace_back(avator);
    }
    sortRecords(list, order);
    return list;
}

std::vector<RefPtr<Weapon>> weapons(const Order& order, bool filtered)
{
    std::vector<RefPtr<Weapon>> list;
    for (const auto& item : *GlobalConfig::sharedObject()->weapons) {
        Weapon* weapon = Weapon::load(dynamic_cast<const Array*>(item.get()));
        if (weapon && passes(weapon->attribute, order, filtered)) list.emplace_back(weapon);
    }
    sortRecords(list, order);
    return list;
}

} // namespace ownedlist
