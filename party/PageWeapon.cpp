/*
 * Shows one owned character beside a scrolling list of weapons and equips it by a tap on a row.
 * selectAvator loads a character and redraws the page around it; loadWeapons rebuilds the rows,
 * also after a tap or a new sort order. A tap puts the weapon on the loaded character and notes in
 * changed_ whether it differs from the one found at selection. That change is posted once another
 * character is asked for, the current one is reloaded or the page is left, and the reply then
 * carries on with the request. saving_ and pageState_ hold taps back while a save runs or the
 * picker is open.
 */
#include "party/PageWeapon.h"

#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "main/MainLayer.h"
#include "net/GdtHttpRequest.h"
#include "records/Accessory.h"
#include "records/Avator.h"
#include "records/AvatorSkin.h"
#include "records/RecordImages.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"
#include "windows/AccessorySelect.h"
#include "windows/AvatorSelect.h"
#include "windows/DetailWindow.h"
#include "windows/OwnedList.h"
#include "net/ApiReply.h"
#include "windows/SkinSelect.h"
#include "windows/SortMenu.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
// Marks the digits that showCount hangs on the skin and accessory buttons, so that selectAvator
// can find and remove them.
constexpr int kCountTag = 7000;
constexpr int kNameTag = 7001;
constexpr int kCharacterTag = 7002;
constexpr int kRowNameTag = 200;
// Equals the height of the list's clip in build, so a press above it can't hit a row that is
// scrolled out of view.
constexpr float kListTop = 560;

void playSelect() { SoundManager::sharedObject()->playSE(SoundManager::kSelect); }

// Gives −1 both for no character and for no weapon. The same −1 is compared with
// weaponAtSelection_ and is sent to the server as the weapon id when the character carries
// nothing.
int weaponIdOf(const Avator* avator)
{
    const Weapon* weapon = avator ? avator->getWeapon() : nullptr;
    return weapon ? weapon->id : -1;
}

// A difference against the carried weapon: a sign picture and the absolute value, nothing for 0.
void addDifference(Node* row, int difference, float y)
{
    // y: the sign's height; the digits sit one unit higher.
    if (difference == 0) return;
    const bool gain = difference > 0;
    Sprite* sign = records::frameSprite(gain ? "weapon_plus.png" : "weapon_minus.png");
    sign->setPosition({205, y});
    row->addChild(sign, 1);
    // Widened before the sign is dropped, because the smallest int has no positive counterpart:
    // −2147483648 becomes 2147483648 here and is then limited to 2147483647.
    const long long magnitude = std::llabs(static_cast<long long>(difference));
    TKSutil::addNumStr(row, static_cast<int>(std::min<long long>(magnitude, INT32_MAX)),
                       gain ? "weapon_plus_%c.png" : "weapon_minus_%c.png", {280, y + 1}, 15, 0.8f, Node::kNoTag,
                       TKSutil::kAlignRight);
}

} // namespace

PageWeapon* PageWeapon::create()
{
    auto* page = new PageWeapon();
    page->autorelease();
    page->build();
    return page;
}

// The end listeners of attack animations hold a copy of this flag. One that fires after the page
// is gone reads false and stops before it touches a member.
PageWeapon::~PageWeapon() { *alive_ = false; }

