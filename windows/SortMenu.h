#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

#include <array>
#include <functional>

namespace engine {
class Sprite;
}
class TwoStateButton;

// The sort dialog of the character and weapon lists: attribute filter, sort key and order.
// Only the close button answers; a touch outside the panel closes it without an answer, so the
// caller's settings stay as they were.
class SortMenu : public engine::Node, public engine::TargetedTouchDelegate {
public:
    struct Settings {
        int attributeMask = 15;
        int sortType = 1000;
        int order = 1;
    };
    using Action = std::function<void(const Settings&)>;

    static constexpr int kPriority = -1100;
    static constexpr int kZOrder = 10;
    static constexpr int kFirstKey = 1000;
    static constexpr int kKeys = 5;

    static SortMenu* create(Action action, int attributeMask, int sortType, int order);

    const Settings& settings() const { return settings_; }
    engine::Sprite* base() const { return base_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "SortMenu"; }

private:
    SortMenu() = default;
    void build();
    void showSettings();
    bool keyOrAttributeTouched(const engine::Touch& touch);

    Action action_;
    Settings settings_;
    bool closed_ = false;
    bool registered_ = false;
    engine::Sprite* base_ = nullptr;
    engine::Sprite* close_ = nullptr;
    engine::Sprite* reset_ = nullptr;
    engine::Sprite* allAttributes_ = nullptr;
    TwoStateButton* ascending_ = nullptr;
    TwoStateButton* descending_ = nullptr;
    std::array<TwoStateButton*, 4> attributes_{};
    std::array<TwoStateButton*, kKeys> keys_{};
};
