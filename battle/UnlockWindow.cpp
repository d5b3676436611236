/*
 * Checks a block's unlock conditions against the player's state in GlobalConfig and offers the
 * choice to unlock or go back. build() evaluates the conditions once and records the outcome in
 * the unlock button's tag, which touchBegan() reads, so progress made while the window is open
 * does not change it. Both buttons end in answer(), which reports the choice and removes the
 * window.
 */
#include "battle/UnlockWindow.h"

#include "sound/SoundManager.h"
#include "battle/WindowSprite.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "records/ArrayRead.h"
#include "state/GlobalConfig.h"

#include <climits>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";


// Entries that do not read as numbers are skipped, and a missing or empty list matches no kind.
bool targetHasKind(const Array* targets, int kind)
{
    if (!targets) return false;
    for (const auto& item : *targets) {
        double value;
        if (readNumber(item.get(), value) && toInt32(value) == kind) return true;
    }
    return false;
}

// An owned character of a kind in "target" whose element `index` reaches `minimum`.
bool ownedCharacterReaches(const Dictionary& condition, size_t index, int minimum)
{
    const Array* targets = condition.getArray("target");
    for (const auto& item : *GlobalConfig::sharedObject()->avators) {
        auto* character = dynamic_cast<const Array*>(item.get());
        // Element 1 of an owned character is the kind that "target" lists.
        if (!character || !targetHasKind(targets, records::intAt(character, 1))) continue;
        // One character has to pass both tests: with target [7] and minimum 50, a kind 7 at 40 and
        // a kind 8 at 60 do not meet the condition together.
        if (records::intAt(character, index) >= minimum) return true;
    }
    return false;
}

} // namespace

bool UnlockWindow::conditionMet(const Dictionary& condition)
{
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    const std::string type = condition.getString("type");
    // Element 0 always reaches INT_MIN: any owned character of those kinds counts.
    if (type == "avator") return ownedCharacterReaches(condition, 0, INT_MIN);
    if (type == "ring") return config.ring >= condition.getInt("ringCount");
    // The number passed here and in the next two lines is the element of the character's array
    // that is compared with the condition's value.
    if (type == "overlimit") return ownedCharacterReaches(condition, 6, condition.getInt("overlimit"));
    if (type == "awake") return ownedCharacterReaches(condition, 26, condition.getInt("awake"));
    if (type == "level") return ownedCharacterReaches(condition, 3, condition.getInt("level"));
    if (type == "eventPoint") {
        const std::string id = condition.getString("eventId");
        // The first event with this id decides. Without one the condition fails, even if it asks
        // for 0 points.
        for (const auto& event : config.events)
            if (event->eventId == id) return event->points >= condition.getInt("point");
        return false;
    }
    // An unknown type counts as not met, so it keeps the block locked.
    return false;
}

bool UnlockWindow::conditionsMet(const Array& unlockList, std::string* message)
{
    bool met = true;
    // Goes on after a failed condition, because a later one may still supply the message.
    for (const auto& item : unlockList) {
        auto* condition = dynamic_cast<const Dictionary*>(item.get());
        // An entry that is not a dictionary cannot be checked and fails the whole list.
        if (!condition) {
            met = false;
            continue;
        }
        if (!conditionMet(*condition)) met = false;
        if (message && condition->has("message")) *message = condition->getString("message");
    }
    return met;
}

UnlockWindow* UnlockWindow::create(Ref* target, Action action, const std::string& blockKey, const Array* unlockList)
{
    if (!unlockList) return nullptr;
    auto* window = new UnlockWindow();
    window->autorelease();
    window->blockKey_ = blockKey;
    window->target_ = target;
    window->action_ = std::move(action);
    window->build(*unlockList);
    return window;
}

void UnlockWindow::build(const Array& unlockList)
{
    frame_ = windowSprite("story_unlockframe.png", {400, 500});
    addChild(frame_);

    std::string message;
    canUnlock_ = conditionsMet(unlockList, &message);
    if (Label* label = Label::create(message, kFont, 24, {320, 400}, TextHAlignment::Left, TextVAlignment::Center)) {
        label->setColor(Color3B::black());
        label->setPosition({200, 320});
        frame_->addChild(label);
    }

    unlockButton_ = windowSprite("story_unlock.png", {150, 60});
    unlockButton_->setPosition({110, 84});
    frame_->addChild(unlockButton_);
    if (canUnlock_) {
        unlockButton_->setTag(kUnlockableTag);
        GlobalConfig::sharedObject()->tutorial("storyLock", false);
    } else {
        unlockButton_->setColor({128, 128, 128});
        // The tag is what disables the button; the grey colour only shows it.
        unlockButton_->setTag(kLockedTag);
    }

    backButton_ = windowSprite("GDT_select_back.png", {120, 60});
    backButton_->setPosition({290, 70});
    frame_->addChild(backButton_);
}

void UnlockWindow::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, -1, true);
}

void UnlockWindow::onExit()
{
    TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    Node::onExit();
}

bool UnlockWindow::touchBegan(Touch* touch)
{
    // Once answered, touches are still claimed but no longer do anything.
    if (answered_) return true;
    if (unlockButton_->tag() == kUnlockableTag && nodeContainsTouch(*unlockButton_, *touch))
        answer(String::create(blockKey_), SoundManager::kSelect);
    else if (nodeContainsTouch(*backButton_, *touch))
        answer(nullptr, SoundManager::kDialogCancel);
    return true;
}

void UnlockWindow::answer(Ref* result, const char* sound)
{
    // Removing the window from its parent may drop the last other reference to it, and target_ is
    // still used after that.
    RefPtr<UnlockWindow> keep(this);
    RefPtr<Ref> held(result);
    // Set before the callback, so a touch handled while it runs cannot answer a second time.
    answered_ = true;
    SoundManager::sharedObject()->playSE(sound);
    // Runs while the window is still attached to its parent. Without a target the callback is
    // skipped, but the window closes all the same.
    if (target_ && action_) action_(result);
    removeFromParent(true);
    // The window owns a reference to its target; letting go here means that a caller who keeps the
    // closed window does not keep the target alive too.
    target_ = nullptr;
}
