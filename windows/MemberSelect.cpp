/*
 * Walks the player through two choices, a party and then a support character, with step_ deciding
 * what a tap means: 1 for the party page, 2 for the support list, 0 while neither takes taps.
 * Entering the scene registers for touches and shows the party page; its OK button sends a request
 * whose reply fills members_, from which the rows are built. A reply without members skips the
 * second choice. A small drag state separates taps, scrolls and long presses. Once answered_ is
 * set, touches do nothing and no further answer is given.
 */
#include "windows/MemberSelect.h"

#include "engine/Array.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "engine/actions/Eases.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "net/GdtHttpRequest.h"
#include "records/Avator.h"
#include "records/Member.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"
#include "windows/DetailWindow.h"
#include "windows/PartyPanel.h"
#include "windows/PartySlots.h"
#include "net/ApiReply.h"
#include "windows/TwoStateButton.h"

#include <rapidjson/document.h>

#include <cmath>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr float kOffscreen = 640;

void playSE(const char* sound) { SoundManager::sharedObject()->playSE(sound); }

Sprite* addFrame(Node* parent, const std::string& name, Vec2 at, int z = 0)
{
    Sprite* sprite = records::frameSprite(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

// The bonus dictionaries keep only numbers, so a wrong type counts as no bonus.
Dictionary* bonusTable(const rapidjson::Value& object, const char* key)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsObject()) return nullptr;
    Dictionary* table = Dictionary::create();
    for (const auto& entry : it->value.GetObject())
        if (entry.value.IsNumber()) table->setDouble(entry.name.GetString(), entry.value.GetDouble());
    return table;
}

// Keys are the decimal text of the id, so baseId 12 looks up "12". A null table and an unlisted id
// both give 0.
float bonusOf(const Dictionary* table, int baseId)
{
    return table ? static_cast<float>(table->getNumber(std::to_string(baseId), 0)) : 0.0f;
}

void addDigits(Node* parent, int number, const char* format, Vec2 at, int width, float scale = 1.0f)
{
    TKSutil::addNumStr(parent, number, format, at, width, scale, Node::kNoTag, TKSutil::kAlignRight);
}

} // namespace

// The view is autoreleased, so it lasts only if the caller adds it to a parent or retains it.
// build() leaves the panels outside the screen; onEnter brings the first ones in.
MemberSelect* MemberSelect::create(Handlers handlers)
{
    auto* view = new MemberSelect();
    view->autorelease();
    view->handlers_ = std::move(handlers);
    view->build();
    return view;
}

void MemberSelect::setupSpecialPoint(const std::string& json)
{
    // Both tables go before the parse, so a second text that fails to parse also removes the
    // bonuses of the first.
    avatorBonus_ = nullptr;
    weaponBonus_ = nullptr;
    rapidjson::Document doc;
    if (!TKSutil::parseJson(json, doc) || !doc.IsObject()) return;
    avatorBonus_ = bonusTable(doc, "avator");
    weaponBonus_ = bonusTable(doc, "weapon");
}

// With 0.5 listed for the character and 0.25 for its weapon the result is 1.75; with no weapon it
// is 1.5.
float MemberSelect::eventBonus(const Avator& avator) const
{
    float bonus = 1.0f + bonusOf(avatorBonus_.get(), avator.baseId);
    if (const Weapon* weapon = avator.getWeapon()) bonus += bonusOf(weaponBonus_.get(), weapon->baseId);
    return bonus;
}

void MemberSelect::build()
{
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    setContentSize(screen);
    addChild(LayerColor::create({0, 0, 0, 128}, w, h));
    chosenParty_ = partyslots::mainParty();

    partyPanel_ = Node::create();
    partyPanel_->setPosition({0, kOffscreen});
    addChild(partyPanel_, 1);
    tabs_ = partypanel::tabs(partyPanel_, 530);
    mainMarker_ = addFrame(partyPanel_, "party_main.png", {partypanel::mainMarkerX(partyslots::mainParty()), 580}, 3);
    partyBack_ = addFrame(partyPanel_, "GDT_select_back.png", {w - 64, 510}, 2);
    formation_ = addFrame(partyPanel_, "party_formation.png", {w - 64, 350}, 2);
    for (int i = 0; i < 4; ++i) frames_[static_cast<size_t>(i)] = partypanel::slotFrame(partyPanel_, i, 265);
    partypanel::leaderLabel(partyPanel_, 436);

    bottomPanel_ = Node::create();
    bottomPanel_->setPosition({0, -kOffscreen});
    addChild(bottomPanel_, 1);
    ok_ = addFrame(bottomPanel_, "GDT_ok.png", {w / 2, 50});

    friendPanel_ = Node::create();
    friendPanel_->setPosition({0, kOffscreen});
    addChild(friendPanel_, 1);
    addFrame(friendPanel_, "party_friendtitle.png", {426, 533}, 2);
    friendBack_ = addFrame(friendPanel_, "GDT_select_back.png", {w - 64, 510}, 2);
    ClippingNode* clip = ClippingNode::create(Rect{0, 0, w, 503});
    friendPanel_->addChild(clip, 1);
    // Bounds from the bottom: rows stand from y 440 downwards and the list scrolls up to the rest.
    list_ = ScrollNode::create(w, h, 1);
    clip->addChild(list_);
}