void PageWeapon::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("party_images.plist");
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    setContentSize(screen);
    setCascadeOpacityEnabled(true);

    // The training page's backdrop: the row picture of the weapon list would only be a panel here.
    Sprite* background = Sprite::create("training_base.jpg");
    if (!background) background = Sprite::create();
    background->setPosition({w / 2, h / 2});
    addChild(background);

    Node* group = Node::create();
    group->setCascadeOpacityEnabled(true);
    addChild(group, 1);
    // Fully transparent: the frame isn't there to be seen but gives touchesBegan the area in which
    // a long press opens the character's details.
    frame_ = records::frameSprite("training_frame_base.png");
    frame_->setOpacity(0);
    frame_->setPosition({w / 2 - 296, 270});
    group->addChild(frame_);
    // The character's clip ends at the x where the list's clip begins, so neither side paints over
    // the other. With w = 1136 they cover 43 to 468 and 468 to 1038. Both edges are cut to whole
    // units in the same way, which keeps them together for odd widths too.
    const float left = std::trunc(w / 2 - 525), right = std::trunc(w / 2 - 100);
    area_ = ClippingNode::create(Rect{left, 0, right - left, 528});
    group->addChild(area_, 1);

    const float listLeft = std::trunc(w / 2 - 100), listRight = std::trunc(w / 2 + 470);
    ClippingNode* listClip = ClippingNode::create(Rect{listLeft, 0, listRight - listLeft, 560});
    addChild(listClip, 1);
    list_ = ScrollNode::create(w, h);
    list_->setAreaMode(true);
    list_->setTouchArea(Rect{w / 2, 0, w, h});
    list_->setPosition({0, 0});
    listClip->addChild(list_);

    auto place = [this](const char* frame, Vec2 at) {
        Sprite* sprite = records::frameSprite(frame);
        sprite->setPosition(at);
        addChild(sprite, 2);
        return sprite;
    };
    characterButton_ = place("GDT_select_character.png", {w - 58, 350});
    sort_ = place("GDT_sort.png", {w / 2 + 200, h - 42});
    skin_ = place("weapon_skin.png", {w / 2 - 410, h - 80});
    accessory_ = place("weapon_accessory.png", {w / 2 - 200, h - 80});
    previous_ = place("weapon_previous.png", {40, 320});
    next_ = place("weapon_next.png", {w / 2 - 125, 320});
    // Every arrow needs an action of its own. One round of fading out and back takes three
    // seconds.
    for (Sprite* arrow : {previous_, next_})
        arrow->runAction(RepeatForever::create(Sequence::create({FadeTo::create(1.5f, 1), FadeTo::create(1.5f, 255)})));
    // The edge decorations lie on the backdrop, under everything else.
    for (bool flipped : {true, false}) {
        Sprite* deco = records::frameSprite("party_deco.png");
        deco->setFlipY(flipped);
        deco->setPosition({w / 2, flipped ? h - 24.5f : 24.5f});
        addChild(deco, 0);
    }

    changed_ = false;
    touchState_ = 2;
    pageState_ = kReady;
    // An x of −1 means that no scroll position is saved; loadWeapons then takes the one the list
    // has.
    savedPosition_ = {-1, 0};
    detailId_ = -1;
    firstSelection_ = true;
}

// Looks a control up by its plain name and gives null for an unknown one. The nodes stay owned by
// the page.
Node* PageWeapon::button(const std::string& name) const
{
    if (name == "character") return characterButton_;
    if (name == "sort") return sort_;
    if (name == "skin") return skin_;
    if (name == "accessory") return accessory_;
    if (name == "previous") return previous_;
    if (name == "next") return next_;
    if (name == "frame") return frame_;
    return nullptr;
}

// Finds the row by the id on its medal, locked rows included; null when the weapon isn't listed.
// loadWeapons replaces the rows, so the result must not be kept across a tap, a sort or a
// selection.
Node* PageWeapon::row(int weaponId) const
{
    for (Node* row : list_->children()) {
        auto* medal = dynamic_cast<Medal*>(row->childByTag(kMedalTag));
        if (medal && medal->id() == weaponId) return row;
    }
    return nullptr;
}

void PageWeapon::onEnter()
{
    GDTPageBase::onEnter();
    // Keeps a repeated call from registering the delegate twice and from putting a second picker
    // over the first.
    if (registered_) return;
    registered_ = true;
    TouchDispatcher::shared().addStandardDelegate(this, 0);
    pageState_ = kPickerOpen;
    openPicker();
    GlobalConfig::sharedObject()->tutorial("firstWeapon", false);
}

void PageWeapon::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
        registered_ = false;
    }
    // Also drops the observer of a save still under way, so its reply no longer reaches this page.
    NotificationCenter::shared().removeAllObservers(this);
    unschedule("attackMotion");
    unschedule("openDetail");
    GDTPageBase::onExit();
}

// The picker's mode argument is ignored; only the id is passed on to selectAvator, where an id
// below 1 counts as cancelled.
void PageWeapon::openPicker()
{
    AvatorSelect* picker = AvatorSelect::create([this](int, int id) { selectAvator(id); });
    picker->setMode(1, false, {});
    addChild(picker, 999);
}

