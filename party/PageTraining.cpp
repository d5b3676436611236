/*
 * Shows one owned character or weapon and lets the player raise its level or awaken it for rings
 * or keys. selectAvator loads the record and its picture, and updateNum derives costs, target
 * values and button states from it. A tap on a paying button leads through a question and its
 * answer method to send; trainingResult then selects the same record again and plays the effects.
 * touchState_ gates all taps: 1 accepts them, 2 means the picker is open, 0 that a reply is
 * awaited.
 */
#include "party/PageTraining.h"

#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "engine/actions/Eases.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "net/GdtHttpRequest.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"
#include "records/RecordImages.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageParts.h"
#include "windows/AvatorSelect.h"
#include "windows/DetailWindow.h"
#include "windows/OwnedList.h"
#include "net/ApiReply.h"
#include "windows/TwoStateButton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr const char* kDigits = "training_num_%c.png";
constexpr int kDigitWidth = 15;
constexpr Color3B kTargetColor{108, 150, 14};
// Distance from a current value to its target value in the same row: the columns stand at 45 and
// 315.
constexpr float kTargetOffset = 270;
// Length of the over-limit and awakening rows, and the number of awakenings at which updateNum
// stops offering more.
constexpr int kMaxMarks = 4;

void playSE(const char* sound) { SoundManager::sharedObject()->playSE(sound); }

// Enabled controls show their first picture and take taps; disabled ones the second.
void setEnabled(TwoStateButton* button, bool enabled) { button->setSelected(!enabled); }
// The button's own picture state is the sole record of whether it is enabled; tap and updateNum
// both read it back through here.
bool isEnabled(const TwoStateButton* button) { return !button->isSelected(); }

// Just an Integer of 1 is a yes. A null answer or one of another type fails the cast and counts as
// a no.
bool answeredYes(Ref* answer)
{
    auto* value = dynamic_cast<Integer*>(answer);
    return value && value->value() == 1;
}

// Each over-limit step adds 5% of the growth, rounded down after multiplying: growth 50 with 3
// steps is 7.5 and gives 7.
int limitShare(int growth, int overLimit)
{
    return static_cast<int>(std::floor(static_cast<float>(growth) * static_cast<float>(overLimit) * 0.05f));
}

} // namespace

PageTraining* PageTraining::create()
{
    auto* page = new PageTraining();
    page->autorelease();
    page->build();
    return page;
}

PageTraining::~PageTraining() = default;