Node* MemberSelect::slotFrame(int slot) const { return frames_[static_cast<size_t>(slot)]; }

Node* MemberSelect::memberRow(int index) const { return list_->childByTag(index); }

void MemberSelect::onEnter()
{
    Node::onEnter();
    // The flag keeps the delegate from being added twice. onExit clears it, so a view that enters
    // again registers again and starts over on the party page.
    if (registered_) return;
    registered_ = true;
    TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
    loadParty();
}

void MemberSelect::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    // The observer and the timer both hold a lambda on this view, so they have to go before it
    // does.
    NotificationCenter::shared().removeAllObservers(this);
    unschedule("openDetail");
    members_.clear();
    avatorBonus_ = nullptr;
    weaponBonus_ = nullptr;
    Node::onExit();
}

void MemberSelect::slidePanels(bool in)
{
    for (Node* panel : {partyPanel_, bottomPanel_}) {
        panel->stopAllActions();
        const float away = panel == bottomPanel_ ? -kOffscreen : kOffscreen;
        ActionInterval* move = MoveTo::create(kSlide, {0, in ? 0 : away});
        panel->runAction(in ? static_cast<ActionInterval*>(EaseOut::create(move, 2)) : EaseIn::create(move, 2));
    }
}

void MemberSelect::addBonusMark(Node* medal, const Avator& avator, Vec2 at, float scale)
{
    const float bonus = eventBonus(avator);
    if (!(bonus > 1.0f)) return;
    Sprite* mark = addFrame(medal, "party_event_bonus.png", at, 10);
    mark->setRotation(-30);
    mark->setScale(scale);
    // The factor is shown in tenths, rounded down: 1.25 gives 12.5 and so the digits 12. They are
    // children of the mark and therefore turn and scale with it.
    addDigits(mark, static_cast<int>(std::floor(10.0f * bonus)), "party_event_%c.png", {125, 26}, 33);
}

