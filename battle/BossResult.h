#pragma once

#include "engine/Array.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>

namespace engine {
class Sprite;
}
class ScrollNode;

// The ranking window of a finished boss: the raid's fighters in two columns (with a friend
// request button for players who are not yet friends), or the ranking of a ranking boss as a
// scrolling list. A tap outside the window closes it.
class BossResult : public engine::Node, public engine::TargetedTouchDelegate {
public:
    enum class Kind { Raid, Ranking };
    static constexpr int kPriority = -1;
    static constexpr float kTapLock = 0.5f;
    static constexpr int kRequestTag = 50;

    // `onClose` (may be empty) runs after the window has gone.
    static BossResult* create(std::function<void()> onClose, engine::Array* score, Kind kind);
    // "raid" is the raid layout, anything else the ranking one.
    static Kind kindOf(const std::string& name) { return name == "raid" ? Kind::Raid : Kind::Ranking; }

    engine::Sprite* window() const { return window_; }
    bool locked() const { return locked_; }
    // The entry frames in order.
    const std::vector<engine::Node*>& entries() const { return entries_; }

    void endWindow();

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "BossResult"; }

private:
    BossResult() = default;
    void build();
    void addRaidEntry(size_t n, const engine::Array* entry);
    void addRankingEntry(size_t n, const engine::Array* entry);
    void sendFriendRequest(int memberId);
    void close();

    std::function<void()> onClose_;
    engine::RefPtr<engine::Array> score_;
    Kind kind_ = Kind::Raid;
    engine::Sprite* window_ = nullptr;
    ScrollNode* list_ = nullptr;
    std::vector<engine::Node*> entries_;
    float listHeight_ = 0;
    bool locked_ = true;
    bool registered_ = false;
    bool closing_ = false;
    bool dragged_ = false;
    engine::Vec2 touchStart_;
};
