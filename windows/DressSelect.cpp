/*
 * Runs the dressing picker: a grid with one figure of the character per choice, a selection among
 * them and the request that saves it. build sets up the frame, and the first onEnter fills the
 * grid through the subclass hooks loadChoices and dress. Taps only move the selection; the back
 * button confirms it and posts a request if it differs from currentIndex_, the choice worn at
 * loading. The reply arrives in saved by notification, and success ends in endSelect, which calls
 * the answer and removes the picker. waiting_ and closed_ keep taps from acting while a reply is
 * due or after the end.
 */
#include "windows/DressSelect.h"

#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "net/GdtHttpRequest.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"
#include "net/ApiReply.h"
#include "windows/TwoStateButton.h"

#include <algorithm>
#include <cmath>

using namespace engine;

void DressSelect::build(int characterId, Ref* target, Answer answer, const char* titleFrame)
{
    characterId_ = characterId;
    target_ = target;
    answer_ = std::move(answer);
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    setContentSize(screen);
    setCascadeOpacityEnabled(true);

    Sprite* background = Sprite::create("select_base.jpg");
    if (!background) background = Sprite::create();
    background->setPosition({w / 2, h / 2});
    addChild(background);
    ClippingNode* clip = ClippingNode::create(Rect{0, 0, w, 560});
    addChild(clip, 1);
    list_ = ScrollNode::create(w, h);
    list_->setCascadeOpacityEnabled(true);
    clip->addChild(list_);

    back_ = records::frameSprite("GDT_select_back.png");
    back_->setPosition({w - 64, 510});
    addChild(back_, 2);
    Sprite* title = records::frameSprite(titleFrame);
    title->setPosition({396, 536});
    title->setOpacity(0);
    addChild(title, 2);
    title->runAction(Spawn::create({MoveTo::create(0.3f, {426, 536}), FadeIn::create(0.3f)}));
    touchState_ = 2;
}

void DressSelect::onEnter()
{
    Node::onEnter();
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
        registered_ = true;
    }
    // Loaded only once, so entering the scene again keeps the selection made so far.
    if (!loaded_) loadGrid();
}

void DressSelect::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    // A reply that comes after the picker has left the scene no longer reaches it.
    NotificationCenter::shared().removeAllObservers(this);
    Node::onExit();
}

void DressSelect::loadGrid()
{
    loaded_ = true;
    list_->removeAllChildren();
    buttons_.clear();
    // Stays −1 unless loadChoices finds the worn choice.
    currentIndex_ = -1;
    RefPtr<Avator> character(Avator::loadFromId(characterId_));
    // A character that is gone since the page showed it has nothing to dress: back just closes.
    if (!character) return;
    loadChoices(*character, currentIndex_);

    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    const int n = choiceTotal();
    const int rows = (n - 1) / 3;
    // Seven choices give rows = 2 and 270 + 532 + 140 = 942, unless the screen is higher. Row and
    // column then follow from i: choice 4 lies in the second column of the second row.
    const int height = std::max(270 + 266 * rows + 140, static_cast<int>(h));
    list_->setScrollSize(w, static_cast<float>(height));
    const int top = height / 2 - 270;
    for (int i = 0; i < n; ++i) {
        TwoStateButton* frame = TwoStateButton::create("skin_frame.png", "skin_frame_selected.png");
        frame->setPosition({w / 2 - 330 + 267.0f * static_cast<float>(i % 3), static_cast<float>(top - 266 * (i / 3))});
        frame->setSelected(i == currentIndex_);
        list_->addChild(frame, 0, i);
        // Kept in step with the choice index even when the figure below cannot be loaded, since
        // selectedIndex returns a position in this list.
        buttons_.push_back(frame);
        // Each cell needs a figure of its own, because a node can have only one parent.
        Avator* copy = Avator::loadFromId(characterId_);
        if (!copy) continue;
        copy->setWeapon(nullptr);
        dress(*copy, i);
        copy->setupImage();
        copy->setScale(0.27f);
        copy->setPosition({129, 25});
        frame->addChild(copy, 1);
        // The choice's name under the figure, so the player knows what he picks.
        if (Label* name = Label::create(choiceName(i), "fonts/MTLmr3m.ttf", 20, {240, 30}, TextHAlignment::Center,
                                        TextVAlignment::Center)) {
            name->enableOutline(Color3B::black(), 1);
            name->setPosition({129, 18});
            frame->addChild(name, 2, kNameTag);
        }
    }
}

int DressSelect::selectedIndex() const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isSelected()) return static_cast<int>(i);
    return -1;
}

bool DressSelect::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    touchState_ = 0;
    list_->touchesBegan({touch});
    return true;
}

void DressSelect::touchMoved(Touch* touch)
{
    // Ignores moves that belong to no open gesture.
    if (touchState_ == 2) return;
    if (std::abs(touch->location().y - touchStart_.y) > kDragDistance) {
        touchState_ = 1;
        list_->touchesMoved({touch});
    }
}

void DressSelect::touchEnded(Touch* touch)
{
    list_->touchesEnded({touch});
    // Only a touch that never became a drag counts as a tap.
    if (touchState_ != 0) return;
    touchState_ = 2;
    // One request at a time: taps while the server answers change nothing.
    if (waiting_ || closed_) return;
    if (nodeContainsTouch(*back_, *touch)) {
        confirm();
        return;
    }
    for (TwoStateButton* frame : buttons_) {
        if (!nodeContainsTouch(*frame, *touch)) continue;
        // Tapping the selected frame neither clears it nor plays a sound, so a selection once made
        // can be moved but not removed.
        if (frame->isSelected()) return;
        // All frames are cleared before one is set, which keeps at most one selected.
        for (TwoStateButton* other : buttons_) other->setSelected(false);
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        frame->setSelected(true);
        return;
    }
}

void DressSelect::confirm()
{
    const int selected = selectedIndex();
    // This test comes before the one for no selection: an empty grid also has none, and back could
    // not close the picker otherwise.
    if (buttons_.empty()) return endSelect();
    if (selected < 0) return;
    // The worn choice is still selected, so there is nothing to save and no request goes out.
    if (selected == currentIndex_) return endSelect();
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("userId", GlobalConfig::sharedObject()->userId);
    fillRequest(*request, selected);
    waiting_ = true;
    // The observer is in place before the request is posted, so the reply cannot be missed.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { saved(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void DressSelect::saved(Ref* notification)
{
    // Observes for a single reply; later notifications of the same name belong to other requests.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    // Cleared before the outcome is known, so that after a refusal the player can choose and
    // confirm again.
    waiting_ = false;
    ApiReply reply = ApiReply::read(notification);
    if (!reply.transferred()) {
        // A failed transfer, unlike a refusal, leads to a restart once the alert is confirmed.
        GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, [this](Ref*) { errorRestart(); });
        return;
    }
    // A refusal is shown; the picker stays open so the player can choose again.
    if (!reply.ok()) {
        GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, nullptr);
        return;
    }
    // The player state is updated before endSelect, so the answer callback already finds the new
    // data.
    GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
    endSelect();
}

void DressSelect::endSelect()
{
    if (closed_) return;
    closed_ = true;
    // The callback or the removal may drop the last outside reference; this one holds the picker
    // until the function returns.
    RefPtr<DressSelect> keep(this);
    SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
    if (answer_) answer_();
    removeFromParent(true);
}

void DressSelect::errorRestart() { ErrorRestart::run(); }
