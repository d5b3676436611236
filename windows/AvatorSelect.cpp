/*
 * Builds a scrolling grid of owned characters or weapons and turns touches on it into one answer
 * through the stored action. create builds the fixed parts, setMode chooses the kind of record,
 * and entering the scene registers for touches and fills the grid. setMode itself never rebuilds
 * the grid, so it has to come before entering or be followed by loadList. touchState_ drives the
 * gestures: 0 is a possible tap, 1 a drag, 2 a touch already used up. Each medal's tag carries its
 * record id, which both the tap and the long press read back.
 */
#include "windows/AvatorSelect.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"
#include "windows/DetailWindow.h"
#include "windows/OwnedList.h"
#include "windows/PartySlots.h"
#include "windows/SelectFrame.h"
#include "windows/SortMenu.h"
#include "windows/TwoStateButton.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr float kPlateDigit = 26;
constexpr Vec2 kPlateEnd{222, 236};
constexpr Color3B kHpTint{133, 183, 28};
constexpr Color3B kAttackTint{243, 57, 0};

void playSelect() { SoundManager::sharedObject()->playSE(SoundManager::kSelect); }

// Counts the characters a number takes when drawn, the minus sign included: 7 gives 1, 80 gives 2
// and −45 gives 3. The widening to long long keeps abs defined for the smallest int.
int digitCount(int number)
{
    int count = 1;
    for (long long n = std::abs(static_cast<long long>(number)); n >= 10; n /= 10) ++count;
    return count + (number < 0 ? 1 : 0);
}

} // namespace

AvatorSelect* AvatorSelect::create(Action action)
{
    auto* select = new AvatorSelect();
    select->autorelease();
    select->action_ = std::move(action);
    select->build();
    return select;
}

void AvatorSelect::build()
{
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    setCascadeOpacityEnabled(true);
    const SelectFrame frame = buildSelectFrame(*this);
    list_ = frame.list;
    back_ = frame.back;

    auto place = [this](Node* node, Vec2 position, int z = 2) {
        node->setPosition(position);
        addChild(node, z);
    };
    avatorTab_ = TwoStateButton::create("GDT_select_character.png", "GDT_select_character_disabled.png");
    place(avatorTab_, {w - 64, 350});
    weaponTab_ = TwoStateButton::create("GDT_select_weapon.png", "GDT_select_weapon_disabled.png");
    place(weaponTab_, {w - 64, 242});
    // Both tabs stay hidden until setMode is told to show them; touchEnded checks the visibility
    // too, so a hidden tab takes no taps.
    avatorTab_->setVisible(false);
    weaponTab_->setVisible(false);

    status_ = records::frameSprite("GDT_status.png");
    place(status_, {w / 2 + 52, h - 41});
    const std::pair<const char*, int> plates[] = {
        {"GDT_status_lv.png", kLevelPlate}, {"GDT_status_atk.png", kAttackPlate}, {"GDT_status_hp.png", kHpPlate}};
    for (const auto& [frame, tag] : plates) {
        Sprite* plate = records::frameSprite(frame);
        plate->setPosition({150, 33});
        status_->addChild(plate, 0, tag);
    }
    sort_ = records::frameSprite("GDT_sort.png");
    place(sort_, {w / 2 + 255, h - 41}, 3);

    touchState_ = 2;
    const int saved = static_cast<int>(GlobalConfig::sharedObject()->showStatus);
    // The saved value is used only if it names one of the three plates, 11 to 13; anything else
    // falls back to the level plate.
    shownPlate_ = saved >= kLevelPlate && saved <= kAttackPlate ? saved : kLevelPlate;
}

