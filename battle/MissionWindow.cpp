/*
 * Shows a list of missions in a frame and reports one choice through a callback. build() lays out
 * the whole frame and queues the mark animations, onEnter() starts taking touches and fades the
 * frame in. The first deciding touch sets closing_, plays the way out and ends in finish(), which
 * calls the action and then removes the window.
 */
#include "battle/MissionWindow.h"

#include "sound/SoundManager.h"
#include "battle/WindowSprite.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "script/util/TKSutil.h"

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr Color3B kInk{146, 110, 30};
// Delay in seconds between one newly earned mark and the next.
constexpr float kMarkStep = 0.2f;


} // namespace

MissionWindow* MissionWindow::create(Ref* target, Action action, int difficulty,
                                     const std::vector<RefPtr<Mission>>& missions, bool hideBack)
{
    auto* window = new MissionWindow();
    window->autorelease();
    window->target_ = target;
    window->action_ = std::move(action);
    window->build(difficulty, missions, hideBack);
    return window;
}

void MissionWindow::build(int difficulty, const std::vector<RefPtr<Mission>>& missions, bool hideBack)
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("story_images.plist");

    frame_ = windowSprite("story_unlockframe.png", {400, 500});
    frame_->setCascadeOpacityEnabled(true);
    // Starts invisible; onEnter() fades it in.
    frame_->setOpacity(0);
    addChild(frame_);

    back_ = windowSprite("story_back.png", {150, 60});
    back_->setPosition({106, 50});
    // The button is made even when hidden, so touchBegan() has to check its visibility and not
    // just its place.
    back_->setVisible(!hideBack);
    frame_->addChild(back_, 0, kBackTag);
    ok_ = windowSprite("story_ok.png", {150, 60});
    ok_->setPosition({281, 50});
    frame_->addChild(ok_, 0, kOkTag);
    Sprite* title = windowSprite("story_mission.png", {300, 40});
    title->setPosition({192, 340});
    frame_->addChild(title);
    Sprite* difficult = windowSprite("story_difficult.png", {120, 36});
    difficult->setPosition({83, 447});
    frame_->addChild(difficult);
    TKSutil::addNumStrWithColor(frame_, difficulty, "training_num_%c.png", {165, 448}, 14, 1, kInk);

    float lastDelay = 0;
    // Every mission is cleared when there is none, so an empty list shows the stamp too.
    bool allCleared = true;
    bool clearedNow = false;
    for (size_t k = 0; k < missions.size(); ++k) {
        // Entries must not be null. Rows go down by 70: y is 270, 200, 130 and so on.
        const Mission& mission = *missions[k];
        const float y = 270 - 70.0f * static_cast<float>(k);
        if (Label* label = Label::create(mission.missionText(), kFont, 18, {235, 46}, TextHAlignment::Left, TextVAlignment::Top)) {
            label->setColor(kInk);
            label->setPosition({214, y});
            frame_->addChild(label);
        }
        Sprite* check = windowSprite("story_mission_check.png", {36, 36});
        check->setPosition({60, y});
        frame_->addChild(check, 0, kCheckTag + static_cast<int>(k));
        if (mission.state == Mission::kNotCleared) {
            allCleared = false;
            continue;
        }
        Sprite* mark = windowSprite("story_mission_clear.png", {44, 44});
        mark->setPosition({60, y});
        frame_->addChild(mark, 1, kClearTag + static_cast<int>(k));
        if (mission.state == Mission::kClearedNow) {
            clearedNow = true;
            // Only newly earned marks add to the delay, wherever they stand in the list. Two of
            // them appear at 0.2 and 0.4 seconds, and the stamp below follows at 0.8, after the
            // second mark has finished shrinking at 0.7.
            lastDelay += kMarkStep;
            mark->setVisible(false);
            mark->setScale(3);
            mark->runAction(Sequence::create({DelayTime::create(lastDelay), Show::create(), ScaleTo::create(0.3f, 1)}));
        }
    }

    if (allCleared) {
        Sprite* complete = windowSprite("story_complete.png", {160, 80});
        complete->setPosition({283, 401});
        frame_->addChild(complete, 2, kCompleteTag);
        // With nothing newly earned the stamp is simply there from the start.
        if (clearedNow) {
            complete->setVisible(false);
            complete->setScale(3);
            complete->runAction(Sequence::create({DelayTime::create(lastDelay + 0.4f), Show::create(),
                                                  EaseIn::create(ScaleTo::create(0.8f, 1), 2)}));
        }
    }
}

void MissionWindow::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, -1, true);
    frame_->runAction(Spawn::create({FadeIn::create(0.2f), MoveBy::create(0.3f, {20, 0})}));
}

void MissionWindow::onExit()
{
    TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    Node::onExit();
}

bool MissionWindow::touchBegan(Touch* touch)
{
    // A window on its way out still takes the touch, but a second answer is not accepted.
    if (closing_) return true;
    int result;
    if (nodeContainsTouch(*ok_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        // OK is tested first. Back, if visible, and any spot outside the frame count as
        // cancelling; other spots inside the frame do nothing.
        result = 1;
    } else if ((back_->isVisible() && nodeContainsTouch(*back_, *touch)) || !nodeContainsTouch(*frame_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        result = 0;
    } else {
        return true;
    }
    closing_ = true;
    result_ = result;
    // The opening fade and slide may still be running and would work against the closing ones.
    frame_->stopAllActions();
    frame_->runAction(Sequence::create({Spawn::create({FadeOut::create(0.3f), MoveBy::create(0.3f, {20, 0})}),
                                        CallFunc::create([this] { finish(result_); })}));
    return true;
}

void MissionWindow::finish(int result)
{
    // removeFromParent() may release the last reference while this method still has target_ to
    // clear.
    RefPtr<MissionWindow> keep(this);
    // The action runs while the window is still a child, so a handler that opens another window
    // briefly has both in the tree.
    if (target_ && action_) action_(Integer::create(result));
    removeFromParent(true);
    // The target may own this window as a child; letting go of it breaks the circle.
    target_ = nullptr;
}