// Entry point for the picker, the arrows, the reload and the reply to a save. A cancelled picker
// leaves the shown character as it is, unless none was chosen since the page was built: then there
// is nothing to show and the previous page is opened again.
void PageWeapon::selectAvator(int id)
{
    pageState_ = kReady;
    frame_->removeAllChildren();
    if (id < 1) {
        if (firstSelection_) {
            if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(layer->previousPageNumber(), layer->previousParams());
        }
        return;
    }
    firstSelection_ = false;
    characterId_ = id;
    // characterId_ already names the new character while character_ is still the old one, and the
    // post is built from character_. Going from 3 to 7 with a changed weapon therefore saves 3,
    // and equipResult calls back here with 7, now with changed_ cleared.
    if (changed_) {
        saveWeapon();
        list_->removeAllChildren();
        return;
    }
    unschedule("attackMotion");
    character_ = nullptr;
    area_->removeAllChildren();
    skins_.clear();
    accessories_.clear();
    // showCount adds a new node each time, so without this the old digits would remain under the
    // new ones.
    for (Sprite* holder : {skin_, accessory_})
        if (Node* count = holder->childByTag(kCountTag)) count->removeFromParent();

    // A character that is gone (sold, or missing from the last player state) shows nothing.
    Avator* shown = Avator::loadFromId(id);
    // loadWeapons only empties the list here, since character_ is null. The skins and accessories
    // were cleared above, which leaves their buttons without effect.
    if (!shown) {
        weaponAtSelection_ = -1;
        loadWeapons();
        return;
    }
    const float w = Director::shared().visibleSize().width;
    character_ = shown;
    shown->setupImage();
    shown->setScale(0.35f);
    shown->setPosition({w / 2 - 345, 130});
    area_->addChild(shown, 10, kCharacterTag);
    if (Label* name = Label::create(shown->name, kFont, 24, {350, 50}, TextHAlignment::Center, TextVAlignment::Center)) {
        name->enableOutline(Color3B::white(), 1);
        name->setColor(Color3B::black());
        name->setCascadeOpacityEnabled(true);
        name->setPosition({w / 2 - 290, 35});
        area_->addChild(name, 20, kNameTag);
    }
    // The reference for changed_: tapRow compares the weapon chosen with this one, not with the
    // one worn just before the tap.
    weaponAtSelection_ = weaponIdOf(shown);
    scheduleOnce("attackMotion", [this](float) { attackMotion(); }, kAttackPause);
    savedPosition_ = {-1, 0};
    loadWeapons();

    skins_ = SkinSelect::fitting(shown->baseId);
    accessories_ = AccessorySelect::fitting(shown->accessoryGroup);
    showCount(skin_, skinCount());
    showCount(accessory_, accessoryCount());
    GlobalConfig& config = *GlobalConfig::sharedObject();
    // At most one of the two tutorials is asked for per selection; skins come first when both
    // kinds fit.
    if (!skins_.empty())
        config.tutorial("skinEquipment", false);
    else if (!accessories_.empty())
        config.tutorial("accessoryEquipment", false);
}

void PageWeapon::showCount(Sprite* holder, int count)
{
    Node* digits = Node::create();
    holder->addChild(digits, 1, kCountTag);
    TKSutil::addNumStr(digits, count, "point_%c.png", {180, 38}, 12, 1.0f, kNoTag, TKSutil::kAlignRight);
}

// Runs after the skin or accessory window reports back. An unsaved weapon is posted first by
// selectAvator, and the reply then draws the character anew.
void PageWeapon::reloadAvator() { selectAvator(characterId_); }

// Plays one attack and arranges the next: the animation's end schedules this method again after
// kAttackPause. When no animation could be added there is no end to wait for, so the next try is
// scheduled at once.
void PageWeapon::attackMotion()
{
    if (!character_ || !character_->skeleton()) return;
    Avator* shown = character_.get();
    spine::TrackEntryPtr entry = shown->skeleton()->addAnimation(1, shown->attackAnimation, false);
    auto again = [this] { scheduleOnce("attackMotion", [this](float) { attackMotion(); }, kAttackPause); };
    if (!entry) return again();
    ++attacks_;
    // Only the character still shown schedules the next attack; a replaced one stays quiet.
    entry->setEndListener([this, alive = alive_, shown, again](spine::TrackEntry&) {
        // The order matters: *alive must be tested first, because character_ and isRunning()
        // belong to a page that may no longer exist.
        if (*alive && character_.get() == shown && isRunning()) again();
    });
}