void AvatorSelect::setMode(int mode, bool showTabs, const std::vector<int>& markedIds)
{
    // The marks are added before the early returns below, so they count even when the mode stays
    // as it is. They accumulate over calls, and an empty list leaves the earlier ones in place.
    marked_.insert(marked_.end(), markedIds.begin(), markedIds.end());
    if (mode == mode_) return;
    Node* oldTitle = childByTag(kTitleTag);
    // While the title is still sliding the switch is refused as a whole: mode_, tabs and title
    // keep their old state together.
    if (oldTitle && oldTitle->numberOfRunningActions() > 0) return;
    mode_ = mode;
    if (oldTitle) {
        // The outgoing title gives up its tag at once, so that childByTag(kTitleTag) finds the new
        // title while the old one is still fading out.
        oldTitle->setTag(kNoTag);
        oldTitle->runAction(Sequence::create(
            {Spawn::create({MoveTo::create(0.2f, {466, 536}), FadeOut::create(0.2f)}), RemoveSelf::create()}));
    }
    avatorTab_->setSelected(mode == 1);
    weaponTab_->setSelected(mode == 2);
    addSelectTitle(*this, mode == 2 ? "GDT_weapon_title.png" : "GDT_character_title.png", kTitleTag);
    if (!childByTag(kHintTag)) {
        Sprite* hint = records::frameSprite("GDT_character_detail.png");
        hint->setPosition({630, 528});
        addChild(hint, 2, kHintTag);
    }
    avatorTab_->setVisible(showTabs);
    weaponTab_->setVisible(showTabs);
}

bool AvatorSelect::isMarked(int id) const
{
    // Without explicit marks the badge means membership in any party; as soon as one id was given,
    // only the listed ids count.
    if (marked_.empty()) return partyslots::anyPartyHolds(id);
    return std::find(marked_.begin(), marked_.end(), id) != marked_.end();
}

// Puts all three number plates on the medal at the same spot, each under its own tag, and leaves
// the choice of the visible one to updateStatus. Only the hp and attack numbers follow the tinted
// flag.
void AvatorSelect::addPlates(Node* medal, int level, int maxLevel, int hp, int attack, bool tinted, bool marked)
{
    Sprite* status = records::frameSprite("GDT_medal_status.png");
    status->setPosition({171, 239.5f});
    medal->addChild(status, 4);

    Node* levelPlate = Node::create();
    levelPlate->setCascadeOpacityEnabled(true);
    TKSutil::addNumStr(levelPlate, maxLevel, "border_red_%c.png", kPlateEnd, static_cast<int>(kPlateDigit), 1.0f, kNoTag,
                       TKSutil::kAlignRight);
    // The level plate is laid out from right to left: the maximum ends at x 222, the slash stands
    // before it and the level ends before the slash. A maximum of 80 has two digits, so the slash
    // goes to 222 − 26 − 19 = 177 and the level's last digit to 158.
    const float slashX = kPlateEnd.x - kPlateDigit * static_cast<float>(digitCount(maxLevel) - 1) - 19;
    Sprite* slash = records::frameSprite("border_red_s.png");
    slash->setPosition({slashX, kPlateEnd.y});
    levelPlate->addChild(slash);
    TKSutil::addNumStr(levelPlate, level, "border_red_%c.png", {slashX - 19, kPlateEnd.y}, static_cast<int>(kPlateDigit), 1.0f,
                       kNoTag, TKSutil::kAlignRight);
    medal->addChild(levelPlate, 5, kLevelPlate);

    Node* hpPlate = Node::create();
    Node* attackPlate = Node::create();
    if (tinted) {
        TKSutil::addNumStrWithColor(hpPlate, hp, "border_red_%c.png", kPlateEnd, kPlateDigit, 1.0f, kHpTint);
        TKSutil::addNumStrWithColor(attackPlate, attack, "border_red_%c.png", kPlateEnd, kPlateDigit, 1.0f, kAttackTint);
    } else {
        TKSutil::addNumStr(hpPlate, hp, "border_red_%c.png", kPlateEnd, static_cast<int>(kPlateDigit), 1.0f, kNoTag,
                           TKSutil::kAlignRight);
        TKSutil::addNumStr(attackPlate, attack, "border_red_%c.png", kPlateEnd, static_cast<int>(kPlateDigit), 1.0f, kNoTag,
                           TKSutil::kAlignRight);
    }
    medal->addChild(hpPlate, 5, kHpPlate);
    medal->addChild(attackPlate, 5, kAttackPlate);

    if (marked) {
        Sprite* badge = records::frameSprite("GDT_select_party.png");
        badge->setPosition({126.5f, 128});
        medal->addChild(badge, 6);
    }
}

