/*
 * Keeps a list of fault rules and hands them out one request at a time, oldest matching rule
 * first. Rules are added and used up under one mutex, so concurrent requests never share a count.
 */
#include "server/core/FaultInjector.h"

#include <algorithm>

namespace server {
namespace {

// Both lookups scan this table, so a mode without a row can't be asked for by name and prints as
// "?".
struct ModeName {
    FaultMode mode;
    std::string_view name;
};

constexpr ModeName kModeNames[] = {
    {FaultMode::Status500, "500"},    {FaultMode::Status404, "404"},     {FaultMode::Hang, "hang"},
    {FaultMode::Close, "close"},      {FaultMode::Garbage, "garbage"},   {FaultMode::Truncate, "truncate"},
    {FaultMode::Short, "short"},      {FaultMode::Late500, "500-late"},
};

} // namespace

std::optional<FaultMode> parseFaultMode(std::string_view name) {
    for (const auto& entry : kModeNames) {
        if (entry.name == name) return entry.mode;
    }
    return std::nullopt;
}

std::string_view faultModeName(FaultMode mode) {
    for (const auto& entry : kModeNames) {
        if (entry.mode == mode) return entry.name;
    }
    return "?";
}

void FaultInjector::add(FaultMode mode, long long count, std::string pathPrefix, std::chrono::milliseconds hang) {
    // Clamped while still long long, since narrowing a huge count to int first could turn it
    // negative.
    const int clampedCount = static_cast<int>(std::clamp<long long>(count, 1, kMaxCount));
    hang = std::clamp(hang, std::chrono::milliseconds(0), std::chrono::milliseconds(kMaxHang));
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{mode, clampedCount, std::move(pathPrefix), hang});
}

void FaultInjector::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::optional<Fault> FaultInjector::take(std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        // A path shorter than the prefix yields a shorter piece and doesn't match; an empty prefix
        // matches every path.
        if (path.substr(0, it->pathPrefix.size()) != it->pathPrefix) continue;
        Fault fault{it->mode, it->hang};
        // The fault was copied out above because erasing destroys the rule.
        if (--it->remaining <= 0) rules_.erase(it);
        return fault;
    }
    return std::nullopt;
}

long long FaultInjector::pending() const {
    std::lock_guard lock(mutex_);
    long long total = 0;
    for (const auto& rule : rules_) total += rule.remaining;
    return total;
}

} // namespace server
