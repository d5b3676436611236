/*
 * Lays out menu items and turns a touch into a press and an activation. A touch is claimed only if
 * it begins on a usable item; from then on selected_ holds the item under the finger and tracking_
 * marks the touch as in progress. Ending, cancelling or leaving the scene clears both.
 */
#include "engine/Menu.h"

#include "engine/TouchDispatcher.h"

namespace engine {

Menu::Menu() = default;

Menu::~Menu()
{
    if (TouchDispatcher::shared().isRegistered(this)) TouchDispatcher::shared().removeDelegate(this);
}

Menu* Menu::create() { return makeAutoreleased<Menu>(); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items)
{
    Menu* menu = create();
    for (MenuItem* item : items)
        if (item) menu->addItem(item);
    return menu;
}

void Menu::setTouchPriority(int priority)
{
    priority_ = priority;
    if (TouchDispatcher::shared().isRegistered(this)) TouchDispatcher::shared().addTargetedDelegate(this, priority_, true);
}

void Menu::alignItemsVertically(float padding)
{
    // Starting at -padding cancels the one padding too many. Two items 20 high with padding 5 give
    // 45, so y starts at 22.5 and the centres land at 12.5 and -12.5.
    float height = -padding;
    for (Node* child : children()) height += child->contentSize().height * child->scaleY() + padding;
    float y = height / 2;
    for (Node* child : children()) {
        float h = child->contentSize().height * child->scaleY();
        child->setPosition({0, y - h / 2});
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding)
{
    float width = -padding;
    for (Node* child : children()) width += child->contentSize().width * child->scaleX() + padding;
    float x = -width / 2;
    for (Node* child : children()) {
        float w = child->contentSize().width * child->scaleX();
        child->setPosition({x + w / 2, 0});
        x += w + padding;
    }
}

MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const
{
    // The topmost item first: children are drawn in order, so the last one is on top.
    const auto& items = children();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // Testing in the item's own space lets the plain content size serve as the hit area.
        Vec2 local = item->convertToNodeSpace(worldPoint);
        Size s = item->contentSize();
        if (Rect(0, 0, s.width, s.height).contains(local)) return item;
    }
    return nullptr;
}

void Menu::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, priority_, true);
}

void Menu::onExit()
{
    TouchDispatcher::shared().removeDelegate(this);
    // Leaving in the middle of a touch must not keep the item pressed, nor leave tracking_ set,
    // which would refuse touches after the next entry.
    if (selected_) selected_->unselected();
    selected_ = nullptr;
    tracking_ = false;
    Node::onExit();
}

bool Menu::touchBegan(Touch* touch)
{
    // One touch at a time: a second finger is refused until the first ends or is cancelled.
    if (tracking_ || !enabled_ || !isVisible()) return false;
    for (Node* p = parent(); p; p = p->parent())
        if (!p->isVisible()) return false;
    selected_ = itemForTouch(touch->location());
    if (!selected_) return false;
    selected_->selected();
    tracking_ = true;
    return true;
}

void Menu::touchMoved(Touch* touch)
{
    MenuItem* current = itemForTouch(touch->location());
    if (current == selected_.get()) return;
    if (selected_) selected_->unselected();
    selected_ = current;
    if (selected_) selected_->selected();
}

void Menu::touchEnded(Touch* touch)
{
    tracking_ = false;
    // The local reference keeps the item alive while the members are cleared, so the callback runs
    // with the menu already ready for a new touch.
    RefPtr<MenuItem> item = selected_;
    selected_ = nullptr;
    if (!item) return;
    item->unselected();
    item->activate();
}

void Menu::touchCancelled(Touch* touch)
{
    tracking_ = false;
    if (selected_) selected_->unselected();
    selected_ = nullptr;
}

} // namespace engine
