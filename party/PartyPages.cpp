#include "party/PartyPages.h"

#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "party/PageTraining.h"

void registerPartyPages()
{
    PageRegistry::registerPage(MainLayer::kPageTraining, [](engine::Dictionary*) -> engine::Node* { return PageTraining::create(); });
}