// Rebuilds the grid from the owned records in the current order. Any mode other than 2 lists
// characters, including the initial 0 before setMode was called. All old medals are dropped, so
// pointers to them must not be kept across this call without a reference.
void AvatorSelect::loadList()
{
    list_->removeAllChildren();
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width;
    const ownedlist::Order order = ownedlist::currentOrder();

    std::vector<Medal*> medals;
    if (mode_ == 2) {
        for (const auto& weapon : ownedlist::weapons(order, false)) {
            Medal* medal = Medal::createWithWeapon(weapon.get());
            // A weapon has no party place of its own: it gets the badge when its carrier is
            // marked, and never when nobody carries it.
            addPlates(medal, weapon->level, weapon->maxLevel, weapon->hp, weapon->attack, false,
                      weapon->equippedBy > 0 && isMarked(weapon->equippedBy));
            medals.push_back(medal);
        }
    } else {
        for (const auto& avator : ownedlist::avators(order, true)) {
            Medal* medal = Medal::createWithAvator(avator.get(), true, true);
            addPlates(medal, avator->level, avator->maxLevel, avator->hp, avator->attack, true, isMarked(avator->id));
            medals.push_back(medal);
        }
    }

    const int n = static_cast<int>(medals.size());
    // The weapon grid counts one row more than it fills, as the list always has.
    const int rows = mode_ == 2 ? n / 3 : (n - 1) / 3;
    // Seven characters give rows = 6 / 3 = 2 and a height of 270 + 532 + 140 = 942, or the screen
    // height if that is larger. An empty character list gives −1 / 3, which truncates to 0, so the
    // height stays valid.
    const float height = std::max(270.0f + 266.0f * static_cast<float>(rows) + 140.0f, screen.height);
    list_->setScrollSize(w, height);
    const int top = static_cast<int>(height) / 2 - 270;
    for (int i = 0; i < n; ++i) {
        // Three medals share a row, 267 apart, and each row lies 266 below the last. With a height
        // of 942 top is 201, so the fourth medal, i = 3, starts the second row at y −65.
        medals[i]->setPosition({w / 2 - 330 + 267.0f * static_cast<float>(i % 3), static_cast<float>(top) - 266.0f * static_cast<float>(i / 3)});
        list_->addChild(medals[i], 0, medals[i]->id());
    }
    // New medals carry all three plates visible; this hides the two that are not chosen.
    updateStatus();
}

void AvatorSelect::updateStatus()
{
    for (int plate : {kLevelPlate, kHpPlate, kAttackPlate}) {
        if (Node* shown = status_->childByTag(plate)) shown->setVisible(plate == shownPlate_);
        for (Node* medal : list_->children())
            if (Node* numbers = medal->childByTag(plate)) numbers->setVisible(plate == shownPlate_);
    }
}

void AvatorSelect::onEnter()
{
    Node::onEnter();
    // The flag pairs this registration with the removal in onExit, so entering again cannot
    // register the picker twice.
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
        registered_ = true;
    }
    loadList();
}

void AvatorSelect::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    // A long press still counting down must not open a window on a picker that has left the scene.
    unschedule("openDetail");
    pendingMedal_ = nullptr;
    Node::onExit();
}

Node* AvatorSelect::medalAt(const Touch& touch) const
{
    for (Node* medal : list_->children())
        if (nodeContainsTouch(*medal, touch)) return medal;
    return nullptr;
}

bool AvatorSelect::touchBegan(Touch* touch)
{
    // After the answer the touch is still claimed, so it does not fall through to what lies below,
    // but it starts nothing.
    if (answered_) return true;
    touchStart_ = touch->location();
    touchState_ = 0;
    list_->touchesBegan({touch});
    pendingMedal_ = medalAt(*touch);
    // The timer runs beside the gesture: openDetail acts only if pendingMedal_ is still set when
    // kLongPress is over. The member holds a reference, so the medal outlives a rebuild of the
    // list in between.
    if (pendingMedal_) scheduleOnce("openDetail", [this](float) { openDetail(); }, kLongPress);
    return true;
}

