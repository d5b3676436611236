/*
 * Keeps a process-wide set of user ids behind one mutex, which both public functions lock before
 * they touch the set.
 */
#include "server/core/SupportOffers.h"

#include <mutex>
#include <set>

namespace server {
namespace {

std::mutex& guard()
{
    static std::mutex mutex;
    return mutex;
}

// Hold guard() for as long as the returned reference is used.
std::set<std::string>& nobodyFor()
{
    static std::set<std::string> accounts;
    return accounts;
}

} // namespace

void setOffersNobody(const std::string& userId, bool nobody)
{
    std::lock_guard<std::mutex> lock(guard());
    if (nobody)
        nobodyFor().insert(userId);
    else
        nobodyFor().erase(userId);
}

bool offersNobody(const std::string& userId)
{
    std::lock_guard<std::mutex> lock(guard());
    return nobodyFor().count(userId) > 0;
}

} // namespace server
