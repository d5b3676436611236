/*
 * Lets the player edit the parties in a local copy and sends the whole copy when he leaves. A
 * touch opens a gesture in touchesBegan; it then becomes a drag, a long press that opens the
 * detail window, or a tap handled on release. dragState_ carries this: 0 while undecided, 1 after
 * a drag, 2 once the gesture is used up. Edits set changed_, which makes beforeExit hold the page
 * back and post the parties; saveComplete then resumes the page change.
 */
#include "party/PageFormation.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "net/GdtHttpRequest.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "windows/AvatorSelect.h"
#include "windows/DetailWindow.h"
#include "windows/OwnedList.h"
#include "windows/PartyPanel.h"
#include "net/ApiReply.h"
#include "windows/TwoStateButton.h"

#include <algorithm>

using namespace engine;

namespace {

void playSE(const char* sound) { SoundManager::sharedObject()->playSE(sound); }

} // namespace

PageFormation* PageFormation::create()
{
    auto* page = new PageFormation();
    page->autorelease();
    page->build();
    return page;
}

void PageFormation::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("party_images.plist");
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    setContentSize(screen);
    Sprite* background = Sprite::create("party_base.png");
    // A missing background picture is replaced by an empty sprite, because the pointer is used
    // right below.
    if (!background) background = Sprite::create();
    background->setPosition({w / 2, h / 2});
    addChild(background);

    for (int i = 0; i < 4; ++i) {
        frames_[static_cast<size_t>(i)] = partypanel::slotFrame(this, i, 240);
        Sprite* clear = records::frameSprite("party_clear.png");
        clear->setPosition({partypanel::slotX(i), 51});
        addChild(clear, 1);
        clears_[static_cast<size_t>(i)] = clear;
    }
    partypanel::leaderLabel(this, 413);
    tabs_ = partypanel::tabs(this, 530);
    // The first tab matches the starting value of currentParty_; the two must agree, since taps on
    // the current tab are ignored.
    tabs_[0]->setSelected(true);
    auto place = [this](const char* frame, Vec2 at) {
        Sprite* sprite = records::frameSprite(frame);
        sprite->setPosition(at);
        addChild(sprite, 2);
        return sprite;
    };
    automatic_ = place("party_omakase.png", {w / 2 + 290, 453});
    favourite_ = place("party_favo.png", {w / 2 + 80, 453});
    home_ = place("GDT_select_home.png", {w - 64, 510});

    // This is the working copy. Changes stay in it until beforeExit sends them.
    parties_ = partyslots::read();
    mainParty_ = partyslots::mainParty();
    mainMarker_ = place("party_main.png", {partypanel::mainMarkerX(mainParty_), 585});
    (void)h;
    changed_ = false;
    detailId_ = -1;
}

void PageFormation::onEnter()
{
    GDTPageBase::onEnter();
    // The flag pairs one registration with one removal in onExit, even if onEnter runs again in
    // between.
    if (!registered_) {
        TouchDispatcher::shared().addStandardDelegate(this, 0);
        registered_ = true;
    }
    loadMember();
    GlobalConfig& config = *GlobalConfig::sharedObject();
    // With four characters or fewer the player gets "partyFormation", from the fifth on
    // "partyFavo".
    config.tutorial(config.avators->count() > 4 ? "partyFavo" : "partyFormation", false);
}

void PageFormation::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
        registered_ = false;
    }
    // A long press still waiting must not open a window on a page that has left the scene.
    unschedule("openDetail");
    GDTPageBase::onExit();
}

// Redraws the four frames from the party in view. It has to follow each edit and each change of
// tab, as nothing else refreshes them.
void PageFormation::loadMember()
{
    const partyslots::Party& party = parties_[static_cast<size_t>(currentParty_)];
    for (size_t i = 0; i < frames_.size(); ++i) partypanel::showMember(frames_[i], party[i]);
}

