#pragma once

#include "engine/Array.h"
#include "social/EventWindow.h"

struct ApiReply;

// The ranking window of an event: the top ranks, the ranks around the player and his friends'
// ranks, one tab at a time; the player's own row is marked, and in the last two tabs the list
// scrolls to it.
class PageRanking : public EventWindow {
public:
    enum Tab { kTop = 1, kAround = 2, kFriends = 3 };
    static constexpr float kRowHeight = 95;
    static constexpr int kOwnMarkTag = 10;

    static PageRanking* create(EventDat* event);

    // The rank entries of a tab: [friend number, rank, score, friend, name].
    engine::Array* entries(int tab) const;
    std::string kindName() const override { return "PageRanking"; }

protected:
    void entered() override;
    void drawList() override;
    void released() override;

private:
    PageRanking() = default;
    void rankingResult(ApiReply& reply);

    engine::RefPtr<engine::Array> top_;
    engine::RefPtr<engine::Array> around_;
    engine::RefPtr<engine::Array> friends_;
};