// Rebuilds all rows from the owned weapons in the saved sort order. Every row pointer held before
// the call is stale afterwards.
void PageWeapon::loadWeapons()
{
    list_->removeAllChildren();
    if (!character_) return;
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    const ownedlist::Order order{config.weaponSortAttribute, static_cast<int>(config.weaponSortType),
                                 static_cast<int>(config.weaponSortOrder)};
    const std::vector<RefPtr<Weapon>> weapons = ownedlist::weapons(order, true);
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width;
    // Rows are 210 apart and placed around the middle of the content, which is never lower than
    // the screen. Five weapons give 5 * 210 + 120 = 1170, so top is 585 − 205 = 380 and the last
    // row lies at 380 − 840 = −460, 125 above the lower edge at −585.
    const int height = std::max(static_cast<int>(weapons.size()) * 210 + 120, static_cast<int>(screen.height));
    const int top = height / 2 - 205;
    const Weapon* carried = character_->getWeapon();
    for (size_t i = 0; i < weapons.size(); ++i) {
        Weapon* weapon = weapons[i].get();
        const bool isCarried = carried && carried->id == weapon->id;
        Sprite* row = records::frameSprite(isCarried ? "weapon_base_selected.png" : "weapon_base.png");
        row->setPosition({138 + w / 2, static_cast<float>(top - 210 * static_cast<int>(i))});
        list_->addChild(row, 0, 0);
        Medal* medal = Medal::createWithWeapon(weapon);
        medal->setScale(0.63f);
        medal->setPosition({85, 84});
        row->addChild(medal, 1, kMedalTag);
        if (Label* name = Label::create(weapon->name, kFont, 22, {250, 30}, TextHAlignment::Left, TextVAlignment::Center)) {
            name->setPosition({135, 190});
            name->setColor(isCarried ? Color3B{0, 0, 0} : Color3B{255, 255, 255});
            row->addChild(name, 1, kRowNameTag);
        }
        TKSutil::addNumStr(row, weapon->level, "training_num_%c.png", {280, 150}, 13, 0.8f, kNoTag, TKSutil::kAlignRight);
        TKSutil::addNumStr(row, weapon->hp, "training_num_%c.png", {280, 113}, 13, 0.8f, kNoTag, TKSutil::kAlignRight);
        TKSutil::addNumStr(row, weapon->attack, "training_num_%c.png", {280, 50}, 13, 0.8f, kNoTag, TKSutil::kAlignRight);
        if (!isCarried) {
            // Compares with the carried weapon, or with 0 when there is none, so the full value
            // then shows as a gain. Example: 120 hp against 150 gives −30, drawn as a minus sign
            // and 30. Subtracting in long long avoids an overflow, and the clamp makes the result
            // fit an int again.
            const long long dHp = static_cast<long long>(weapon->hp) - (carried ? carried->hp : 0);
            const long long dAttack = static_cast<long long>(weapon->attack) - (carried ? carried->attack : 0);
            addDifference(row, static_cast<int>(std::clamp<long long>(dHp, -INT32_MAX, INT32_MAX)), 85);
            addDifference(row, static_cast<int>(std::clamp<long long>(dAttack, -INT32_MAX, INT32_MAX)), 22);
        }
        // Shows who else carries the weapon. The row stays selectable, and a bearer that can't be
        // loaded is left out.
        if (weapon->equippedBy > 0 && weapon->equippedBy != character_->id) {
            if (Avator* bearer = Avator::loadFromId(weapon->equippedBy)) {
                Medal* bearerMedal = Medal::createWithAvator(bearer, true, true);
                bearerMedal->setScale(0.63f);
                bearerMedal->setPosition({385, 84});
                row->addChild(bearerMedal, 1);
                Sprite* on = records::frameSprite("weapon_equip_on.png");
                on->setPosition({385, 165});
                row->addChild(on, 2);
            }
        }
        if (character_->rarity < weapon->rarity) {
            Sprite* locked = records::frameSprite("weapon_not_equipment.png");
            locked->setPosition({236, 104});
            row->addChild(locked, 3);
            // The tag is what makes tapRow pass over the row. touchesBegan doesn't look at it, so
            // a long press still opens the details of a weapon too rare for this character.
            row->setTag(kLockedRow);
        }
    }
    list_->setScrollSize(w, static_cast<float>(height));
    // After a tap or a sort the saved position is put back, so the list doesn't jump under the
    // player's finger. A new selection has reset it to −1 and takes the list's own position
    // instead.
    if (savedPosition_.x == -1) savedPosition_ = list_->position();
    list_->setPosition(savedPosition_);
}

