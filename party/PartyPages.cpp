/*
 * Ties three page ids to lambdas that run create() when called. Each ignores its Dictionary
 * argument, and the explicit return type turns the page pointer into a plain engine::Node*.
 */
#include "party/PartyPages.h"

#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "party/PageFormation.h"
#include "party/PageTraining.h"
#include "party/PageWeapon.h"

void registerPartyPages()
{
    PageRegistry::registerPage(MainLayer::kPageFormation, [](engine::Dictionary*) -> engine::Node* { return PageFormation::create(); });
    PageRegistry::registerPage(MainLayer::kPageTraining, [](engine::Dictionary*) -> engine::Node* { return PageTraining::create(); });
    PageRegistry::registerPage(MainLayer::kPageWeapon, [](engine::Dictionary*) -> engine::Node* { return PageWeapon::create(); });
}
