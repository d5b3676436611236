/*
 * Runs the shop panel from its opening growth to its closing answer. Entering the scene registers
 * for touches and requests the item list; the list reply and the purchase reply come back through
 * the same handler, which refreshes the key count, replaces the items and rebuilds the rows. Rows
 * and items are parallel vectors, so a row's index is what leads from a tapped button to the item
 * being bought. A purchase goes from the tap through a confirmation dialog to a second request.
 * Closing first blocks further taps, then shrinks the panel and only afterwards removes the shop
 * and calls the selector.
 */
#include "gacha/PageShop.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "gacha/GachaCommon.h"
#include "net/GdtHttpRequest.h"
#include "records/ArrayRead.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

using namespace engine;

namespace {

constexpr const char* kAtlas = "shop_images.plist";
constexpr float kGrowTime = 0.3f;
constexpr float kDragDistance = 5;

} // namespace

PageShop* PageShop::create()
{
    auto* shop = new PageShop();
    shop->autorelease();
    shop->build();
    return shop;
}

void PageShop::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas);
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);

    panel_ = gacha::frameOrBlank("shop_base.png");
    panel_->setPosition({screen.width / 2, screen.height / 2});
    // The panel starts at nothing so that onEnter() can grow it to full size.
    panel_->setScale(0);
    panel_->setCascadeOpacityEnabled(true);
    addChild(panel_);

    // The clip window is 490 - 105 = 385 high and hides rows scrolled above or below it.
    ClippingNode* clip = ClippingNode::create(Rect{0, kListBottom, screen.width, kListTop - kListBottom});
    panel_->addChild(clip);
    list_ = ScrollNode::createWithPriority(screen.width, screen.height, kListPriority, 1);
    clip->addChild(list_);

    cancel_ = gacha::frameOrBlank("GDT_cancel.png");
    cancel_->setPosition({435, 45});
    panel_->addChild(cancel_);
    keyNode_ = Node::create();
    keyNode_->setCascadeOpacityEnabled(true);
    panel_->addChild(keyNode_);
    updateKey();
}

void PageShop::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, kTouchPriority, true);
    registered_ = true;
    // Entering the scene again only restores the touch registration; the growth and the first
    // request happen once.
    if (shown_) return;
    shown_ = true;
    panel_->runAction(EaseOut::create(ScaleTo::create(kGrowTime, 1), 2));
    open_ = true;
    requestItemList();
}

void PageShop::onExit()
{
    // The reply observer captures this, so it must not stay registered after the shop has left the
    // scene.
    NotificationCenter::shared().removeAllObservers(this);
    if (registered_) TouchDispatcher::shared().removeDelegate(this);
    registered_ = false;
    SpriteFrameCache::shared().removeSpriteFramesFromFile(kAtlas);
    rows_.clear();
    Node::onExit();
}

void PageShop::post(const std::string& mode, int itemId)
{
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", mode);
    request->setString("userId", GlobalConfig::sharedObject()->userId);
    // The item number is sent only with a purchase; the list request passes 0, which is dropped
    // here.
    if (mode == "shopItemBuy") request->setInt("itemId", itemId);
    // Observing before posting means that even a reply delivered at once would find its handler.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { itemListResult(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void PageShop::requestItemList()
{
    post("shopItemList", 0);
}

void PageShop::itemListResult(Ref* note)
{
    ApiReply reply;
    // A reply that is not accepted leaves the items and rows already on screen as they were.
    if (!gacha::takeReply(this, note, reply)) return;
    GlobalConfig& config = *GlobalConfig::sharedObject();
    if (reply.doc.HasMember("userId")) {
        config.updateUserInfo(reply.doc);
        updateKey();
    }
    if (reply.doc.HasMember("itemBuy")) GDTAlert::show("購入完了", "アイテムを購入致しました", "", "OK", this, nullptr);
    // The old items go before the new list is looked up, so an accepted reply without a
    // "shopItems" array gives an empty shop.
    items_.clear();
    auto list = reply.doc.FindMember("shopItems");
    if (list != reply.doc.MemberEnd() && list->value.IsArray()) {
        RefPtr<Array> entries(TKSutil::json2array(list->value));
        for (const auto& entry : *entries) {
            // An entry that is not an array becomes null in the cast, and create() answers null
            // for it as it does for a malformed one, so neither makes a row.
            if (ShopItem* item = ShopItem::create(dynamic_cast<Array*>(entry.get()))) items_.emplace_back(item);
        }
    }
    listUpdate();
}

void PageShop::updateKey()
{
    // The digits are nodes added afresh each time, so the previous ones must go first or the two
    // numbers would overlap.
    keyNode_->removeAllChildren();
    TKSutil::addNumStr(keyNode_, GlobalConfig::sharedObject()->key, "point_%c.png", {833, 525}, 11, 1, 0, TKSutil::kAlignRight);
}

// Rebuilds every row from items_. Row i must stand for item i, because onBuyButton() uses one
// index for both.
void PageShop::listUpdate()
{
    const Size screen = Director::shared().visibleSize();
    list_->removeAllChildren();
    rows_.clear();
    // The height grows with the rows on top of a fixed 288: three items give 3 * 140 + 288 = 708.
    list_->setScrollSize(screen.width, static_cast<float>(items_.size()) * kRowStep + 288);
    for (size_t i = 0; i < items_.size(); ++i) {
        const ShopItem& item = *items_[i];
        Sprite* row = gacha::frameOrBlank("shop_item_base.png");
        // Rows run downwards from y 410: the third, i = 2, sits at 410 - 280 = 130.
        row->setPosition({590, 410 - kRowStep * static_cast<float>(i)});
        list_->addChild(row, 0, static_cast<int>(i));
        // A row whose picture cannot be had is still shown and can still be bought from.
        if (Sprite* picture = gacha::downloadedPicture(item.picture + ".png")) {
            picture->setScale(0.23f);
            picture->setPosition({57, 72});
            row->addChild(picture);
        }
        Node* price = Node::create();
        row->addChild(price);
        TKSutil::addNumStr(price, item.price, "point_%c.png", {267, 48}, 14, 1.3f, 0, TKSutil::kAlignRight);
        if (Label* name = Label::create(item.name, "fonts/MTLmr3m.ttf", 22, {400, 40}, TextHAlignment::Left)) {
            name->setColor({0, 0, 0});
            name->setPosition({318, 92});
            row->addChild(name);
        }
        if (!item.unlimited) {
            Sprite* badge = gacha::frameOrBlank("shop_limited.png");
            badge->setPosition({412, 96});
            row->addChild(badge);
        }
        Sprite* buy = gacha::frameOrBlank("shop_buy.png");
        buy->setPosition({380, 47});
        row->addChild(buy, 0, kBuyTag);
        rows_.push_back(row);
    }
}

// Claims every touch, even one outside the panel, since a tap there closes the shop in
// touchEnded().
bool PageShop::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    dragging_ = false;
    list_->touchesBegan({touch});
    return true;
}