void PageFormation::touchesBegan(const TouchSet& touches)
{
    // Just the first touch is followed, and none while a save is under way.
    if (touches.empty() || saving_) return;
    const Touch& touch = *touches.front();
    touchStart_ = touch.location();
    dragState_ = 0;
    const partyslots::Party& party = parties_[static_cast<size_t>(currentParty_)];
    for (size_t i = 0; i < frames_.size(); ++i) {
        // An empty slot holds 0 and starts no long press, though a tap on it still opens the
        // picker.
        if (party[i] > 0 && nodeContainsTouch(*frames_[i], touch)) {
            detailId_ = party[i];
            // Dropping the earlier timer makes a new press wait the full kLongPress again.
            unschedule("openDetail");
            scheduleOnce("openDetail", [this](float) { openDetail(); }, kLongPress);
            break;
        }
    }
}

void PageFormation::touchesMoved(const TouchSet& touches)
{
    if (touches.empty() || dragState_ == 2) return;
    // Only vertical movement counts, and it must exceed the limit: from y 100, 105 is still a
    // press and 106 a drag. The state then stays 1 until the next touchesBegan.
    if (std::abs(touches.front()->location().y - touchStart_.y) > kDragDistance) dragState_ = 1;
}

void PageFormation::openDetail()
{
    if (dragState_ != 0 || detailId_ == -1) return;
    // Marks the gesture as used before anything else, so lifting the finger does not also count as
    // a tap.
    dragState_ = 2;
    DetailWindow* window = DetailWindow::create(Avator::loadFromId(detailId_));
    detailId_ = -1;
    // A character that is no longer owned opens nothing.
    if (!window) return;
    playSE(SoundManager::kSelect);
    addChild(window, DetailWindow::kZOrder);
}

void PageFormation::touchesEnded(const TouchSet& touches)
{
    // The long press is cancelled before the checks, so that it is gone even when the release
    // turns out to be no tap.
    detailId_ = -1;
    unschedule("openDetail");
    if (touches.empty() || dragState_ != 0 || saving_) return;
    dragState_ = 2;
    tap(*touches.front());
}

// The first control hit takes the tap. Clear buttons come before frames, so where the two overlap
// the slot is cleared and no picker opens.
void PageFormation::tap(const Touch& touch)
{
    partyslots::Party& party = parties_[static_cast<size_t>(currentParty_)];
    for (size_t i = 0; i < clears_.size(); ++i) {
        if (!nodeContainsTouch(*clears_[i], touch)) continue;
        playSE(SoundManager::kCancel);
        selectedSlot_ = static_cast<int>(i);
        party[i] = 0;
        loadMember();
        changed_ = true;
        return;
    }
    for (size_t i = 0; i < frames_.size(); ++i) {
        if (!nodeContainsTouch(*frames_[i], touch)) continue;
        playSE(SoundManager::kSelect);
        // The picker answers later, and selectAvator reads the slot to fill from here.
        selectedSlot_ = static_cast<int>(i);
        AvatorSelect* list = AvatorSelect::create([this](int mode, int id) { selectAvator(mode, id); });
        list->setMode(1, false, partyslots::members(party));
        addChild(list, 999);
        return;
    }
    for (size_t i = 0; i < tabs_.size(); ++i) {
        // Switching tabs changes the view alone, so changed_ is left as it was.
        if (static_cast<int>(i) == currentParty_ || !nodeContainsTouch(*tabs_[i], touch)) continue;
        playSE(SoundManager::kSelect);
        for (TwoStateButton* tab : tabs_) tab->setSelected(tab == tabs_[i]);
        currentParty_ = static_cast<int>(i);
        loadMember();
        return;
    }
    if (nodeContainsTouch(*automatic_, touch)) {
        playSE(SoundManager::kSelect);
        automatic();
    } else if (nodeContainsTouch(*home_, touch)) {
        playSE(SoundManager::kDialogCancel);
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageHome);
    } else if (nodeContainsTouch(*favourite_, touch)) {
        playSE(SoundManager::kSelect);
        // The party in view becomes the main one. It travels in the same request as the slots,
        // hence changed_.
        mainParty_ = currentParty_;
        mainMarker_->setPositionX(partypanel::mainMarkerX(mainParty_));
        changed_ = true;
    }
}