void PageTraining::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("party_images.plist");
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;

    PageParts::addBackdrop(this, "training_base.jpg");

    // Positions a node, adds it to the given parent or else to the page, and hands it back as a
    // plain Node. Buttons whose state is switched later therefore keep their own typed pointer
    // before they are placed.
    auto place = [this](Node* node, Vec2 position, Node* parent = nullptr, int z = 1) {
        node->setPosition(position);
        (parent ? parent : this)->addChild(node, z);
        return node;
    };
    home_ = place(records::frameSprite("GDT_select_home.png"), {w - 64, 510});
    selectAvator_ = place(TwoStateButton::create("GDT_select_character.png", "GDT_select_character_disabled.png"), {w - 64, 350});
    selectWeapon_ = place(TwoStateButton::create("GDT_select_weapon.png", "GDT_select_weapon_disabled.png"), {w - 64, 242});
    avatorTab_ = TwoStateButton::create("training_character.png", "training_character_disabled.png");
    place(avatorTab_, {w / 2, 552});
    weaponTab_ = TwoStateButton::create("training_weapon.png", "training_weapon_disabled.png");
    place(weaponTab_, {w / 2 + 140, 552});
    setEnabled(avatorTab_, false);
    setEnabled(weaponTab_, false);

    // Pictures added to this node are cut off at the rectangle, so a large figure cannot spill
    // over the controls.
    display_ = ClippingNode::create(Rect{w / 2 - 525, 0, 425, 528});
    addChild(display_, 1);
    Sprite* frame = records::frameSprite("training_frame_base.png");
    // Fully transparent: the frame serves as the touch area for the long press that opens the
    // detail window.
    frame->setOpacity(0);
    displayFrame_ = place(frame, {w / 2 - 295, 270}, nullptr, 2);

    previous_ = place(records::frameSprite("weapon_previous.png"), {40, 320}, nullptr, 3);
    next_ = place(records::frameSprite("weapon_next.png"), {w / 2 - 125, 320}, nullptr, 3);
    // The arrows pulse in a three-second cycle, half of it fading out and half fading back in.
    for (Node* arrow : {previous_, next_})
        arrow->runAction(RepeatForever::create(Sequence::create({FadeTo::create(1.5f, 1), FadeTo::create(1.5f, 255)})));

    organization_ = place(records::frameSprite("party_organization_base.png"), {w / 2 + 200, h - 38});
    organization_->setCascadeOpacityEnabled(true);

    // Positions of the controls, numbers and captions below are relative to this node, which
    // stands at the middle of the screen's width.
    controls_ = place(Node::create(), {w / 2, 0}, nullptr, 2);
    controls_->setCascadeOpacityEnabled(true);
    // Derives both pictures from one name: "training_ring" uses "training_ring.png" and
    // "training_ring_disabled.png". Buttons start disabled until updateNum has a record to judge
    // by.
    auto control = [&](const char* name, Vec2 at) {
        TwoStateButton* button = TwoStateButton::create(std::string(name) + ".png", std::string(name) + "_disabled.png");
        place(button, at, controls_);
        setEnabled(button, false);
        return button;
    };
    ring_ = control("training_ring", {270, 235});
    key_ = control("training_key", {270, 157});
    awake_ = control("training_awake", {270, 79});
    plus_ = control("training_plus", {270, 328});
    minus_ = control("training_minus", {120, 328});
    auto numberPlaceAt = [&](Vec2 at) { return place(Node::create(), at, controls_, 2); };
    capPlace_ = numberPlaceAt({45, 504});
    levelPlace_ = numberPlaceAt({45, 463});
    hpPlace_ = numberPlaceAt({45, 423});
    attackPlace_ = numberPlaceAt({45, 383});
    ringPlace_ = numberPlaceAt({100, 234});
    keyPlace_ = numberPlaceAt({100, 156});
    overLimitRow_ = numberPlaceAt({80, 506});
    awakeRow_ = numberPlaceAt({83, 80});
    targetPlaces_[0] = numberPlaceAt({45 + kTargetOffset, 463});
    targetPlaces_[1] = numberPlaceAt({45 + kTargetOffset, 423});
    targetPlaces_[2] = numberPlaceAt({45 + kTargetOffset, 383});
    addCaptions();

    updateOrganization();
    touchState_ = 1;
    // While this is set, closing the picker without a choice leaves the page, as there is nothing
    // to show yet.
    firstSelection_ = true;
}

// Finds a number row by name and returns null for an unknown one, so callers have to check. The
// control lookup below works alike.
Node* PageTraining::numberPlace(const std::string& name) const
{
    if (name == "cap") return capPlace_;
    if (name == "level") return levelPlace_;
    if (name == "hp") return hpPlace_;
    if (name == "attack") return attackPlace_;
    if (name == "ring") return ringPlace_;
    if (name == "key") return keyPlace_;
    if (name == "targetLevel") return targetPlaces_[0];
    if (name == "targetHp") return targetPlaces_[1];
    if (name == "targetAttack") return targetPlaces_[2];
    if (name == "overLimit") return overLimitRow_;
    if (name == "awake") return awakeRow_;
    return nullptr;
}

TwoStateButton* PageTraining::control(const std::string& name) const
{
    if (name == "ring") return ring_;
    if (name == "key") return key_;
    if (name == "awake") return awake_;
    if (name == "plus") return plus_;
    if (name == "minus") return minus_;
    if (name == "avatorTab") return avatorTab_;
    if (name == "weaponTab") return weaponTab_;
    return nullptr;
}

void PageTraining::onEnter()
{
    GDTPageBase::onEnter();
    // A second entry without an exit stops here, so neither the delegate nor the picker is added
    // twice.
    if (registered_) return;
    registered_ = true;
    TouchDispatcher::shared().addStandardDelegate(this, 0);
    touchState_ = 2;
    openList(1);
}

void PageTraining::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
        registered_ = false;
    }
    // Takes away the reply observer that send may have left, so a late reply no longer reaches
    // this page.
    NotificationCenter::shared().removeAllObservers(this);
    // Releasing both records makes hasSelection false and lets the next choice count as the first
    // for the tutorial.
    avator_ = nullptr;
    weapon_ = nullptr;
    GDTPageBase::onExit();
}

// Mode 1 lists characters, mode 2 weapons. Taps stay blocked until the list answers through
// selectAvator.
void PageTraining::openList(int mode)
{
    touchState_ = 2;
    AvatorSelect* list = AvatorSelect::create([this](int listMode, int id) { selectAvator(listMode, id); });
    list->setMode(mode, true, {});
    addChild(list, 999);
}

bool PageTraining::hasSelection() const { return mode_ == 2 ? weapon_ != nullptr : avator_ != nullptr; }

