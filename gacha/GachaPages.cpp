/*
 * Registers factories with the page registry and the overlay routes, so pages are created on
 * request and other code need not know their classes.
 */
#include "gacha/GachaPages.h"

#include "engine/Value.h"
#include "gacha/PageGacha.h"
#include "gacha/PageShop.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "widgets/Routes.h"

namespace gacha {

void install()
{
    PageRegistry::registerPage(MainLayer::kPageGacha, [](engine::Dictionary*) -> engine::Node* { return PageGacha::create(); });
    Routes::setOverlay(Routes::kShop, [](engine::Node* parent, int zOrder, std::function<void()> onClose) -> engine::Node* {
        PageShop* shop = PageShop::create();
        // An empty onClose leaves the shop without a selector.
        if (onClose) shop->setSelector([onClose](engine::Ref*) { onClose(); });
        parent->addChild(shop, zOrder);
        return shop;
    });
}

} // namespace gacha