void MemberSelect::loadParty()
{
    step_ = 1;
    slidePanels(true);
    for (size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(static_cast<int>(i) == chosenParty_);
    const partyslots::Parties parties = partyslots::read();
    const partyslots::Party& party = parties[static_cast<size_t>(chosenParty_)];
    for (size_t i = 0; i < frames_.size(); ++i) {
        Medal* medal = partypanel::showMember(frames_[i], party[i]);
        if (!medal) continue;
        if (Avator* avator = Avator::loadFromId(party[i])) addBonusMark(medal, *avator, {180, 37}, 1.0f);
    }
    // Counts the parties whose first slot, the leader's, holds a character that loads. Leader ids
    // 7, 0 and 9 give 2 if both load, enough for the tutorial call; one led party is not.
    int led = 0;
    for (const partyslots::Party& p : parties)
        if (p[0] > 0 && Avator::loadFromId(p[0])) ++led;
    if (led > 1) GlobalConfig::sharedObject()->tutorial("battleParty", false);
}

void MemberSelect::loadMembers()
{
    step_ = 2;
    list_->removeAllChildren();
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width;
    // Three members give 3 * 125 + 137 = 512. Row n is centred at y 440 - 125n, so the third row
    // stands at 190.
    list_->setScrollSize(w, static_cast<float>(kRowHeight * static_cast<int>(members_.size()) + 137));
    for (size_t n = 0; n < members_.size(); ++n) {
        const Member& member = *members_[n];
        Sprite* row = records::frameSprite("party_friendbase.png");
        row->setPosition({w / 2 - 50, 440.0f - static_cast<float>(kRowHeight) * static_cast<float>(n)});
        row->setCascadeOpacityEnabled(true);
        // The tag is the index into members_. memberTap, openDetail and memberRow find the member
        // or the row through it, so rows and members_ must be rebuilt together.
        list_->addChild(row, 0, static_cast<int>(n));
        if (Label* name = Label::create(member.name, kFont, 22, {260, 26}, TextHAlignment::Left, TextVAlignment::Center)) {
            name->setPosition({260, 98});
            row->addChild(name, 1);
        }
        // Without a character the row has no medal or figures, yet it can still be tapped and
        // chosen.
        if (Avator* avator = member.getAvator()) {
            Medal* medal = Medal::createWithAvator(avator, true, true);
            medal->setScale(0.45f);
            medal->setPosition({63, 60});
            row->addChild(medal, 1);
            addBonusMark(row, *avator, {380, 20}, 0.8f);
            addDigits(row, avator->level, "training_num_%c.png", {220, 58}, 15);
            addDigits(row, avator->hp, "training_num_%c.png", {380, 58}, 15);
            addDigits(row, avator->attack, "training_num_%c.png", {540, 58}, 15);
        }
        if (member.isFriend > 0) addFrame(row, "party_friendmark.png", {630, 94}, 1);
        // Seconds turn into the largest unit that fits, rounded down: 90000 is 1 day, 7300 is 2
        // hours, 59 is 0 minutes. A negative value counts as 0.
        const int seconds = std::max(0, member.lastLogin);
        const char* unit = seconds >= 86400 ? "friend_day.png" : seconds >= 3600 ? "friend_hour.png" : "friend_min.png";
        const int amount = seconds >= 86400 ? seconds / 86400 : seconds >= 3600 ? seconds / 3600 : seconds / 60;
        addFrame(row, unit, {700, 58}, 1);
        addDigits(row, amount, "point_%c.png", {667, 58}, 14, 1.1f);
        addFrame(row, "party_organization.png", {150, 20}, 1);
        Node* organization = Node::create();
        row->addChild(organization, 1);
        TKSutil::addNumStrWithColor(organization, member.organization, "training_num_%c.png", {260, 20}, 15, 1.0f, Color3B::black());
    }
    friendPanel_->stopAllActions();
    friendPanel_->runAction(EaseOut::create(MoveTo::create(kSlide, {0, 0}), 2));
    GlobalConfig::sharedObject()->tutorial("battleHelp", false);
}

void MemberSelect::requestMembers()
{
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "extraMember");
    request->setString("userId", GlobalConfig::sharedObject()->userId);
    // The observer is in place before the request goes out, so the reply cannot be missed. step_
    // is 0 meanwhile, which keeps taps on the sliding panels from sending a second request.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { friendListResult(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void MemberSelect::friendListResult(Ref* notification)
{
    // The name belongs to GdtHttpRequest and not to this one request, so staying subscribed could
    // bring replies to other requests here.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    ApiReply reply = ApiReply::read(notification);
    if (!reply.transferred()) {
        GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, [this](Ref*) { errorRestart(); });
        return;
    }
    members_.clear();
    auto list = reply.doc.FindMember("member");
    if (list != reply.doc.MemberEnd() && list->value.IsArray()) {
        RefPtr<Array> entries(TKSutil::json2array(list->value));
        for (size_t i = 0; i < entries->count(); ++i)
            if (Member* member = Member::load(entries->at<Array>(i))) members_.emplace_back(member);
    }
    if (!members_.empty()) {
        loadMembers();
        return;
    }
    // No members, whether the key is missing, is not an array or holds nothing that loads: the
    // answer is still false, with no support character. Both values are set before finish(),
    // because it calls the handler at once.
    GlobalConfig& config = *GlobalConfig::sharedObject();
    config.setExtraMember(nullptr);
    config.partyIdx = static_cast<uint32_t>(chosenParty_);
    finish(false);
}

// Runs when the list has slid out. Emptying members_ makes the next OK ask the server again.
void MemberSelect::friendFadeOut()
{
    list_->removeAllChildren();
    members_.clear();
    loadParty();
}

// Returns true even after the answer, so the view goes on claiming touches until it is removed.
// dragState_ becomes 0 for a touch still undecided, 1 for a drag, 2 for one already used up.
bool MemberSelect::touchBegan(Touch* touch)
{
    if (answered_) return true;
    touchStart_ = touch->location();
    dragState_ = 0;
    // Holds a character id on the party page but a row index in the support list; openDetail tells
    // them apart by step_. −1 means nothing under the finger.
    detailKey_ = -1;
    if (step_ == 1) {
        const partyslots::Party party = partyslots::read()[static_cast<size_t>(chosenParty_)];
        for (size_t i = 0; i < frames_.size(); ++i)
            if (party[i] > 0 && nodeContainsTouch(*frames_[i], *touch)) detailKey_ = party[i];
    } else if (step_ == 2) {
        list_->touchesBegan({touch});
        for (Node* row : list_->children())
            if (nodeContainsTouch(*row, *touch)) detailKey_ = row->tag();
    }
    if (detailKey_ != -1) scheduleOnce("openDetail", [this](float) { openDetail(); }, kLongPress);
    return true;
}