// The single way to a new selection: the picker, the arrows, the tabs and a finished training all
// come through here.
void PageTraining::selectAvator(int mode, int id)
{
    // Set before the early returns, so the page takes taps again even when the picker was closed
    // or the record is gone.
    touchState_ = 1;
    if (id < 1) {
        if (firstSelection_) {
            if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(layer->previousPageNumber(), layer->previousParams());
        }
        return;
    }
    // A record that is no longer owned selects nothing.
    Avator* avator = mode == 1 ? Avator::loadFromId(id) : nullptr;
    Weapon* weapon = mode == 2 ? Weapon::loadFromId(id) : nullptr;
    if (!avator && !weapon) return;

    firstSelection_ = false;
    shownCap_ = shownLevel_ = shownHp_ = shownAttack_ = 0;
    // Pictures are tagged with the record's id, and a character and a weapon may share a number.
    // Emptying the display on a change of kind keeps one from being taken for the other.
    if (mode != mode_) display_->removeAllChildren();
    // Has to be read before the records are released below.
    const bool firstEver = !avator_ && !weapon_;
    mode_ = mode;
    selectedId_ = id;
    if (firstEver) {
        GlobalConfig& config = *GlobalConfig::sharedObject();
        // Fewer than ten characters show "firstTraining", ten or more "organization".
        config.tutorial(config.avators->count() < 10 ? "firstTraining" : "organization", false);
    }
    // Both are cleared first, so that one record at most is held and it matches mode_.
    avator_ = nullptr;
    weapon_ = nullptr;

    const float w = Director::shared().visibleSize().width;
    auto addName = [&](const std::string& name) {
        if (Label* label = Label::create(name, kFont, 24, {350, 50}, TextHAlignment::Center, TextVAlignment::Center)) {
            label->enableOutline(Color3B::white(), 1);
            label->setColor(Color3B::black());
            label->setPosition({w / 2 - 290, 35});
            display_->addChild(label, 20);
        }
    };
    int level = 0, maxLevel = 0, hpGrowth = 0, attackGrowth = 0, overLimit = 0;
    std::array<int, 2> status{};
    if (avator) {
        setEnabled(avatorTab_, false);
        setEnabled(weaponTab_, true);
        avator_ = avator;
        // Selecting the same record again keeps its picture. After training, the figure on screen
        // is thus still there for trainingResult to animate.
        if (!display_->childByTag(id)) {
            display_->removeAllChildren();
            // The figure is loaded separately for display, since its weapon is taken off here,
            // while the weapon tab asks avator_ which weapon he carries.
            Avator* figure = Avator::loadFromId(id);
            figure->setWeapon(nullptr);
            figure->setupImage();
            figure->setScale(0.5f);
            figure->setPosition({w / 2 - 310, 100});
            display_->addChild(figure, 10, id);
            addName(avator->name);
        }
        level = avator->level;
        maxLevel = avator->maxLevel;
        hpGrowth = avator->hpGrowth;
        attackGrowth = avator->attackGrowth;
        overLimit = avator->overLimit;
        status = avator->levelStatus(level);
    } else {
        // The way from a weapon to its bearer is open only if somebody carries it.
        setEnabled(avatorTab_, weapon->equippedBy >= 1);
        setEnabled(weaponTab_, false);
        weapon_ = weapon;
        if (!display_->childByTag(id)) {
            display_->removeAllChildren();
            Sprite* picture = records::downloadedSprite(weapon->imageName + "_ST.png");
            // Half its own height puts the picture's lower edge on the bottom of the screen. It
            // starts 20 to the left of its resting place and slides there while fading in.
            picture->setPosition({w / 2 - 310, picture->contentSize().height / 2});
            picture->setOpacity(0);
            display_->addChild(picture, 10, id);
            picture->runAction(Spawn::create({FadeIn::create(0.3f), MoveTo::create(0.3f, {w / 2 - 290, picture->position().y})}));
            addName(weapon->name);
        }
        level = weapon->level;
        maxLevel = weapon->maxLevel;
        hpGrowth = weapon->hpGrowth;
        attackGrowth = weapon->attackGrowth;
        overLimit = weapon->overLimit;
        status = weapon->levelStatus(level);
    }
    shownCap_ = maxLevel;
    shownLevel_ = level;
    // The value for the level plus the over-limit share: 400 HP with growth 50 and 3 steps shows
    // 407. updateNum builds the target values in the same way, so the two columns compare
    // directly.
    shownHp_ = status[0] + limitShare(hpGrowth, overLimit);
    shownAttack_ = status[1] + limitShare(attackGrowth, overLimit);
    // The target starts at the present level, which leaves the minus button disabled.
    targetLevel_ = level;
    updateNum();
}