void PageShop::touchMoved(Touch* touch)
{
    // Only vertical travel counts, and once set the flag lasts until the next touch begins. From y
    // 300, a move to 305 is still a tap, 306 is a drag, and returning to 300 does not undo it.
    if (std::abs(touch->location().y - touchStart_.y) > kDragDistance) dragging_ = true;
    if (dragging_) list_->touchesMoved({touch});
}

// Returns true whenever a buy button was hit, even if the player lacks the keys, so that the
// caller does not go on to test for closing.
bool PageShop::onBuyButton(Touch* touch)
{
    // Rows scrolled out of the visible band are clipped away and cannot be bought from.
    const Vec2 inPanel = panel_->convertToNodeSpace(touch->location());
    if (inPanel.y < kListBottom || inPanel.y > kListTop) return false;
    for (size_t i = 0; i < rows_.size() && i < items_.size(); ++i) {
        Node* button = rows_[i]->childByTag(kBuyTag);
        if (!button || !nodeContainsTouch(*button, *touch)) continue;
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        const ShopItem& item = *items_[i];
        // Having exactly the price is enough: 5 keys buy an item costing 5.
        if (GlobalConfig::sharedObject()->key < item.price) {
            GDTAlert::show("確認", "キーが足りません", "", "OK", this, nullptr);
        } else {
            // The dialog's answer carries only which button was pressed, so the item is remembered
            // here for buyAnswer().
            chosenItem_ = item.itemId;
            GDTAlert::show("確認", "「" + item.name + "」を購入します、よろしいですか？", this,
                           [this](Ref* answer) { buyAnswer(answer); });
        }
        return true;
    }
    return false;
}

void PageShop::touchEnded(Touch* touch)
{
    // The list hears the end of the touch before any early return, so it is not left in the middle
    // of a scroll.
    list_->touchesEnded({touch});
    if (dragging_ || !open_) return;
    if (onBuyButton(touch)) return;
    if (nodeContainsTouch(*cancel_, *touch) || !nodeContainsTouch(*panel_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        close();
    }
}

void PageShop::buyAnswer(Ref* answer)
{
    auto* pressed = dynamic_cast<Integer*>(answer);
    // Only an Integer of 1 confirms the purchase; any other answer, null included, sends nothing.
    if (pressed && pressed->value() == 1) post("shopItemBuy", chosenItem_);
}

void PageShop::close()
{
    // Cleared before the animation starts, so taps during the 0.3 seconds of shrinking can neither
    // buy nor close a second time.
    open_ = false;
    // The callback holds this reference, keeping the shop alive until end() has run.
    RefPtr<PageShop> self(this);
    panel_->runAction(Sequence::create({EaseIn::create(ScaleTo::create(kGrowTime, 0), 2), CallFunc::create([self] { self->end(); })}));
}

void PageShop::end()
{
    // Leaving the parent may drop the last outside reference, so the shop holds itself until this
    // method returns.
    RefPtr<PageShop> self(this);
    // Selector and target move into locals, so the target outlives the call and the selector runs
    // after the shop is off the screen.
    auto selector = std::move(selector_);
    RefPtr<Ref> target = std::move(target_);
    removeFromParent();
    if (selector) selector(String::create(""));
}
