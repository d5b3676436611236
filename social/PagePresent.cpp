/*
 * Shows the gifts waiting in the present box and takes them one by one or all at once.
 * loadPresentList turns the arrays in GlobalConfig into Present records and rows. A tap builds a
 * presentGet command, take posts it, and getResult stores the reply in GlobalConfig and draws the
 * list again from there. A gift's row therefore stays until the server has answered.
 */
#include "social/PagePresent.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "net/ApiReply.h"
#include "records/Item.h"
#include "script/util/TKSutil.h"
#include "social/BoxPage.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

namespace {
constexpr int kPageHome = 500;
constexpr int kPageGacha = 900;
constexpr const char* kFallbackIcon = "present_icon_treasure.png";
} // namespace

PagePresent* PagePresent::create()
{
    auto* page = new PagePresent();
    page->autorelease();
    page->build();
    return page;
}

void PagePresent::build()
{
    const Size screen = Director::shared().visibleSize();
    const BoxPage parts = BoxPage::build(this);
    list_ = parts.list;
    home_ = parts.home;
    takeAll_ = PageParts::addFrame(this, "present_allget.png", {screen.width - 64, 400});
    loadPresentList();
}

// A gift of kind "item" uses the picture of the item it holds. If that item isn't found, it falls
// through to the name built from the kind, here present_icon_item.png.
std::string PagePresent::iconName(const Present& present)
{
    if (present.kind == "item") {
        if (Item* item = GlobalConfig::sharedObject()->findItemById(present.itemId))
            return "present_icon_" + item->imageKey + ".png";
    }
    return "present_icon_" + present.kind + ".png";
}

// Rebuilds presents_ and the rows together, so the index n stored as a row's tag fits presents_
// until the next call. Row 2 sits 130 + 210 = 340 below the top of the screen.
void PagePresent::loadPresentList()
{
    const Size screen = Director::shared().visibleSize();
    Array* box = GlobalConfig::sharedObject()->presents.get();
    const size_t count = box ? box->count() : 0;
    listHeight_ = PageParts::resetList(list_, count, 105, 130);
    presents_.clear();
    for (size_t n = 0; n < count; ++n) {
        RefPtr<Present> present(Present::load(box->at<Array>(n)));
        presents_.push_back(present);
        const float step = static_cast<float>(n);
        Sprite* row = PageParts::addRow(list_, "present_line.png", {screen.width / 2 - 30, screen.height - 130 - 105 * step},
                                        static_cast<int>(n), 0.05f * step);
        if (Label* message = PageParts::label(present->message, 19, {268, 84})) {
            message->setPosition({250, 48});
            row->addChild(message);
        }
        Sprite* icon = PageParts::picture(iconName(*present));
        // iconName can name a picture that doesn't exist; the fallback frame gives such a gift an
        // icon too.
        if (!icon) icon = PageParts::frame(kFallbackIcon);
        icon->setPosition({60, 50});
        row->addChild(icon);
        TKSutil::addNumStr(row, present->amount, "border_red_%c.png", {97, 16}, 27, 1, 0, TKSutil::kAlignRight);
        PageParts::addFrame(row, "present_accept.png", {468, 48}, kTakeTag);
    }
}

void PagePresent::tapped(Touch* touch)
{
    auto* sound = SoundManager::sharedObject();
    for (Node* row : list_->children()) {
        if (!hits(row->childByTag(kTakeTag), touch)) continue;
        const int index = row->tag();
        // The tag is checked against presents_ because onExit empties the records without touching
        // the rows.
        if (index < 0 || static_cast<size_t>(index) >= presents_.size()) return;
        sound->playSE(SoundManager::kSelect);
        RefPtr<Dictionary> command(Dictionary::create());
        command->setString("mode", "presentGet");
        // The server is told the gift's own id; the row index means nothing outside this page.
        command->setInt("presentId", presents_[static_cast<size_t>(index)]->presentId);
        take(command.get());
        return;
    }
    if (hits(home_, touch)) {
        sound->playSE(SoundManager::kDialogCancel);
        PageLinks::switchTo(kPageHome);
        return;
    }
    // With an empty box the button does nothing and no request goes out.
    if (hits(takeAll_, touch) && !presents_.empty()) {
        sound->playSE(SoundManager::kSelect);
        RefPtr<Dictionary> command(Dictionary::create());
        command->setString("mode", "presentGet");
        command->setBool("allGetMode", true);
        take(command.get());
    }
}

void PagePresent::take(Dictionary* command)
{
    // Take-all too: its reply brings the emptied box and the badge.
    postCommand(this, command, [this](ApiReply& reply) { getResult(reply); });
}

// Any reply that isn't ok shows its message and leaves the box as drawn. Otherwise GlobalConfig is
// updated first, since loadPresentList reads the presents from it, and the notice comes last, over
// the redrawn list.
void PagePresent::getResult(ApiReply& reply)
{
    if (!reply.ok()) {
        ErrorRestart::showError(reply.message);
        return;
    }
    // The callback leads to the gacha page. toGachaPage is static, so the lambda needs no pointer
    // to this page.
    GlobalConfig::sharedObject()->updateUserInfoQuestSelector(reply.doc, this, [] { toGachaPage(); });
    loadPresentList();
    PageLinks::refreshMenuBadges();
    GDTAlert::show("", kReceived, "", "ＯＫ", this, nullptr);
}

void PagePresent::toGachaPage()
{
    PageLinks::switchTo(kPageGacha);
}

void PagePresent::errorRestart()
{
    ErrorRestart::run();
}

void PagePresent::onExit()
{
    presents_.clear();
    ListPage::onExit();
}