// The number places only hold digits: each row gets its name on the left and an arrow towards
// the target value, on plates that set the rows apart from the backdrop.
void PageTraining::addCaptions()
{
    auto plate = [this](const char* frame, Vec2 at) {
        Sprite* base = records::frameSprite(frame);
        base->setPosition(at);
        controls_->addChild(base, 0);
    };
    // Plates lie at depth 0, captions at 1 and digits at 2, so text stays readable on them.
    plate("training_status_base.png", {170, 444});
    plate("training_cost_base.png", {70, 155});
    auto caption = [this](const char* text, Vec2 at, float width) {
        if (Label* label = Label::create(text, kFont, 18, {width, 26}, TextHAlignment::Center, TextVAlignment::Center)) {
            label->enableOutline(Color3B::black(), 1);
            label->setPosition(at);
            controls_->addChild(label, 1);
        }
    };
    caption("上限", {-4, 504}, 60);
    caption("Lv", {-4, 463}, 60);
    caption("HP", {-4, 423}, 60);
    caption("攻撃", {-4, 383}, 60);
    // The arrows stand at x 200, between the two columns, on the rows that have a target; the cap
    // has none.
    for (float y : {463.0f, 423.0f, 383.0f}) caption("→", {45 + kTargetOffset / 2 + 20, y}, 40);
    caption("必要リング", {20, 234}, 100);
    caption("必要キー", {20, 156}, 100);
    caption("虹リング", {-15, 80}, 76);
}

void PageTraining::showNumber(Node* place, int number)
{
    // The old digits go first; otherwise the new ones would be drawn over them.
    place->removeAllChildren();
    TKSutil::addNumStr(place, number, kDigits, {0, 0}, kDigitWidth, 1.0f, kNoTag, TKSutil::kAlignLeft);
}

// Draws `count` icons from left to right, the first `lit` of them with the lit picture: with step
// 33 the third stands at 66. It only adds, so the row must have been emptied, as updateNum does. A
// count of 0 draws nothing.
void PageTraining::drawIcons(Node* row, int lit, int count, const char* onFrame, const char* offFrame, float step)
{
    for (int i = 0; i < count; ++i) {
        Sprite* icon = records::frameSprite(i < lit ? onFrame : offFrame);
        icon->setPosition({step * static_cast<float>(i), 0});
        row->addChild(icon);
    }
}

