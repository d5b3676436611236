/*
 * Keeps one Settings value and the button pictures in step while the user picks a filter, key and
 * order, then passes that value to the action on close. Creation stores the initial settings and
 * builds the nodes; entering the scene paints the buttons from them and registers for touches.
 * Only entering and a reset repaint everything, so each other touch must update both the setting
 * and its buttons.
 */
#include "windows/SortMenu.h"

#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "records/RecordImages.h"
#include "sound/SoundManager.h"
#include "windows/TwoStateButton.h"

using namespace engine;

namespace {

// Each attribute is one bit of the mask: 5 means that 1 and 4 are chosen, 15 that all four are.
// The value is also the button's tag and part of its picture name.
constexpr int kAttributeValues[4] = {1, 2, 4, 8};
// The position gives the sort type, kFirstKey plus the index, so "lv" is 1002. Reordering the
// names would change the meaning of sort types that callers hold.
constexpr const char* kKeyNames[SortMenu::kKeys] = {"id", "rare", "lv", "hp", "atk"};
constexpr float kColumns[5] = {240, 345, 450, 555, 660};

void playSelect() { SoundManager::sharedObject()->playSE(SoundManager::kSelect); }

} // namespace

SortMenu* SortMenu::create(Action action, int attributeMask, int sortType, int order)
{
    auto* menu = new SortMenu();
    menu->autorelease();
    menu->action_ = std::move(action);
    menu->settings_ = {attributeMask, sortType, order};
    menu->build();
    return menu;
}

void SortMenu::build()
{
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);
    setCascadeOpacityEnabled(true);
    addChild(LayerColor::create({0, 0, 0, 162}, screen.width, screen.height));

    base_ = records::frameSprite("GDT_sortbase.png");
    base_->setPosition({screen.width / 2 + 80, screen.height - 280});
    addChild(base_, 1);
    auto place = [this](Node* node, Vec2 position) {
        node->setPosition(position);
        base_->addChild(node);
    };
    close_ = records::frameSprite("GDT_sort_close.png");
    place(close_, {470, 60});
    reset_ = records::frameSprite("GDT_sort_reset.png");
    place(reset_, {280, 60});
    ascending_ = TwoStateButton::create("GDT_order_asc.png", "GDT_order_asc_selected.png");
    place(ascending_, {470, 150});
    descending_ = TwoStateButton::create("GDT_order_desc.png", "GDT_order_desc_selected.png");
    place(descending_, {280, 150});
    allAttributes_ = records::frameSprite("GDT_sort_attribute.png");
    place(allAttributes_, {120, 330});
    for (size_t i = 0; i < attributes_.size(); ++i) {
        const std::string value = std::to_string(kAttributeValues[i]);
        attributes_[i] = TwoStateButton::create("GDT_sort_attribute_" + value + ".png", "GDT_sort_attribute_" + value + "_selected.png");
        attributes_[i]->setTag(kAttributeValues[i]);
        place(attributes_[i], {kColumns[i], 330});
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
        const std::string name = kKeyNames[i];
        keys_[i] = TwoStateButton::create("GDT_sort_" + name + ".png", "GDT_sort_" + name + "_selected.png");
        keys_[i]->setTag(kFirstKey + static_cast<int>(i));
        place(keys_[i], {kColumns[i], 240});
    }
}

// A sort type that no key carries leaves all keys unselected, and an order other than 1 shows as
// ascending; settings_ itself keeps the value it was given.
void SortMenu::showSettings()
{
    for (TwoStateButton* key : keys_) key->setSelected(key->tag() == settings_.sortType);
    for (TwoStateButton* attribute : attributes_) attribute->setSelected((attribute->tag() & settings_.attributeMask) != 0);
    descending_->setSelected(settings_.order == 1);
    ascending_->setSelected(settings_.order != 1);
}

void SortMenu::onEnter()
{
    Node::onEnter();
    showSettings();
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
        registered_ = true;
    }
}

void SortMenu::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    Node::onExit();
}

// Returns true for a hit even when nothing changes, as on the key already chosen, so the caller
// does not go on to its outside test. Keys exclude one another, while attributes toggle one bit
// each: with mask 15, touching tag 4 leaves 11.
bool SortMenu::keyOrAttributeTouched(const Touch& touch)
{
    bool handled = false;
    for (TwoStateButton* key : keys_) {
        if (!nodeContainsTouch(*key, touch)) continue;
        handled = true;
        if (key->isSelected()) continue;
        playSelect();
        for (TwoStateButton* other : keys_) other->setSelected(false);
        key->setSelected(true);
        settings_.sortType = key->tag();
    }
    for (TwoStateButton* attribute : attributes_) {
        if (!nodeContainsTouch(*attribute, touch)) continue;
        handled = true;
        playSelect();
        attribute->setSelected(!attribute->isSelected());
        if (attribute->isSelected())
            settings_.attributeMask |= attribute->tag();
        else
            settings_.attributeMask &= ~attribute->tag();
    }
    return handled;
}

// Tests the controls in turn and acts as soon as the touch begins. Every path returns true, so the
// menu claims touches that hit nothing as well.
bool SortMenu::touchBegan(Touch* touch)
{
    // A touch after closing does nothing, so the action runs at most once.
    if (closed_) return true;
    if (nodeContainsTouch(*close_, *touch)) {
        playSelect();
        closed_ = true;
        // The action runs while the menu is still attached and may itself release it, so keep
        // holds the menu until removeFromParent has returned. The answer is a copy, independent of
        // the menu's own settings.
        RefPtr<SortMenu> keep(this);
        const Settings answer = settings_;
        if (action_) action_(answer);
        removeFromParent(true);
        return true;
    }
    if (nodeContainsTouch(*reset_, *touch)) {
        playSelect();
        // Back to all attributes, the "id" key and descending order; the menu stays open and the
        // action is not called yet.
        settings_ = {15, kFirstKey, 1};
        showSettings();
        return true;
    }
    if (nodeContainsTouch(*allAttributes_, *touch)) {
        playSelect();
        // One chosen attribute is enough to make this button clear them all; only with none chosen
        // does it select all. Mask 4 becomes 0, and mask 0 becomes 15.
        bool anyChosen = false;
        for (TwoStateButton* attribute : attributes_) anyChosen = anyChosen || attribute->isSelected();
        for (TwoStateButton* attribute : attributes_) attribute->setSelected(!anyChosen);
        settings_.attributeMask = anyChosen ? 0 : 15;
        return true;
    }
    if (nodeContainsTouch(*ascending_, *touch)) {
        if (ascending_->isSelected()) return true;
        playSelect();
        ascending_->setSelected(true);
        descending_->setSelected(false);
        settings_.order = 0;
        return true;
    }
    if (nodeContainsTouch(*descending_, *touch)) {
        if (descending_->isSelected()) return true;
        playSelect();
        descending_->setSelected(true);
        ascending_->setSelected(false);
        settings_.order = 1;
        return true;
    }
    if (keyOrAttributeTouched(*touch)) return true;
    // Reached only when no control was hit: a touch on the bare panel is ignored, and one outside
    // closes the menu without calling the action.
    if (!nodeContainsTouch(*base_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        closed_ = true;
        removeFromParent(true);
    }
    return true;
}
