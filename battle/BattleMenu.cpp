/*
 * Draws the battle's pause menu over a dimmed screen and turns a tap into one answer for the
 * caller. Each tap goes through touchBegan: the retire picture first asks in an alert, the back
 * picture answers at once, and the two speed pictures change and save the setting while the menu
 * stays open. Both ways out meet in answer, which lets a single call through, takes the menu off
 * the screen and then runs the caller's action.
 */
#include "battle/BattleMenu.h"

#include "engine/Director.h"
#include "engine/Value.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "records/RecordImages.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

namespace {

bool hit(Node* node, Touch* touch)
{
    return node && touchInArea(*node, *touch, Rect(0, 0, node->contentSize().width, node->contentSize().height));
}

} // namespace

BattleMenu* BattleMenu::create(Ref* target, Action action)
{
    auto* menu = makeAutoreleased<BattleMenu>();
    menu->action_ = std::move(action);
    menu->build();
    return menu;
}

void BattleMenu::build()
{
    const Size w = Director::shared().winSize();
    addChild(LayerColor::create(Color4B{0, 0, 0, 160}));
    auto place = [&](const char* frame, Vec2 at) {
        Sprite* sprite = records::frameSprite(frame);
        sprite->setPosition(at);
        addChild(sprite);
        return sprite;
    };
    retire_ = place("battle_menu_retire.png", {w.width / 2 + 110, w.height - 200});
    back_ = place("battle_menu_back.png", {w.width / 2 + 110, w.height - 400});
    normal_ = place("battle_menu_normalspeed.png", {w.width / 2 + 340, w.height - 200});
    fast_ = place("battle_menu_fastspeed.png", {w.width / 2 + 340, w.height - 400});
    showSpeed();
}

void BattleMenu::showSpeed()
{
    // The exact comparison works because touchBegan stores 0.5f itself; a speed of any other value
    // lights the normal button.
    const bool fast = GlobalConfig::sharedObject()->battleSpeed == 0.5f;
    normal_->setColor(fast ? Color3B{128, 128, 128} : Color3B{255, 255, 255});
    fast_->setColor(fast ? Color3B{255, 255, 255} : Color3B{128, 128, 128});
}

void BattleMenu::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, -1, true);
}

void BattleMenu::onExit()
{
    TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    Node::onExit();
}

bool BattleMenu::touchBegan(Touch* touch)
{
    // Returns true even where nothing is hit, so the menu claims the touch. Taps do nothing once
    // an answer is given or while an alert is up.
    if (answered_ || GDTAlert::isDisplayed()) return true;
    SoundManager* sound = SoundManager::sharedObject();
    GlobalConfig* config = GlobalConfig::sharedObject();
    if (hit(retire_, touch)) {
        sound->playSE(SoundManager::kSelect);
        // Keeps the menu alive until the alert replies. A reply that is not an Integer counts as
        // 0, which retireAnswer ignores, leaving the menu open.
        RefPtr<BattleMenu> hold(this);
        GDTAlert::show("確認", "バトルを中断してメニューへ戻ります、よろしいですか？\n（バトル中に取得したアイテムはすべて破棄されます）",
                       this, [hold](Ref* result) {
                           auto* number = dynamic_cast<Integer*>(result);
                           hold->retireAnswer(number ? number->value() : 0);
                       });
    } else if (hit(back_, touch)) {
        sound->playSE(SoundManager::kDialogCancel);
        answer(2);
    } else if (hit(normal_, touch) || hit(fast_, touch)) {
        sound->playSE(SoundManager::kSelect);
        config->battleSpeed = hit(fast_, touch) ? 0.5f : 1.0f;
        config->saveObject();
        showSpeed();
    }
    return true;
}

void BattleMenu::retireAnswer(int value)
{
    if (value == 1) answer(1);
}

void BattleMenu::answer(int value)
{
    if (answered_) return;
    answered_ = true;
    // Leaving the parent may drop the last other reference, so hold keeps this object valid until
    // the action has returned.
    RefPtr<BattleMenu> hold(this);
    Action action = action_;
    removeFromParent();
    if (action) action(value);
}
