/*
 * Declares the friends page and the tags by which its title, badge and row buttons are found
 * again. The page works on one list at a time: listShown_ says which, members_ holds its records,
 * and ready_ tells whether taps are taken. A tap, the search dialog and a server reply come in
 * through tapped, idSearch and friendResult, and all three can lead to loadFriend.
 */
#pragma once

#include "engine/Ref.h"
#include "records/Member.h"
#include "widgets/ListPage.h"

#include <string>
#include <vector>

namespace engine {
class Dictionary;
class Sprite;
}
class ScrollNode;
struct ApiReply;

// Page 1500: the friends, the requests sent and received, and the last search by friend code,
// one list at a time, each row with its actions.
class PageFriend : public ListPage {
public:
    // The values are indexes into the friends array in GlobalConfig, so their order has to follow
    // the server's.
    enum List { kFriends = 0, kSent = 1, kReceived = 2, kSearch = 3 };
    static constexpr int kTitleTag = 200;
    static constexpr int kBadgeTag = 300;
    static constexpr int kAcceptTag = 100;
    static constexpr int kRejectTag = 110;
    static constexpr int kReleaseTag = 120;
    static constexpr int kCancelTag = 130;
    static constexpr int kRequestTag = 140;
    static constexpr int kMaxFriends = 50;
    static constexpr const char* kSearchTitle = "フレンドコードを入力して下さい";

    static PageFriend* create();

    void loadFriend(int list);
    void idSearch(engine::Ref* result);
    void friendResult(ApiReply& reply);
    void errorRestart();

    // The number and unit frame of a time since the last login.
    static std::pair<int, std::string> loginAge(int seconds);

    int listShown() const { return listShown_; }
    bool isReady() const { return ready_; }
    ScrollNode* list() const { return list_; }
    const std::vector<engine::RefPtr<Member>>& members() const { return members_; }

    void onExit() override;
    std::string kindName() const override { return "PageFriend"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageFriend() = default;
    void build();
    void send(const std::string& status, const char* key, int value);
    void sendSearch(const std::string& code);
    void post(engine::Dictionary* command);
    void addRow(size_t n, Member& member);
    void updateBadge();

    engine::Sprite* home_ = nullptr;
    ScrollNode* list_ = nullptr;
    // Refilled by loadFriend; member n belongs to row n of list_.
    std::vector<engine::RefPtr<Member>> members_;
    engine::Sprite* receivedButton_ = nullptr;
    engine::Sprite* sentButton_ = nullptr;
    engine::Sprite* friendsButton_ = nullptr;
    engine::Sprite* searchButton_ = nullptr;
    // -1 stands for no list and lets loadFriend draw whichever list is asked for.
    int listShown_ = -1;
    bool ready_ = false;
};