// Recomputes the whole panel from the record, the shown values and targetLevel_. Call it after
// changing one of these, since costs and button states are stored here for tap and send to use.
void PageTraining::updateNum()
{
    showNumber(capPlace_, shownCap_);
    showNumber(levelPlace_, shownLevel_);
    showNumber(hpPlace_, shownHp_);
    showNumber(attackPlace_, shownAttack_);
    for (Node* place : {ringPlace_, keyPlace_, overLimitRow_, awakeRow_, targetPlaces_[0], targetPlaces_[1], targetPlaces_[2]})
        place->removeAllChildren();
    // -1 stands for "cannot be awakened" and keeps both the button disabled and the price hidden.
    awakeCost_ = -1;
    // Without a record the buttons are switched off and the method ends, because everything below
    // reads avator_ or weapon_.
    if (!hasSelection()) {
        for (TwoStateButton* button : {plus_, minus_, ring_, key_, awake_}) setEnabled(button, false);
        return;
    }
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    const bool isAvator = mode_ == 1;
    const int exp = isAvator ? avator_->exp : weapon_->exp;
    const int level = shownLevel_;
    // Level tables end at 60: a larger cap from the server stops the plus button there.
    const int cap = std::min(shownCap_, GDTUtil::kMaxLevel);
    // The price is the experience still lacking for the target level: 1200 needed with 950 in hand
    // costs 250 rings. It never falls below 0, even if the record already has more than the target
    // asks.
    ringCost_ = std::max(0, GDTUtil::levelExp(targetLevel_) - exp);
    // One key counts for ten rings, rounded up: 250 rings cost 25 keys, 251 cost 26.
    keyCost_ = static_cast<int>(std::ceil(static_cast<float>(ringCost_) / 10.0f));

    const std::array<int, 2> target = isAvator ? avator_->levelStatus(targetLevel_) : weapon_->levelStatus(targetLevel_);
    const int overLimit = isAvator ? avator_->overLimit : weapon_->overLimit;
    targetHp_ = target[0] + limitShare(isAvator ? avator_->hpGrowth : weapon_->hpGrowth, overLimit);
    const int targetAttack = target[1] + limitShare(isAvator ? avator_->attackGrowth : weapon_->attackGrowth, overLimit);

    // A first answer from the level cap alone; it may be withdrawn below once it is known what the
    // player can pay.
    setEnabled(plus_, targetLevel_ < cap);
    drawIcons(overLimitRow_, overLimit, kMaxMarks, "training_overlimit_icon.png", "training_overlimit_icon_disabled.png", 33);
    const int awakeCount = isAvator ? avator_->awakeCount : weapon_->awakeCount;
    // A weapon has one mark for each passive, up to four. Characters take the full row instead, so
    // their 0 here is not used.
    const int passives = isAvator ? 0 : static_cast<int>(std::min<size_t>(weapon_->passives.size(), kMaxMarks));
    if (isAvator)
        drawIcons(awakeRow_, awakeCount, kMaxMarks, "training_awake_icon.png", "training_awake_icon_disabled.png", 34);
    else
        drawIcons(awakeRow_, awakeCount, passives, "training_overlimit_icon.png", "training_overlimit_icon_disabled.png", 33);

    // A weapon with two passives is finished after two awakenings, while a character can go on to
    // four.
    const bool canAwake = awakeCount < kMaxMarks && (isAvator || awakeCount < passives);
    awakeCost_ = canAwake ? GDTUtil::overLimitCost(isAvator ? avator_->rarity : weapon_->rarity) : -1;

    // Both prices cover the whole way to the target, and being able to pay one is enough. These
    // states must be set before the plus check that follows, which reads them back.
    setEnabled(ring_, ringCost_ > 0 && config.ring >= ringCost_);
    setEnabled(key_, keyCost_ > 0 && config.key >= keyCost_);
    // The target may stand one level beyond what the player can pay, never more.
    if (targetLevel_ > level && !isEnabled(ring_) && !isEnabled(key_)) setEnabled(plus_, false);

    // The lower bound shuts out the -1 of a record that cannot be awakened.
    setEnabled(awake_, awakeCost_ >= 1 && config.ringRainbow >= awakeCost_);
    if (isEnabled(awake_)) GlobalConfig::sharedObject()->tutorial(isAvator ? "trainingAwake" : "weaponAwake", false);
    if (awakeCost_ != -1)
        TKSutil::addNumStr(awakeRow_, awakeCost_, kDigits, {-40, -2}, kDigitWidth, 1.0f, kNoTag, TKSutil::kAlignRight);

    showNumber(ringPlace_, ringCost_);
    showNumber(keyPlace_, keyCost_);
    // The order has to match targetPlaces_: level, HP, attack.
    const int targets[3] = {targetLevel_, targetHp_, targetAttack};
    for (int i = 0; i < 3; ++i) {
        // The last digit's place, so the coloured row reads left to right like the others.
        const float last = static_cast<float>(kDigitWidth) * static_cast<float>(std::to_string(targets[i]).size());
        // A target of 1250 has four digits, so `last` is 60 and the number ends there instead of
        // starting at 0.
        TKSutil::addNumStrWithColor(targetPlaces_[i], targets[i], kDigits, {last, 0}, kDigitWidth, 1.0f, kTargetColor);
    }
    setEnabled(minus_, level < targetLevel_);
}

// Redraws the organization figures from the global state. trainingResult calls it again because
// training changes that state.
void PageTraining::updateOrganization()
{
    organization_->removeAllChildren();
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    TKSutil::addNumStr(organization_, static_cast<int>(config.organization), "point_%c.png", {246, 38}, 12, 1.0f, kNoTag,
                       TKSutil::kAlignRight);
    const std::array<float, 3> power = config.organizationPower();
    // The first two values keep one decimal and a "p", as in "12.3p"; the third is cut to a whole
    // number, so 87.9 shows as 87.
    char text[32];
    std::snprintf(text, sizeof text, "%.1fp", power[0]);
    TKSutil::addStrImg(organization_, text, "point_%c.png", {85, 15}, 11, 1.0f, kNoTag, TKSutil::kAlignRight);
    std::snprintf(text, sizeof text, "%.1fp", power[1]);
    TKSutil::addStrImg(organization_, text, "point_%c.png", {176, 15}, 11, 1.0f, kNoTag, TKSutil::kAlignRight);
    TKSutil::addNumStr(organization_, static_cast<int>(power[2]), "point_%c.png", {246, 15}, 12, 1.0f, kNoTag,
                       TKSutil::kAlignRight);
}

void PageTraining::touchesBegan(const TouchSet& touches)
{
    if (touchState_ != 1) return;
    for (Touch* touch : touches) {
        tap(*touch);
        // A tap can open the picker, and the remaining touches of the same event must then not act
        // on the page beneath it.
        if (touchState_ != 1) return;
    }
}

