#include "main/PageRegistry.h"

#include "main/BuiltPages.h"

#include <map>

namespace PageRegistry {
namespace {

std::map<int, Maker>& makers()
{
    // Filled on first use, so the pages of the program are there before any lookup and a
    // test may replace or remove them afterwards.
    static std::map<int, Maker> table = builtPages();
    return table;
}

} // namespace

void registerPage(int number, Maker maker)
{
    makers()[number] = std::move(maker);
}

void unregisterPage(int number)
{
    makers().erase(number);
}

bool isRegistered(int number)
{
    return makers().count(number) != 0;
}

void restoreBuiltPages()
{
    makers() = builtPages();
}

engine::Node* makePage(int number, engine::Dictionary* params)
{
    auto found = makers().find(number);
    if (found == makers().end() || !found->second) return nullptr;
    return found->second(params);
}

} // namespace PageRegistry
