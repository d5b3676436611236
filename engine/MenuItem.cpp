/*
 * Implements items that run a callback, show a picture for their state, or cycle through
 * sub-items. State changes come in through the virtual selected(), unselected() and setEnabled().
 * The overrides call the base version first so its flags are current, then refresh the pictures or
 * pass the change to sub-items. Activation ends in MenuItem::activate(), which checks the enabled
 * flag and the callback.
 */
#include "engine/MenuItem.h"

#include "engine/Sprite.h"

namespace engine {

MenuItem::MenuItem() { setAnchorPoint({0.5f, 0.5f}); }

MenuItem* MenuItem::create(Callback callback)
{
    auto* item = makeAutoreleased<MenuItem>();
    item->setCallback(std::move(callback));
    return item;
}

void MenuItem::activate()
{
    if (!enabled_ || !callback_) return;
    // The callback may remove the item; keep it alive until it returns.
    RefPtr<MenuItem> self(this);
    // Runs a copy, because the callback may call setCallback() and replace the function while it
    // is still executing.
    Callback callback = callback_;
    callback(this);
}

Rect MenuItem::rect() const
{
    Vec2 p = position();
    Size s = contentSize();
    // The anchor offset is scaled along with the size. An item at (100, 50), sized 40 by 20, with
    // scale 2 and a centred anchor gives a = (20, 10) and the rectangle (60, 30, 80, 40).
    Vec2 a = isIgnoreAnchorPointForPosition() ? Vec2() : anchorPointInPoints();
    return {p.x - a.x * scaleX(), p.y - a.y * scaleY(), s.width * scaleX(), s.height * scaleY()};
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback)
{
    if (!normal) return nullptr;
    auto* item = makeAutoreleased<MenuItemSprite>();
    item->setCallback(std::move(callback));
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    return item;
}

MenuItemSprite* MenuItemSprite::createWithFrameNames(const std::string& normal, const std::string& selected,
                                                     const std::string& disabled, Callback callback)
{
    auto frame = [](const std::string& name) -> Node* {
        return name.empty() ? nullptr : Sprite::createWithSpriteFrameName(name);
    };
    return create(frame(normal), frame(selected), frame(disabled), std::move(callback));
}

MenuItemSprite* MenuItemSprite::createWithFiles(const std::string& normal, const std::string& selected,
                                                const std::string& disabled, Callback callback)
{
    auto file = [](const std::string& name) -> Node* { return name.empty() ? nullptr : Sprite::create(name); };
    return create(file(normal), file(selected), file(disabled), std::move(callback));
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image)
{
    // Setting the same node again must not remove it from the item. This also covers a null image
    // for an empty slot.
    if (slot == image) return;
    // The old picture is removed only if it is still this item's child; it may have been given
    // another parent since.
    if (slot && slot->parent() == this) removeChild(slot.get(), true);
    slot = image;
    if (image) {
        image->setAnchorPoint({0, 0});
        image->setPosition({0, 0});
        addChild(image);
    }
}

void MenuItemSprite::setNormalImage(Node* image)
{
    replaceImage(normal_, image);
    // Only the normal picture sets the size, so the touch area stays the same when another picture
    // shows.
    if (normal_) setContentSize(normal_->contentSize());
    updateImages();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    replaceImage(selected_, image);
    updateImages();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    replaceImage(disabled_, image);
    updateImages();
}

Node* MenuItemSprite::shownImage() const
{
    // A disabled item never shows the pressed picture. isSelected() reads the base class's flag,
    // while selected_ here is the picture.
    if (!isEnabled() && disabled_) return disabled_.get();
    if (isEnabled() && isSelected() && selected_) return selected_.get();
    return normal_.get();
}

void MenuItemSprite::updateImages()
{
    Node* shown = shownImage();
    for (Node* image : {normal_.get(), selected_.get(), disabled_.get()})
        if (image) image->setVisible(image == shown);
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    updateImages();
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    updateImages();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    MenuItem::setEnabled(enabled);
    updateImages();
}

std::string MenuItemSprite::displayedImageName() const
{
    Node* shown = shownImage();
    return shown ? shown->displayedImageName() : std::string();
}

MenuItemToggle* MenuItemToggle::createWithItems(const std::vector<MenuItem*>& items, Callback callback)
{
    auto* toggle = makeAutoreleased<MenuItemToggle>();
    toggle->setCallback(std::move(callback));
    for (MenuItem* item : items)
        if (item) toggle->addSubItem(item);
    toggle->setSelectedIndex(0);
    return toggle;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    if (!item) return;
    items_.push_back(item);
    item->setAnchorPoint({0, 0});
    item->setPosition({0, 0});
    addChild(item);
    // Applies the current index again, which hides the new item unless it is the selected one, and
    // takes the size from the first item added.
    setSelectedIndex(index_);
}

void MenuItemToggle::setSelectedIndex(size_t index)
{
    if (items_.empty()) return;
    // An index past the end selects the first item.
    index_ = index < items_.size() ? index : 0;
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->setVisible(i == index_);
    setContentSize(items_[index_]->contentSize());
}

void MenuItemToggle::activate()
{
    if (!isEnabled()) return;
    // Moves on before the callback, so that it reads the new index; with three items, 2 wraps to
    // 0. The index moves even if no callback is set.
    if (!items_.empty()) setSelectedIndex((index_ + 1) % items_.size());
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (MenuItem* item = selectedItem()) item->selected();
}

// Has to run before activate() changes the index, as Menu::touchEnded() does, so that the sub-item
// that was pressed is the one released.
void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (MenuItem* item = selectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    MenuItem::setEnabled(enabled);
    // Reaches the hidden sub-items too, so the right state shows when the index changes later.
    for (const auto& item : items_) item->setEnabled(enabled);
}

std::string MenuItemToggle::displayedImageName() const
{
    MenuItem* item = selectedItem();
    return item ? item->displayedImageName() : std::string();
}

} // namespace engine