// Starts a press. touchState_ is 0 while it can still become a tap or a long press, 1 once it is a
// drag and 2 when it is used up. detailId_ holds what a long press would open: 0 for the
// character, a weapon's id for a row, −1 for nothing.
void PageWeapon::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    const Touch& touch = *touches.front();
    touchStart_ = touch.location();
    touchState_ = 0;
    bool pending = false;
    if (character_ && nodeContainsTouch(*frame_, touch)) {
        detailId_ = 0;
        pending = true;
    } else if (touch.location().y < kListTop) {
        for (Node* row : list_->children()) {
            auto* medal = dynamic_cast<Medal*>(row->childByTag(kMedalTag));
            if (!medal || !nodeContainsTouch(*row, touch)) continue;
            detailId_ = medal->id();
            pending = true;
            break;
        }
    }
    if (pending) {
        unschedule("openDetail");
        scheduleOnce("openDetail", [this](float) { openDetail(); }, kLongPress);
    }
}

void PageWeapon::touchesMoved(const TouchSet& touches)
{
    if (touches.empty() || touchState_ == 2) return;
    // Only vertical movement counts, the direction in which the rows are laid out. The state
    // doesn't return to 0 when the finger comes back, so a drag can't end as a tap.
    if (std::abs(touches.front()->location().y - touchStart_.y) > kDragDistance) touchState_ = 1;
}

void PageWeapon::openDetail()
{
    if (touchState_ != 0 || detailId_ < 0) return;
    // Uses the press up, so that lifting the finger from a long press doesn't also equip the
    // weapon below it.
    touchState_ = 2;
    DetailWindow* window = detailId_ == 0 ? DetailWindow::create(character_.get()) : DetailWindow::create(Weapon::loadFromId(detailId_));
    detailId_ = -1;
    // A record that is gone since the rows were drawn opens nothing.
    if (!window) return;
    playSelect();
    addChild(window, DetailWindow::kZOrder);
}

// Acts on a press that is still a tap, while the page is ready and no save is running. The buttons
// are tested before the rows. Every path ends with the press used up and detailId_ back at −1.
void PageWeapon::touchesEnded(const TouchSet& touches)
{
    unschedule("openDetail");
    if (touches.empty() || touchState_ != 0 || pageState_ != kReady || saving_) {
        touchState_ = 2;
        detailId_ = -1;
        return;
    }
    const Touch& touch = *touches.front();
    if (nodeContainsTouch(*previous_, touch) || nodeContainsTouch(*next_, touch)) {
        playSelect();
        const int step = nodeContainsTouch(*previous_, touch) ? -1 : 1;
        if (!character_) {
            pageState_ = kPickerOpen;
            openPicker();
        } else {
            neighbour(step);
        }
    } else if (nodeContainsTouch(*characterButton_, touch)) {
        pageState_ = kPickerOpen;
        // With a change pending the picker has to wait: pageState_ is already kPickerOpen, and
        // equipResult opens the picker when it finds that state.
        if (changed_) {
            saveWeapon();
        } else {
            playSelect();
            openPicker();
        }
    } else if (nodeContainsTouch(*sort_, touch)) {
        playSelect();
        const GlobalConfig& config = *GlobalConfig::sharedObject();
        addChild(SortMenu::create([this](const SortMenu::Settings& s) { sortClosed(s.attributeMask, s.sortType, s.order); },
                                  static_cast<int>(config.weaponSortAttribute), static_cast<int>(config.weaponSortType),
                                  static_cast<int>(config.weaponSortOrder)),
                 10);
    } else if (!skins_.empty() && nodeContainsTouch(*skin_, touch)) {
        addChild(SkinSelect::create(characterId_, this, [this] { reloadAvator(); }), 999);
    } else if (!accessories_.empty() && nodeContainsTouch(*accessory_, touch)) {
        addChild(AccessorySelect::create(characterId_, this, [this] { reloadAvator(); }), 999);
    } else if (touch.location().y < kListTop) {
        tapRow(touch);
    }
    touchState_ = 2;
    detailId_ = -1;
}

void PageWeapon::neighbour(int step)
{
    std::vector<int> ids;
    for (const auto& avator : ownedlist::avators(ownedlist::currentOrder(), true)) ids.push_back(avator->id);
    auto at = std::find(ids.begin(), ids.end(), character_ ? character_->id : characterId_);
    // A character outside the filtered list has no neighbours.
    if (at == ids.end()) return;
    const int n = static_cast<int>(ids.size());
    const int index = static_cast<int>(at - ids.begin());
    // Wraps around at both ends. The second + n is needed because % keeps the sign: from index 0
    // of 5, step −1 gives −1, then 4, the last character. With a single character the arrows
    // select it again.
    selectAvator(ids[static_cast<size_t>(((index + step) % n + n) % n)]);
}