void PageFormation::automatic()
{
    std::vector<RefPtr<Avator>> all = ownedlist::avators({15, 1000, 1}, false);
    // By id first, largest first, so equal scores put the larger id ahead.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        // The score is HP plus five times attack: 1000 HP with 200 attack gives 2000 and beats
        // 1500 HP with 80 attack, 1900. The wide type keeps large values from overflowing.
        return static_cast<long long>(a->hp) + 5LL * a->attack > static_cast<long long>(b->hp) + 5LL * b->attack;
    });
    partyslots::Party& party = parties_[static_cast<size_t>(currentParty_)];
    // With three characters the fourth slot becomes 0, which also removes whoever stood there
    // before.
    for (size_t i = 0; i < party.size(); ++i) party[i] = i < all.size() ? all[i]->id : 0;
    changed_ = true;
    loadMember();
    GDTAlert::show("確認", "おすすめ編成に変更致しました", "", "ＯＫ", this, [this](Ref*) { partySelectComplete(); });
}

void PageFormation::selectAvator(int, int id)
{
    partyslots::Party& party = parties_[static_cast<size_t>(currentParty_)];
    // A closed picker (negative id) or the character already in the slot changes nothing, so no
    // needless save follows.
    if (id < 0 || party[static_cast<size_t>(selectedSlot_)] == id) return;
    // A character stands at most once in a party, so he moves instead of being doubled: choosing
    // 12 for the third slot turns {12, 7, 0, 0} into {0, 7, 12, 0}.
    for (int& slot : party)
        if (slot == id) slot = 0;
    party[static_cast<size_t>(selectedSlot_)] = id;
    changed_ = true;
    loadMember();
    // The tutorial step waits for the first slot to be filled.
    if (party[0] > 0) partySelectComplete();
}

void PageFormation::partySelectComplete()
{
    GlobalConfig::sharedObject()->tutorial("partySelected", false);
}

// Returns true when there is nothing to save. Otherwise it starts the save and returns false;
// calls made meanwhile also return false and leave the remembered target page alone.
bool PageFormation::beforeExit(int nextPage)
{
    if (!changed_) return true;
    if (saving_) return false;
    nextPage_ = nextPage;
    saving_ = true;
    GlobalConfig& config = *GlobalConfig::sharedObject();
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "partyChange");
    request->setString("userId", config.userId);
    RefPtr<Array> ids(Array::create());
    // The ids go out flat, party after party and with 0 for empty slots: the third slot of the
    // second party is entry 6, counted from 0.
    for (const partyslots::Party& party : parties_)
        for (int id : party) ids->add(Integer::create(id));
    request->set("memberIds", ids.get());
    request->setInt("mainParty", mainParty_);
    // The observer is added before the request is posted, so the reply cannot come too early for
    // it.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { saveComplete(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
    return false;
}

void PageFormation::saveComplete(Ref* notification)
{
    // Each save adds its own observer, so this one goes first; left in place, it would answer the
    // next notification too.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    ApiReply reply = ApiReply::read(notification);
    // A refused save is reported like every other failure: dropping it silently would leave
    // the player believing his parties were kept.
    if (!reply.ok()) {
        showError(reply.message);
        return;
    }
    GlobalConfig::sharedObject()->updateUserInfoQuestSelector(reply.doc, this, nullptr);
    // Both flags are cleared before the page change, so that a call to beforeExit during it
    // returns true.
    changed_ = false;
    saving_ = false;
    if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(nextPage_);
}

void PageFormation::showError(const std::string& message)
{
    GDTAlert::show("エラー", message, "", "ＯＫ", this, [this](Ref*) { errorRestart(); });
}

void PageFormation::errorRestart() { ErrorRestart::run(); }
