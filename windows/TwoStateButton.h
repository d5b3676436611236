#pragma once

#include "engine/Node.h"

#include <string>

namespace engine {
class Sprite;
}

// A button with two pictures, used as a plain hit-tested node: the first picture in the normal
// state, the second in the selected one. Tabs, toggles and the enabled/disabled controls of
// the party pages are all this.
class TwoStateButton : public engine::Node {
public:
    // A missing frame is a blank picture of the other one's size, so the button still takes taps.
    static TwoStateButton* create(const std::string& first, const std::string& second);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // 0 the first picture, 1 the second.
    int selectedIndex() const { return selected_ ? 1 : 0; }

    std::string kindName() const override { return "TwoStateButton"; }

private:
    engine::Sprite* first_ = nullptr;
    engine::Sprite* second_ = nullptr;
    bool selected_ = false;
};
