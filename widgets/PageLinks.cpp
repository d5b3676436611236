/*
 * Holds four callbacks and forwards each request to the matching one if it is installed. Setting a
 * callback replaces the earlier one, and setting an empty one uninstalls it.
 */
#include "widgets/PageLinks.h"

namespace PageLinks {
namespace {

// Built on first use, like the three below, so it is ready even for a caller that runs during
// static initialisation.
Switcher& switcher()
{
    static Switcher installed;
    return installed;
}

std::function<void()>& badgeRefresher()
{
    static std::function<void()> installed;
    return installed;
}

std::function<bool(int)>& pageChecker()
{
    static std::function<bool(int)> installed;
    return installed;
}

Maker& maker()
{
    static Maker installed;
    return installed;
}

} // namespace

void setMaker(Maker next)
{
    maker() = std::move(next);
}

engine::Node* makePage(int number, engine::Dictionary* params)
{
    // The test comes first because calling an empty std::function throws.
    return maker() ? maker()(number, params) : nullptr;
}

void setSwitcher(Switcher next)
{
    // Stays installed until replaced, so whatever it captures by pointer must live that long.
    switcher() = std::move(next);
}

void setBadgeRefresher(std::function<void()> refresher)
{
    badgeRefresher() = std::move(refresher);
}

void setPageChecker(std::function<bool(int number)> checker)
{
    pageChecker() = std::move(checker);
}

bool hasPage(int number)
{
    return pageChecker() && pageChecker()(number);
}

void switchTo(int number, engine::Dictionary* params)
{
    if (switcher()) switcher()(number, params);
}

void refreshMenuBadges()
{
    if (badgeRefresher()) badgeRefresher()();
}

} // namespace PageLinks