void PageTraining::touchesEnded(const TouchSet&)
{
    // The long-press timer is left running; openDetail finds this flag cleared and does nothing.
    touchHeld_ = false;
}

// Moves through the owned records in the picker's current order, building the list afresh at each
// step so it reflects what is owned now.
void PageTraining::neighbour(int step)
{
    const ownedlist::Order order = ownedlist::currentOrder();
    std::vector<int> ids;
    if (mode_ == 2) {
        for (const auto& weapon : ownedlist::weapons(order, true)) ids.push_back(weapon->id);
    } else {
        for (const auto& avator : ownedlist::avators(order, true)) ids.push_back(avator->id);
    }
    auto at = std::find(ids.begin(), ids.end(), selectedId_);
    // A selection missing from the list stays as it is. This also covers an empty list, so the
    // division by n below is never by 0.
    if (at == ids.end()) return;
    const int n = static_cast<int>(ids.size());
    const int index = static_cast<int>(at - ids.begin());
    // The double remainder wraps at both ends: with five records, a step of -1 from index 0 gives
    // -1, then 4, the last one.
    selectAvator(mode_, ids[static_cast<size_t>(((index + step) % n + n) % n)]);
}

// The handler is called for either choice, which is why each answer method checks for a yes first.
void PageTraining::ask(const std::string& message, const std::string& yes, void (PageTraining::*answer)(Ref*))
{
    playSE(SoundManager::kSelect);
    GDTAlert::show("", message, "キャンセル", yes, this, [this, answer](Ref* result) { (this->*answer)(result); });
}

// A notice with a single button and no callback: the selection, target and costs stay as they
// were.
void PageTraining::refuse(const std::string& message)
{
    playSE(SoundManager::kError);
    GDTAlert::show("", message, "", "OK", this, nullptr);
}

// The first control hit takes the touch. Enabled states are tested along with the position, so a
// disabled button passes the touch on to the later branches.
void PageTraining::tap(Touch& touch)
{
    const bool isAvator = mode_ == 1;
    if (nodeContainsTouch(*previous_, touch) || nodeContainsTouch(*next_, touch)) {
        playSE(SoundManager::kSelect);
        // With nothing selected there is no neighbour to go to, so the arrows open the character
        // picker.
        if (!hasSelection()) {
            openList(1);
            return;
        }
        neighbour(nodeContainsTouch(*previous_, touch) ? -1 : 1);
    } else if (nodeContainsTouch(*selectAvator_, touch) || nodeContainsTouch(*selectWeapon_, touch)) {
        playSE(SoundManager::kSelect);
        openList(nodeContainsTouch(*selectAvator_, touch) ? 1 : 2);
    } else if (nodeContainsTouch(*displayFrame_, touch)) {
        // The window opens only if the finger is still down when the timer fires. Dropping an
        // earlier timer gives each press its full wait.
        touchHeld_ = true;
        unschedule("openDetail");
        scheduleOnce("openDetail", [this](float) { openDetail(); }, kLongPress);
    } else if (isEnabled(ring_) && nodeContainsTouch(*ring_, touch)) {
        if (ringCost_ < 1) return;
        // The button shows the balance as of the last updateNum, so it is compared again before
        // the question is asked.
        if (GlobalConfig::sharedObject()->ring < ringCost_) return refuse("リングが足りません");
        ask("リング" + std::to_string(ringCost_) + "個を使って強化します、よろしいですか？", "強化する",
            &PageTraining::ringTrainingAnswer);
    } else if (isEnabled(key_) && nodeContainsTouch(*key_, touch)) {
        if (keyCost_ < 1) return;
        if (GlobalConfig::sharedObject()->key < keyCost_) return refuse("キーが足りません");
        ask("キー" + std::to_string(keyCost_) + "個を使って強化します、よろしいですか？", "強化する", &PageTraining::keyTrainingAnswer);
    } else if (isEnabled(plus_) && nodeContainsTouch(*plus_, touch)) {
        playSE(SoundManager::kSelect);
        // Uses the same bound as updateNum: a cap of 70 still stops at the end of the level table,
        // 60.
        targetLevel_ = std::min(targetLevel_ + 1, std::min(shownCap_, GDTUtil::kMaxLevel));
        updateNum();
    } else if (isEnabled(minus_) && nodeContainsTouch(*minus_, touch)) {
        playSE(SoundManager::kSelect);
        // Levels already gained cannot be given back, so the target stops at the present one.
        targetLevel_ = std::max(targetLevel_ - 1, shownLevel_);
        updateNum();
    } else if (isEnabled(avatorTab_) && nodeContainsTouch(*avatorTab_, touch)) {
        if (!weapon_) return;
        playSE(SoundManager::kSelect);
        // Jumps to the character carrying this weapon; the weapon tab makes the opposite jump.
        selectAvator(1, weapon_->equippedBy);
    } else if (isEnabled(weaponTab_) && nodeContainsTouch(*weaponTab_, touch)) {
        Weapon* carried = avator_ ? avator_->getWeapon() : nullptr;
        // The weapon tab is enabled for any character, so one without a weapon is answered here.
        if (!carried) return refuse("武器を装備していません");
        playSE(SoundManager::kSelect);
        selectAvator(2, carried->id);
    } else if (isEnabled(awake_) && nodeContainsTouch(*awake_, touch)) {
        if (awakeCost_ < 1) return;
        if (GlobalConfig::sharedObject()->ringRainbow < awakeCost_) return refuse("レインボーリングが足りません");
        const std::string cost = std::to_string(awakeCost_);
        ask(isAvator ? "レインボーリング" + cost + "個を使って覚醒します\nよろしいですか？\n\n（SPスキル発動PT減少）"
                     : "レインボーリング" + cost + "個を使って覚醒します\nよろしいですか？\n（ウェポンスキル開放）",
            "覚醒", &PageTraining::awakeAnswer);
    } else if (nodeContainsTouch(*home_, touch)) {
        playSE(SoundManager::kDialogCancel);
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageHome);
    }
}

