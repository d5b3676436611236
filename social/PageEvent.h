#pragma once

#include "engine/Ref.h"
#include "records/EventDat.h"
#include "widgets/ListPage.h"
#include "widgets/PageCompletion.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;
struct ApiReply;

// Page 1900: the running events as banners. A banner opens the event's quest map, its boss list,
// its ranking window or its reward window; the talk button shows the events' talk pictures.
class PageEvent : public ListPage, public PageCompletion {
public:
    static constexpr int kBossListTag = 100;
    static constexpr int kRewardTag = 101;
    static constexpr int kRankingTag = 102;
    static constexpr int kNewMarkTag = 110;
    static constexpr int kBadgeTag = 120;
    static constexpr int kRankTextTag = 130;
    static constexpr int kWindowZ = 10;
    // The boss lists of raid and ranking events, made through the page registry.
    static constexpr int kPageBossList = 1910;
    static constexpr int kPageTogetherBoss = 1920;
    // What a boss window posts when it closes, so that the banners show the new state.
    static constexpr const char* kReloadNotification = "gdt_event_list_reload";

    static PageEvent* create();

    void pageChangeComplete() override;
    void loadEventList();

    const std::vector<engine::RefPtr<EventDat>>& events() const { return events_; }
    ScrollNode* list() const { return list_; }
    bool isBusy() const { return busy_; }
    float savedListPosition() const { return savedPosition_; }
    const std::vector<std::string>& talkKeys() const { return talkKeys_; }

    void onExit() override;
    std::string kindName() const override { return "PageEvent"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageEvent() = default;
    void build();
    void listResult(ApiReply& reply);
    // Places the banner of events_[n] at `top`; false when its picture is missing.
    bool addBanner(size_t n, float& top, float& total);
    void addBadges(const std::vector<std::pair<int, size_t>>& rankingValues);
    void takeTalk(const rapidjson::Value& talk);
    void tappedBanner(engine::Node* banner, engine::Touch* touch);
    void openBossList(const EventDat& event);

    engine::Sprite* home_ = nullptr;
    engine::Sprite* talkButton_ = nullptr;
    ScrollNode* list_ = nullptr;
    std::vector<engine::RefPtr<EventDat>> events_;
    std::vector<std::string> talkKeys_;
    std::vector<std::vector<std::string>> talkPictures_;
    float listHeight_ = 0;
    float savedPosition_ = 0;
    bool busy_ = false;
};
