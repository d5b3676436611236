#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

namespace engine {
class Sprite;
}
struct ApiReply;

// The window of the options page in which the player exchanges his platform points for keys,
// 100 points at a time. It takes every touch while open.
class PointChange : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr const char* kDigits = "option_point_%c.png";
    static constexpr int kStep = 100;

    static PointChange* create();
    // Keys for a number of points: 44 for every 100.
    static int keysFor(int points) { return static_cast<int>(static_cast<long long>(points) * 44 / 100); }

    int pointsOwned() const { return owned_; }
    int pointsToExchange() const { return exchange_; }
    bool plusEnabled() const { return exchange_ + kStep <= owned_; }
    bool minusEnabled() const { return exchange_ > 0; }
    engine::Sprite* window() const { return window_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "PointChange"; }

private:
    PointChange() = default;
    void build();
    void refresh();
    void confirm();
    void changeResult(ApiReply& reply);
    void close();

    int owned_ = 0;
    int exchange_ = 0;
    bool closing_ = false;
    engine::Sprite* window_ = nullptr;
    engine::Sprite* cancel_ = nullptr;
    engine::Sprite* plus_ = nullptr;
    engine::Sprite* minus_ = nullptr;
    engine::Sprite* change_ = nullptr;
    engine::Node* ownedDigits_ = nullptr;
    engine::Node* exchangeDigits_ = nullptr;
    bool registered_ = false;
};