void PageTraining::openDetail()
{
    if (!touchHeld_) return;
    DetailWindow* window = mode_ == 2 ? DetailWindow::create(weapon_.get()) : DetailWindow::create(avator_.get());
    if (!window) return;
    playSE(SoundManager::kSelect);
    addChild(window, DetailWindow::kZOrder);
}

// Posts one order for the selected record. Awakening passes a null payType, which leaves out the
// payment entries and makes `amount` irrelevant.
void PageTraining::send(const char* mode, const char* payType, int amount)
{
    // Blocks taps until the reply has been handled, so the same order cannot be paid twice.
    touchState_ = 0;
    GlobalConfig& config = *GlobalConfig::sharedObject();
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", mode);
    request->setString("userId", config.userId);
    if (payType) {
        // The amount is stored under the currency's own name: 250 rings become "ring" 250 together
        // with "payType" "ring".
        request->setInt(payType, amount);
        request->setString("payType", payType);
    }
    request->setInt("targetId", selectedId_);
    request->setString("targetType", mode_ == 2 ? "weapon" : "avator");
    // Registered before posting so that the reply finds its observer; trainingResult removes it
    // again.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { trainingResult(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void PageTraining::ringTrainingAnswer(Ref* answer)
{
    if (answeredYes(answer)) send("training", "ring", ringCost_);
}

void PageTraining::keyTrainingAnswer(Ref* answer)
{
    if (answeredYes(answer)) send("training", "key", keyCost_);
}

void PageTraining::awakeAnswer(Ref* answer)
{
    // No price goes along; the mode and the target are all the request states.
    if (answeredYes(answer)) send("awake", nullptr, 0);
}

// Handles the reply to send. A refusal is shown and leads to errorRestart, with taps still
// blocked; success refreshes the data, then the panel, then starts the effects.
void PageTraining::trainingResult(Ref* notification)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    ApiReply reply = ApiReply::read(notification);
    if (!reply.ok()) {
        GDTAlert::show("エラー", reply.message, "", "OK", this, [this](Ref*) { errorRestart(); });
        return;
    }
    playSE(SoundManager::kItemGet);
    // The reply goes into the global state before the record is loaded again, so that the panel
    // can show the new values. The second call also opens the page to taps.
    GlobalConfig::sharedObject()->updateUserInfoQuestSelector(reply.doc, this, nullptr);
    selectAvator(mode_, selectedId_);
    if (mode_ == 1) {
        // The win animation plays once with idle queued behind it. A weapon's picture is no
        // Avator, and a figure may have no skeleton, hence the checks.
        if (auto* figure = dynamic_cast<Avator*>(display_->childByTag(selectedId_)); figure && figure->skeleton()) {
            figure->skeleton()->setAnimation(0, "win", false);
            figure->skeleton()->addAnimation(0, "idle", true);
        }
    }

    const float w = Director::shared().visibleSize().width;
    // Taps are already accepted again, so a second training can finish while the effects of the
    // first still run; those are removed here.
    display_->removeChildByTag(kResultRingTag);
    removeChildByTag(kResultTag);
    Node* ring = Node::create();
    // Lets the fade that resultEnd runs on this node reach its children.
    ring->setCascadeOpacityEnabled(true);
    display_->addChild(ring, 90, kResultRingTag);
    Sprite* light = records::frameSprite("training_result_light.png");
    light->setPosition({w / 2 - 295, 517});
    light->runAction(RepeatForever::create(RotateBy::create(10, 360)));
    ring->addChild(light, 0);
    Sprite* wave = records::frameSprite("training_result_ring.png");
    wave->setPosition({w / 2 - 295, 517});
    wave->setScale(0);
    ring->addChild(wave, 1);
    // The ring doubles its size over a second, slowing towards the end, while it fades away.
    auto* grow = Spawn::create({EaseOut::create(ScaleTo::create(1, 2), 2), FadeOut::create(1)});
    // One pass lasts 1.7 seconds: a second of growth, the reset in ringRepCall, then a pause in
    // which the ring stays invisible at scale 0. Three passes make 5.1 seconds before resultEnd.
    auto* once = Sequence::create({grow, CallFuncN::create([this](Node* node) { ringRepCall(node); }, this), DelayTime::create(0.7f)});
    wave->runAction(Sequence::create({Repeat::create(once, 3), CallFunc::create([this] { resultEnd(); }, this)}));

    // The picture the server names; one the content lacks shows as a blank frame.
    std::string result;
    // Both presence and type are checked because GetString may be called on a string value only.
    if (auto it = reply.doc.FindMember("result"); it != reply.doc.MemberEnd() && it->value.IsString())
        result = it->value.GetString();
    Node* word = Node::create();
    word->setCascadeOpacityEnabled(true);
    // Added to the page and not to display_, so the word and its stars are not clipped.
    addChild(word, 100, kResultTag);
    Sprite* picture = records::frameSprite("training_" + result + ".png");
    picture->setPosition({w / 2 - 295, 150});
    picture->setScale(0);
    // This easing overshoots the full size briefly before settling, which makes the word pop up.
    picture->runAction(EaseBackOut::create(ScaleTo::create(0.5f, 1)));
    word->addChild(picture);
    // Starts kStars independent chains; each star makes its own successor in createStar.
    for (int i = 0; i < kStars; ++i) createStar(nullptr);
    updateOrganization();
}