void PageWeapon::tapRow(const Touch& touch)
{
    if (!character_) return;
    for (Node* row : list_->children()) {
        if (row->tag() == kLockedRow || !nodeContainsTouch(*row, touch)) continue;
        auto* medal = dynamic_cast<Medal*>(row->childByTag(kMedalTag));
        if (!medal) continue;
        playSelect();
        Weapon* chosen = Weapon::loadFromId(medal->id());
        // A tap on the carried weapon takes it off.
        if (!chosen || weaponIdOf(character_.get()) == chosen->id) chosen = nullptr;
        // Tapping back to the first weapon clears the flag: with 12 carried at selection, tapping
        // 15 sets it and tapping 12 again leaves nothing to save. Taking the weapon off counts as
        // −1.
        changed_ = (chosen ? chosen->id : -1) != weaponAtSelection_;
        character_->setWeapon(chosen);
        character_->changeWeapon(chosen);
        savedPosition_ = list_->position();
        loadWeapons();
        // Must leave the loop at once, as loadWeapons has just emptied the child list it walks
        // through.
        return;
    }
}

// Stores the order in the shared configuration, from which loadWeapons reads it back, so the save
// and the redraw have to come in this sequence.
void PageWeapon::sortClosed(int attributeMask, int sortType, int order)
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    config.weaponSortAttribute = static_cast<uint32_t>(attributeMask);
    config.weaponSortType = static_cast<uint32_t>(sortType);
    config.weaponSortOrder = static_cast<uint32_t>(order);
    config.saveObject();
    savedPosition_ = list_->position();
    loadWeapons();
}

// Sends the weapon now on character_, which must not be null; both callers check this. The
// observer is in place before the request starts, so the reply can't be missed. Each answer method
// removes it and clears saving_ first.
void PageWeapon::post(Node* owner, void (PageWeapon::*answer)(Ref*))
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "weaponEquip");
    request->setString("userId", config.userId);
    request->setInt("avatorId", character_->id);
    request->setInt("weaponId", weaponIdOf(character_.get()));
    saving_ = true;
    NotificationCenter::shared().addObserver(this, [this, answer](Ref* reply) { (this->*answer)(reply); },
                                             GdtHttpRequest::kNotification);
    GdtHttpRequest::post(owner, Settings::shared().apiUrl, request.get());
}

void PageWeapon::saveWeapon()
{
    if (!character_) return;
    // Cleared before the reply arrives: equipResult may call selectAvator, which would otherwise
    // find the flag still set and post the same weapon again without end.
    changed_ = false;
    post(this, &PageWeapon::equipResult);
}

// A failed save isn't retried: answering the alert leads to errorRestart.
void PageWeapon::showError(const std::string& message, const char* caption)
{
    GDTAlert::show("エラー", message, "", caption, this, [this](Ref*) { errorRestart(); });
}

void PageWeapon::equipResult(Ref* notification)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    saving_ = false;
    ApiReply reply = ApiReply::read(notification);
    if (!reply.ok()) return showError(reply.message, "OK");
    GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
    // Continues what the save had interrupted: the picker if the character button was tapped,
    // otherwise the selection whose id selectAvator stored before posting.
    if (pageState_ == kPickerOpen) {
        playSelect();
        openPicker();
    } else {
        selectAvator(characterId_);
    }
}

// True lets the page be left at once. With an unsaved weapon it answers false, posts the change,
// and saveComplete carries out the page change later.
bool PageWeapon::beforeExit(int nextPage)
{
    if (!changed_ || !character_) return true;
    // changed_ stays set during the save made for leaving, so a second request arrives here. It is
    // refused, and nextPage_ keeps the first destination.
    if (saving_) return false;
    nextPage_ = nextPage;
    post(MainLayer::sharedObject() ? static_cast<Node*>(MainLayer::sharedObject()) : this, &PageWeapon::saveComplete);
    return false;
}

void PageWeapon::saveComplete(Ref* notification)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    saving_ = false;
    ApiReply reply = ApiReply::read(notification);
    // A refused save is reported like every other failure: leaving silently would make the
    // player believe the weapon was kept.
    if (!reply.ok()) return showError(reply.message, "ＯＫ");
    GlobalConfig::sharedObject()->updateUserInfoQuestSelector(reply.doc, this, nullptr);
    // Has to be cleared before menuChange, so that beforeExit, if asked again, answers true
    // instead of starting another save.
    changed_ = false;
    if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(nextPage_);
}

void PageWeapon::errorRestart() { ErrorRestart::run(); }
