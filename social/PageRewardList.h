#pragma once

#include "social/EventWindow.h"

// The reward window of an event: its point rewards or its ranking rewards, the highest at the
// top. Rewards the player has reached are marked (point rewards), and the list scrolls to the
// first one he has not, which shows how many points are still missing.
class PageRewardList : public EventWindow {
public:
    enum Tab { kPoints = 0, kRanking = 1 };
    static constexpr float kRowHeight = 128;
    static constexpr int kCompleteTag = 10;
    static constexpr int kTargetTag = 11;

    static PageRewardList* create(EventDat* event);
    // The row that is the target in the tab shown; -1 when every reward is reached.
    int target() const { return target_; }
    std::string kindName() const override { return "PageRewardList"; }

protected:
    void entered() override;
    void drawList() override;

private:
    PageRewardList() = default;
    int target_ = -1;
};
