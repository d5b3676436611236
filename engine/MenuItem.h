#pragma once

#include "engine/Node.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {

// A tappable node with a callback that receives the item. Items are anchored at their centre.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    MenuItem();
    static MenuItem* create(Callback callback = {});

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The item's content rectangle in its parent's space.
    Rect rect() const;

    std::string kindName() const override { return "MenuItem"; }

private:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

// An item shown by one of up to three pictures: normal, selected (pressed) and disabled. A
// missing selected or disabled picture falls back to the normal one.
class MenuItemSprite : public MenuItem {
public:
    // None without a normal picture.
    static MenuItemSprite* create(Node* normal, Node* selected = nullptr, Node* disabled = nullptr,
                                  Callback callback = {});
    // Pictures from sprite-frame names; empty names mean no such picture. None when the normal
    // frame is unknown.
    static MenuItemSprite* createWithFrameNames(const std::string& normal, const std::string& selected = {},
                                                const std::string& disabled = {}, Callback callback = {});
    // Pictures from image files, the same way.
    static MenuItemSprite* createWithFiles(const std::string& normal, const std::string& selected = {},
                                           const std::string& disabled = {}, Callback callback = {});

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* normalImage() const { return normal_.get(); }
    Node* selectedImage() const { return selected_.get(); }
    Node* disabledImage() const { return disabled_.get(); }
    // The picture currently visible.
    Node* shownImage() const;

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    std::string kindName() const override { return "MenuItemSprite"; }
    std::string displayedImageName() const override;

private:
    void replaceImage(RefPtr<Node>& slot, Node* image);
    void updateImages();

    RefPtr<Node> normal_;
    RefPtr<Node> selected_;
    RefPtr<Node> disabled_;
};

// Cycles through sub-items; shows the one at the selected index. Activating moves to the next
// index and then runs the callback.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* createWithItems(const std::vector<MenuItem*>& items, Callback callback = {});

    void addSubItem(MenuItem* item);
    size_t subItemCount() const { return items_.size(); }
    MenuItem* subItemAt(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    void setSelectedIndex(size_t index);
    size_t selectedIndex() const { return index_; }
    MenuItem* selectedItem() const { return subItemAt(index_); }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    std::string kindName() const override { return "MenuItemToggle"; }
    std::string displayedImageName() const override;

private:
    std::vector<RefPtr<MenuItem>> items_;
    size_t index_ = 0;
};

} // namespace engine