// Replaces a finished star with a new one at random. The chain goes on as long as a node tagged
// kResultTag exists, and ends by itself once resultEnd has taken the tag away.
void PageTraining::createStar(Node* previous)
{
    if (previous) previous->removeFromParent();
    Node* word = childByTag(kResultTag);
    if (!word) return;
    const float w = Director::shared().visibleSize().width;
    Rand48& random = Rand48::shared();
    const double r1 = random.uniform(), r2 = random.uniform(), r3 = random.uniform(), r4 = random.uniform();
    Sprite* star = records::frameSprite("training_star.png");
    // Draws of 0.5 put the star at w / 2 - 295 and 277, the first being the column in which the
    // result picture stands.
    star->setPosition({static_cast<float>(w / 2 - 117 - 356 * r1), static_cast<float>(30 + 494 * r2)});
    star->setScale(static_cast<float>(0.3 + 0.7 * r3));
    star->setOpacity(128);
    // The life of a star is at least 0.3 seconds, as long as its fade, so the delay before the
    // fade cannot turn negative. A draw of 0.5 gives 0.65: 0.35 of waiting, then the fade.
    const float d = static_cast<float>(0.3 + 0.7 * r4);
    star->runAction(Spawn::create({RotateBy::create(d, 360), Sequence::create({DelayTime::create(d - 0.3f), FadeOut::create(0.3f)})}));
    // Timed to the end of the spin and fade, so the star is already invisible when it is swapped.
    star->runAction(Sequence::create({DelayTime::create(d), CallFunc::create([this, star] { createStar(star); }, this)}));
    word->addChild(star);
}

// A pass leaves the ring at double size and fully faded; without this reset the next one would
// show nothing.
void PageTraining::ringRepCall(Node* ring)
{
    ring->setScale(0);
    ring->setOpacity(255);
}

// Fades out the ring and the word over half a second and then removes them. One that is already
// gone is skipped.
void PageTraining::resultEnd()
{
    for (Node* node : {display_->childByTag(kResultRingTag), childByTag(kResultTag)}) {
        if (!node) continue;
        // Without its tag the fading node is no longer found: createStar stops adding stars, and a
        // new result leaves it to finish its fade.
        node->setTag(kNoTag);
        node->runAction(Sequence::create({FadeOut::create(0.5f), CallFuncN::create([this](Node* n) { clearNode(n); }, this)}));
    }
}

void PageTraining::clearNode(Node* node) { node->removeFromParent(true); }

void PageTraining::errorRestart() { ErrorRestart::run(); }
