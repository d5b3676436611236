/*
 * Runs a window for trading points for keys: the player builds up an amount, confirms it in an
 * alert, and the amount goes to the server. The pending amount is in exchange_ and the last known
 * balance in owned_; refresh() draws digits and button faces from them, so it must run after
 * either changes. Control passes from touchBegan through the alert's callback and confirm to
 * changeResult, which takes the new balance from the reply.
 */
#include "net/PointChange.h"

#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/SequenceActions.h"
#include "engine/actions/TransformActions.h"
#include "net/ApiReply.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageParts.h"

#include <cstdio>

using namespace engine;

PointChange* PointChange::create()
{
    auto* window = new PointChange();
    window->autorelease();
    window->build();
    return window;
}

void PointChange::build()
{
    const Size screen = Director::shared().visibleSize();
    addChild(LayerColor::create({0, 0, 0, 162}, screen.width, screen.height));
    window_ = PageParts::addFrame(this, "option_point_base.png", {screen.width / 2, screen.height / 2});
    // Starts at nothing so that onEnter can grow it; buttons and digits are its children and scale
    // along.
    window_->setScale(0);
    auto button = [&](const char* name, Vec2 at) { return PageParts::addFrame(window_, name, at); };
    cancel_ = button("option_point_cancel.png", {700, 50});
    plus_ = button("option_point_plus.png", {320, 170});
    minus_ = button("option_point_minus.png", {130, 170});
    change_ = button("option_point_change.png", {670, 170});
    ownedDigits_ = Node::create();
    exchangeDigits_ = Node::create();
    window_->addChild(ownedDigits_);
    window_->addChild(exchangeDigits_);
    owned_ = GlobalConfig::sharedObject()->point;
    exchange_ = 0;
    refresh();
}

void PointChange::refresh()
{
    // Each call adds new digit nodes, so without this the old numbers would stay underneath.
    ownedDigits_->removeAllChildren();
    exchangeDigits_->removeAllChildren();
    TKSutil::addNumStrWithColor(ownedDigits_, owned_, kDigits, {790, 444}, 15, 1, Color3B{255, 211, 7});
    TKSutil::addNumStr(exchangeDigits_, exchange_, kDigits, {320, 298}, 15, 1, 0, TKSutil::kAlignRight);
    TKSutil::addNumStr(exchangeDigits_, keysFor(exchange_), kDigits, {770, 298}, 15, 1, 0, TKSutil::kAlignRight);
    plus_->setSpriteFrame(plusEnabled() ? "option_point_plus.png" : "option_point_plus_disabled.png");
    minus_->setSpriteFrame(minusEnabled() ? "option_point_minus.png" : "option_point_minus_disabled.png");
    change_->setSpriteFrame(minusEnabled() ? "option_point_change.png" : "option_point_change_disabled.png");
}

void PointChange::onEnter()
{
    Node::onEnter();
    // onExit clears the flag, so the window registers once per stay in the scene and again if it
    // returns.
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, -1, true);
        registered_ = true;
    }
    window_->runAction(ScaleTo::create(0.2f, 1));
}

void PointChange::onExit()
{
    if (registered_) TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    registered_ = false;
    NotificationCenter::shared().removeAllObservers(this);
    Node::onExit();
}

bool PointChange::touchBegan(Touch* touch)
{
    // While the window shrinks, touches are still claimed but do nothing, so a second tap on
    // cancel cannot restart close().
    if (closing_) return true;
    auto* sound = SoundManager::sharedObject();
    if (nodeContainsTouch(*plus_, *touch) && plusEnabled()) {
        sound->playSE(SoundManager::kSelect);
        // Only the pending amount moves; the balance shown stays whole until the server has
        // replied.
        exchange_ += kStep;
        refresh();
    } else if (nodeContainsTouch(*minus_, *touch) && minusEnabled() && exchange_ >= kStep) {
        sound->playSE(SoundManager::kSelect);
        // The branch requires at least kStep, so the amount cannot fall below zero.
        exchange_ -= kStep;
        refresh();
    } else if (nodeContainsTouch(*change_, *touch) && minusEnabled()) {
        sound->playSE(SoundManager::kSelect);
        char text[128];
        // In UTF-8 the fixed text takes 64 bytes and two ints at most 22, so 87 with the
        // terminator fit.
        std::snprintf(text, sizeof text, "%iポイントを鍵%i個に交換します\nよろしいですか？", exchange_, keysFor(exchange_));
        // Any result but the Integer 1 sends nothing and leaves the pending amount as it was.
        GDTAlert::show("確認", text, "キャンセル", "交換", this, [this](Ref* result) {
            auto* answer = dynamic_cast<Integer*>(result);
            if (answer && answer->value() == 1) confirm();
        });
    } else if (nodeContainsTouch(*cancel_, *touch)) {
        sound->playSE(SoundManager::kDialogCancel);
        close();
    }
    return true;
}

void PointChange::confirm()
{
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "pointChange");
    command->setInt("point", exchange_);
    postCommand(this, command.get(), [this](ApiReply& reply) { changeResult(reply); });
}

void PointChange::changeResult(ApiReply& reply)
{
    if (!reply.ok()) {
        ErrorRestart::showError(reply.message);
        return;
    }
    GlobalConfig* config = GlobalConfig::sharedObject();
    // Must come before config->point is read, or owned_ would keep the old balance.
    config->updateUserInfo(reply.doc);
    exchange_ = 0;
    owned_ = config->point;
    refresh();
    GDTAlert::show("確認", "ポイントを交換致しました。", "", "ＯＫ", this, nullptr);
}

void PointChange::close()
{
    closing_ = true;
    // Ends an opening animation still running, which would otherwise scale against the closing
    // one.
    window_->stopAllActions();
    window_->runAction(Sequence::create({ScaleTo::create(0.2f, 0), CallFunc::create([this] { removeFromParent(); }, this)}));
}
