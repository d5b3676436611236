/*
 * Shows a character's skill panel over a dimmed screen and turns the first deciding touch into a
 * single answer. Building fixes the nodes and whether the skill can fire; entering the scene
 * registers for touches, and the end of a touch is tested against the buttons. Each closing path
 * goes through answer(), which sets answered_ so that later touches are ignored.
 */
#include "windows/SkillDetail.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "sound/SoundManager.h"

#include <array>

using namespace engine;

// Returns null without a character, so callers must check the result.
SkillDetail* SkillDetail::create(Avator* character, Ref* target, Action action)
{
    if (!character) return nullptr;
    auto* window = makeAutoreleased<SkillDetail>();
    window->character_ = character;
    window->target_ = target;
    window->action_ = std::move(action);
    window->build();
    return window;
}

bool SkillDetail::knownKind(const std::string& skillType)
{
    static const std::array<const char*, 10> kinds = {"attack",     "heal",       "regenerate", "damegeUp", "damegeDown",
                                                      "criticalUp", "poison",     "goad",       "answer",   "attributeChange"};
    for (const char* kind : kinds)
        if (skillType == kind) return true;
    return false;
}

void SkillDetail::build()
{
    setCascadeOpacityEnabled(true);
    addChild(LayerColor::create(Color4B{0, 0, 0, 128}));
    Sprite* panel = records::frameSprite("battle_skill_select.png");
    panel->setCascadeOpacityEnabled(true);
    panel->setPosition(character_->position() + Vec2{280, 100});
    addChild(panel);
    panel_ = panel;
    if (Label* text = Label::create(character_->skillText(), "fonts/MTLmr3m.ttf", 20, {360, 90}, TextHAlignment::Left,
                                    TextVAlignment::Center)) {
        text->setColor({0, 0, 0});
        text->setPosition({203, 73});
        panel->addChild(text);
    }
    Sprite* close = records::frameSprite("GDT_closebutton.png");
    close->setPosition({400, 140});
    panel->addChild(close, 1);
    close_ = close;
    // A kind the battle cannot fire, or a skill without points to fill, never fires: the
    // battle would otherwise wait for an effect that never comes.
    const Avator& c = *character_;
    // Decided once, so points gained while the window is open do not enable the button. With a
    // maximum of 100, 100 points can fire and 99 cannot; a maximum of 0 is refused although 0 >= 0
    // holds.
    usable_ = knownKind(c.skillType) && c.skillPointMax > 0 && c.skillPoint >= c.skillPointMax;
    Sprite* fire = records::frameSprite(usable_ ? "battle_skill_fire.png" : "battle_skill_disabled.png");
    fire->setPosition({213, 31});
    panel->addChild(fire, 1);
    fire_ = fire;
}

void SkillDetail::onEnter()
{
    Node::onEnter();
    // Keeps a repeated enter from registering the delegate twice; onExit clears the flag so the
    // window can enter again.
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, kPriority, false);
        registered_ = true;
    }
}

void SkillDetail::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    Node::onExit();
}

bool SkillDetail::touchBegan(Touch*)
{
    return !answered_;
}

void SkillDetail::touchEnded(Touch* touch)
{
    if (answered_) return;
    // The buttons lie on the panel, so they are tested before it. A touch elsewhere on the panel,
    // or on a disabled fire button, leaves the window open.
    if (nodeContainsTouch(*close_, *touch)) return answer(-1, SoundManager::kDialogCancel);
    if (nodeContainsTouch(*fire_, *touch)) {
        if (usable_) answer(character_->id, SoundManager::kSelect);
        return;
    }
    if (nodeContainsTouch(*panel_, *touch)) return;
    answer(-1, SoundManager::kDialogCancel);
}

void SkillDetail::answer(int value, const char* sound)
{
    answered_ = true;
    SoundManager::sharedObject()->playSE(sound);
    // Removal may drop the last reference to the window, so hold keeps it alive until the end. The
    // action and target move into locals, which lets the callback run after the window has left
    // its parent with the target still held.
    RefPtr<SkillDetail> hold(this);
    Action action = std::move(action_);
    RefPtr<Ref> target = std::move(target_);
    removeFromParent();
    if (action) action(value);
}
