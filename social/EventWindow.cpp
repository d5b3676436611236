/*
 * Runs a modal window with tabs and a scrolling list, leaving the rows to subclasses. build
 * creates the nodes at scale zero, onEnter claims touches and grows the window, and entered then
 * lets the subclass fill it. Touches go to the list as drags or are settled on release as a tab
 * change or a close. ready_ blocks taps during transitions; build leaves it false, so the subclass
 * has to set it once its content is there.
 */
#include "social/EventWindow.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "sound/SoundManager.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <cmath>

using namespace engine;

void EventWindow::build(EventDat* event, const std::string& title, const std::vector<std::pair<std::string, float>>& tabs,
                        int firstTab)
{
    event_ = event;
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);
    window_ = Sprite::create("window_base.png");
    // An empty sprite stands in for a missing image, so the code below can use window_ without a
    // test.
    if (!window_) window_ = Sprite::create();
    window_->setPosition({screen.width / 2, screen.height / 2 - 30});
    window_->setScale(0);
    window_->setCascadeOpacityEnabled(true);
    addChild(window_);
    PageParts::addFrame(window_, title, {230, 513});
    // The visible strip runs from y 105 to 490, a height of 385.
    auto* clip = ClippingNode::create(Rect{0, 105, screen.width, 490 - 105});
    window_->addChild(clip);
    list_ = ScrollNode::createWithPriority(screen.width, screen.height, 0, 1);
    list_->setCascadeOpacityEnabled(true);
    list_->setOpacity(0);
    clip->addChild(list_);
    close_ = PageParts::addFrame(window_, "GDT_cancel.png", {435, 45});
    for (const auto& [frame, x] : tabs) tabs_.push_back(PageParts::addFrame(window_, frame, {x, 525}));
    firstTab_ = firstTab;
    tab_ = firstTab;
    ready_ = false;
}

void EventWindow::onEnter()
{
    Node::onEnter();
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, 0, true);
        registered_ = true;
    }
    window_->runAction(Sequence::create({EaseOut::create(ScaleTo::create(0.3f, 1), 2), CallFunc::create([this] { entered(); })}));
}

void EventWindow::onExit()
{
    if (registered_) TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    registered_ = false;
    Node::onExit();
}

void EventWindow::redraw()
{
    // With no rows there is nothing to fade, so drawing is immediate and ready_ stays as the
    // caller left it.
    if (list_->children().empty()) {
        drawList();
        return;
    }
    ready_ = false;
    list_->runAction(Sequence::create({FadeOut::create(0.3f), CallFunc::create([this] {
                                           list_->removeAllChildren();
                                           drawList();
                                           ready_ = true;
                                       })}));
}

void EventWindow::fadeInList()
{
    list_->runAction(FadeIn::create(0.3f));
}

bool EventWindow::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    moved_ = false;
    list_->touchesBegan({touch});
    return true;
}

void EventWindow::touchMoved(Touch* touch)
{
    // A vertical move of exactly 5 is still a tap, 5.5 is a drag. Once set, the flag holds until
    // the next touch begins, even if the finger returns.
    if (std::fabs(touch->location().y - touchStart_.y) > kDragSlop) moved_ = true;
    if (moved_) list_->touchesMoved({touch});
}

void EventWindow::touchEnded(Touch* touch)
{
    // The list was given the start of this touch, so it gets the end too, even for a tap or while
    // taps are blocked.
    list_->touchesEnded({touch});
    if (moved_ || !ready_) return;
    // Uses up the tap: another end without a new begin does nothing.
    moved_ = true;
    if (nodeContainsTouch(*window_, *touch) && !nodeContainsTouch(*close_, *touch)) {
        for (size_t k = 0; k < tabs_.size(); ++k) {
            // With firstTab_ 1, the second entry (k = 1) is tab 2. A tap on the current tab
            // changes nothing.
            const int tab = firstTab_ + static_cast<int>(k);
            if (tab != tab_ && nodeContainsTouch(*tabs_[k], *touch)) {
                tab_ = tab;
                redraw();
                return;
            }
        }
        return;
    }
    close();
}

void EventWindow::close()
{
    SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
    // Blocks further taps while the window shrinks, so close cannot run twice.
    ready_ = false;
    window_->runAction(Sequence::create({EaseIn::create(ScaleTo::create(0.3f, 0), 2), CallFunc::create([this] {
                                             RefPtr<Node> keep(this); // until the action step is over
                                             released();
                                             removeFromParent();
                                         })}));
}
