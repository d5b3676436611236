/*
 * Shows the player's items as rows to read; the one tap it answers is the home button. build takes
 * the list and that button from BoxPage, then drawList turns the arrays in GlobalConfig into Item
 * records and rows. The page sends no request of its own, so it shows the items as GlobalConfig
 * holds them when it is built.
 */
#include "social/PageItem.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "script/util/TKSutil.h"
#include "social/BoxPage.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

namespace {
constexpr int kPageHome = 500;
} // namespace

PageItem* PageItem::create()
{
    auto* page = new PageItem();
    page->autorelease();
    page->build();
    return page;
}

void PageItem::build()
{
    const BoxPage parts = BoxPage::build(this);
    list_ = parts.list;
    home_ = parts.home;
    // Draws into list_, so it has to follow the assignment above.
    drawList();
}

void PageItem::drawList()
{
    const Size screen = Director::shared().visibleSize();
    Array* owned = GlobalConfig::sharedObject()->items.get();
    const size_t count = owned ? owned->count() : 0;
    listHeight_ = PageParts::resetList(list_, count, 105, 130);
    items_.clear();
    for (size_t n = 0; n < count; ++n) {
        RefPtr<Item> item(Item::load(owned->at<Array>(n)));
        items_.push_back(item);
        const float step = static_cast<float>(n);
        // 105 is also the step given to resetList. Row 2 sits 130 + 210 = 340 below the top of the
        // screen.
        Sprite* row = PageParts::addRow(list_, "present_line.png", {screen.width / 2 - 30, screen.height - 130 - 105 * step},
                                        static_cast<int>(n), 0.05f * step);
        // Pointers spare a copy of both strings; item keeps them alive through the loop.
        const std::pair<const std::string*, float> texts[] = {{&item->keyText, 48}, {&item->description, 24}};
        for (const auto& [text, y] : texts) {
            if (Label* label = PageParts::label(*text, 19, {268, 84})) {
                label->setPosition({250, y});
                row->addChild(label);
            }
        }
        // An item without a picture shows its texts and count alone.
        if (Sprite* icon = PageParts::picture("present_icon_" + item->imageKey + ".png")) {
            icon->setPosition({60, 50});
            row->addChild(icon);
        }
        TKSutil::addNumStr(row, item->count, "border_red_%c.png", {500, 16}, 27, 1, 0, TKSutil::kAlignRight);
    }
}

void PageItem::tapped(Touch* touch)
{
    if (!hits(home_, touch)) return;
    SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
    PageLinks::switchTo(kPageHome);
}

void PageItem::onExit()
{
    // The frame cache is shared, so a page that needs this atlas afterwards has to load it again.
    SpriteFrameCache::shared().removeSpriteFramesFromFile(BoxPage::kAtlas);
    items_.clear();
    ListPage::onExit();
}
