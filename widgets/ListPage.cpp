/*
 * Tells taps from drags for a page and hands only the taps to the subclass. touchesBegan stores
 * the start point, touchesMoved marks a drag and touchesEnded calls tapped() if none was marked.
 * One flag pairs registering with the dispatcher and leaving it.
 */
#include "widgets/ListPage.h"

#include "engine/NotificationCenter.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"

#include <cmath>

using namespace engine;

ListPage::ListPage()
{
    setCascadeOpacityEnabled(true);
}

void ListPage::onEnter()
{
    Node::onEnter();
    if (touchesAtEnter_) takeTouches();
}

void ListPage::takeTouches()
{
    // A second call, or one that comes while the page is not running, does nothing, so onExit has
    // at most one registration to undo.
    if (registered_ || !isRunning()) return;
    registered_ = true;
    TouchDispatcher::shared().addStandardDelegate(this, 0);
}

void ListPage::onExit()
{
    if (registered_) TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
    registered_ = false;
    NotificationCenter::shared().removeAllObservers(this);
    Node::onExit();
}

void ListPage::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    touchStart_ = touches.front()->location();
    moved_ = false;
}

void ListPage::touchesMoved(const TouchSet& touches)
{
    // Once set, the mark stays until the next touchesBegan, so dragging back to the start does not
    // make a tap.
    if (!touches.empty() && std::fabs(touches.front()->location().y - touchStart_.y) > kDragSlop) moved_ = true;
}

void ListPage::touchesEnded(const TouchSet& touches)
{
    if (touches.empty() || moved_) return;
    // Set before tapped(), so another end without a new beginning cannot report the tap again.
    moved_ = true;
    tapped(touches.front());
}

bool ListPage::hits(Node* node, Touch* touch)
{
    return node && touch && nodeContainsTouch(*node, *touch);
}