void AvatorSelect::touchMoved(Touch* touch)
{
    if (touchState_ == 2 || answered_) return;
    // Only vertical distance makes a drag. A finger that wanders up to 5 units still counts as a
    // tap or a long press.
    if (std::abs(touch->location().y - touchStart_.y) > kDragDistance) {
        touchState_ = 1;
        // Clearing the medal is enough to cancel the long press: the timer may still fire, but
        // openDetail then returns at once.
        pendingMedal_ = nullptr;
        list_->touchesMoved({touch});
    }
}

void AvatorSelect::touchEnded(Touch* touch)
{
    if (answered_) return;
    // The list has received the start of this touch, so it gets the end as well, before the state
    // decides whether it was a tap.
    list_->touchesEnded({touch});
    pendingMedal_ = nullptr;
    unschedule("openDetail");
    // A drag (1) or a long press that opened the detail window (2) ends here and selects nothing.
    if (touchState_ != 0) return;
    touchState_ = 2;
    if (nodeContainsTouch(*sort_, *touch)) {
        playSelect();
        const GlobalConfig& config = *GlobalConfig::sharedObject();
        addChild(SortMenu::create([this](const SortMenu::Settings& s) { sortClosed(s.attributeMask, s.sortType, s.order); },
                                  static_cast<int>(config.sortAttribute), static_cast<int>(config.sortType),
                                  static_cast<int>(config.sortOrder)),
                 SortMenu::kZOrder);
    } else if (nodeContainsTouch(*status_, *touch)) {
        playSelect();
        // Cycles through level, hp and attack: 11, 12, 13 and back to 11. The choice is saved so
        // that the next picker opens with it.
        shownPlate_ = shownPlate_ >= kAttackPlate ? kLevelPlate : shownPlate_ + 1;
        updateStatus();
        GlobalConfig& config = *GlobalConfig::sharedObject();
        config.showStatus = static_cast<uint32_t>(shownPlate_);
        config.saveObject();
    } else if (avatorTab_->isVisible() && nodeContainsTouch(*avatorTab_, *touch)) {
        playSelect();
        setMode(1, true, {});
        // The reload happens even if setMode refused the switch because of a moving title; it then
        // rebuilds the grid of the old mode.
        loadList();
    } else if (weaponTab_->isVisible() && nodeContainsTouch(*weaponTab_, *touch)) {
        playSelect();
        setMode(2, true, {});
        loadList();
    } else if (nodeContainsTouch(*back_, *touch)) {
        answer(-1, SoundManager::kDialogCancel);
    } else if (Node* medal = medalAt(*touch)) {
        answer(medal->tag(), SoundManager::kSelect);
    }
}

void AvatorSelect::answer(int id, const char* sound)
{
    // The action or the removal may release the last outside reference; this one keeps the object
    // alive until the function ends.
    RefPtr<AvatorSelect> keep(this);
    // Set before the action runs, so touches arriving during or after it cannot answer a second
    // time.
    answered_ = true;
    SoundManager::sharedObject()->playSE(sound);
    if (action_) action_(mode_, id);
    removeFromParent(true);
}

void AvatorSelect::openDetail()
{
    if (!pendingMedal_) return;
    const int id = pendingMedal_->tag();
    pendingMedal_ = nullptr;
    // Marks the touch as used up, so lifting the finger after the long press does not also select
    // the medal.
    touchState_ = 2;
    // A record that has gone since the list was built opens nothing.
    DetailWindow* window = mode_ == 2 ? DetailWindow::create(Weapon::loadFromId(id)) : DetailWindow::create(Avator::loadFromId(id));
    if (!window) return;
    playSelect();
    addChild(window, DetailWindow::kZOrder);
}

void AvatorSelect::sortClosed(int attributeMask, int sortType, int order)
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    config.sortAttribute = static_cast<uint32_t>(attributeMask);
    config.sortType = static_cast<uint32_t>(sortType);
    config.sortOrder = static_cast<uint32_t>(order);
    // The new order is stored before the reload, because loadList asks for the current order
    // instead of taking it as an argument.
    config.saveObject();
    loadList();
}
