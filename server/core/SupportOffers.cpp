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

std::set<int64_t>& nobodyFor()
{
    static std::set<int64_t> accounts;
    return accounts;
}

} // namespace

void setOffersNobody(int64_t accountRow, bool nobody)
{
    std::lock_guard<std::mutex> lock(guard());
    if (nobody)
        nobodyFor().insert(accountRow);
    else
        nobodyFor().erase(accountRow);
}

bool offersNobody(int64_t accountRow)
{
    std::lock_guard<std::mutex> lock(guard());
    return nobodyFor().count(accountRow) > 0;
}

} // namespace server
