#pragma once

#include "engine/MenuItem.h"
#include "engine/Node.h"
#include "engine/Touch.h"

#include <vector>

namespace engine {

// Holds menu items and serves touches to them: the item under a touch that begins is
// selected, follows the finger on and off it, and is activated when the touch ends on it.
// Registers as a swallowing targeted receiver while it runs.
class Menu : public Node, public TargetedTouchDelegate {
public:
    static constexpr int kDefaultTouchPriority = -128;

    Menu();
    ~Menu() override;
    static Menu* create();
    static Menu* createWithItems(const std::vector<MenuItem*>& items);

    void addItem(MenuItem* item, int z = 0, int tag = kNoTag) { addChild(item, z, tag); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setTouchPriority(int priority);
    int touchPriority() const { return priority_; }
    // Stacks the items top to bottom about the menu's origin with `padding` between them.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

    // The enabled, visible item under a point in world space; none when there is none.
    MenuItem* itemForTouch(const Vec2& worldPoint) const;

    void onEnter() override;
    void onExit() override;
    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void touchCancelled(Touch* touch) override;

    std::string kindName() const override { return "Menu"; }

private:
    RefPtr<MenuItem> selected_;
    bool tracking_ = false;
    bool enabled_ = true;
    int priority_ = kDefaultTouchPriority;
};

} // namespace engine