void MemberSelect::touchMoved(Touch* touch)
{
    if (answered_) return;
    // Just the vertical distance counts: from y 100, 105 is still a tap and 106 a drag. A drag
    // never turns back into a tap within the same touch.
    if (dragState_ == 0 && std::abs(touch->location().y - touchStart_.y) > kDragDistance) {
        dragState_ = 1;
        unschedule("openDetail");
    }
    if (step_ == 2 && dragState_ == 1) list_->touchesMoved({touch});
}

void MemberSelect::touchEnded(Touch* touch)
{
    if (answered_) return;
    unschedule("openDetail");
    // The list got the start of this touch, so it gets the end as well, even when a long press has
    // used the touch up.
    if (step_ == 2) list_->touchesEnded({touch});
    if (dragState_ != 0) return;
    dragState_ = 2;
    if (step_ == 1)
        partyTap(*touch);
    else if (step_ == 2)
        memberTap(*touch);
}

void MemberSelect::openDetail()
{
    if (dragState_ != 0 || detailKey_ == -1) return;
    // Marks the touch as used, so lifting the finger after the long press does not also count as a
    // tap.
    dragState_ = 2;
    Avator* avator = nullptr;
    if (step_ == 1) {
        avator = Avator::loadFromId(detailKey_);
    } else if (step_ == 2 && detailKey_ >= 0 && static_cast<size_t>(detailKey_) < members_.size()) {
        avator = members_[static_cast<size_t>(detailKey_)]->getAvator();
    }
    detailKey_ = -1;
    DetailWindow* window = DetailWindow::create(avator);
    if (!window) return;
    playSE(SoundManager::kSelect);
    addChild(window, DetailWindow::kZOrder);
}

void MemberSelect::partyTap(const Touch& touch)
{
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (static_cast<int>(i) == chosenParty_ || !nodeContainsTouch(*tabs_[i], touch)) continue;
        playSE(SoundManager::kSelect);
        chosenParty_ = static_cast<int>(i);
        loadParty();
        return;
    }
    if (nodeContainsTouch(*ok_, touch)) {
        playSE(SoundManager::kSelect);
        if (partyslots::members(partyslots::read()[static_cast<size_t>(chosenParty_)]).empty()) {
            GDTAlert::show("確認", "パーティメンバーが設定されていません", "", "OK", this, nullptr);
            return;
        }
        slidePanels(false);
        step_ = 0;
        if (!members_.empty())
            loadMembers();
        else
            requestMembers();
    } else if (nodeContainsTouch(*partyBack_, touch)) {
        playSE(SoundManager::kDialogCancel);
        cancelled_ = true;
        step_ = 0;
        slidePanels(false);
        runAction(Sequence::create({DelayTime::create(kSlide), CallFunc::create([this] { end(); }, this)}));
    } else if (nodeContainsTouch(*formation_, touch)) {
        playSE(SoundManager::kSelect);
        cancelled_ = true;
        step_ = 0;
        // Set without calling the answer handler: a later end() then does nothing, and the view
        // ignores touches until the opener takes it away.
        answered_ = true;
        if (handlers_.openFormation) handlers_.openFormation();
    }
}

void MemberSelect::memberTap(const Touch& touch)
{
    if (nodeContainsTouch(*friendBack_, touch)) {
        playSE(SoundManager::kDialogCancel);
        step_ = 0;
        friendPanel_->stopAllActions();
        friendPanel_->runAction(Sequence::create(
            {EaseIn::create(MoveTo::create(kSlide, {0, kOffscreen}), 2), CallFunc::create([this] { friendFadeOut(); }, this)}));
        return;
    }
    for (Node* row : list_->children()) {
        if (!nodeContainsTouch(*row, touch)) continue;
        const int index = row->tag();
        if (index < 0 || static_cast<size_t>(index) >= members_.size()) return;
        playSE(SoundManager::kSelect);
        GlobalConfig& config = *GlobalConfig::sharedObject();
        config.setExtraMember(members_[static_cast<size_t>(index)].get());
        config.partyIdx = static_cast<uint32_t>(chosenParty_);
        finish(false);
        // finish() takes the view from its parent, so the loop over its rows must not go on.
        return;
    }
}

void MemberSelect::finish(bool cancelled)
{
    cancelled_ = cancelled;
    end();
}

void MemberSelect::end()
{
    if (answered_) return;
    // Set before the handler runs, so an end() called from inside it returns at once instead of
    // answering twice.
    answered_ = true;
    // The handler may drop the last other reference to the view; this one keeps it alive through
    // removeFromParent.
    RefPtr<MemberSelect> keep(this);
    if (handlers_.answer) handlers_.answer(cancelled_);
    removeFromParent(true);
}

void MemberSelect::errorRestart()
{
    Scene* title = SceneRoutes::makeScene(SceneRoutes::kTitle);
    if (title) Director::shared().replaceScene(TransitionCrossFade::create(1.0f, title));
}
