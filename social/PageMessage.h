#pragma once

#include "widgets/ListPage.h"

#include <string>

namespace engine {
class Sprite;
}
class ScrollNode;
class WebView;
struct ApiReply;

// Page 2000, support messages: the player's threads, a web view with one thread or the newest
// messages as the game server's message pages show them, and a mail button to support.
class PageMessage : public ListPage {
public:
    static constexpr const char* kWaiting = "メッセージを取得しています";
    static constexpr const char* kMailSubject = "MR.BRASKOVEL Appサポート";
    static constexpr int kBadgeTag = 1;

    static PageMessage* create();

    void updateUserData();
    void updateComplete(ApiReply& reply);
    void loadThread();
    void showMessage(engine::Ref* result);
    void errorRestart();

    // The message pages' address and the origin their HTML is shown with, from the API address.
    static std::string messageUrl(const std::string& apiUrl);
    static std::string origin(const std::string& apiUrl);
    static std::string mailBody(const std::string& userId);

    WebView* webView() const { return webView_; }
    ScrollNode* list() const { return list_; }

    void onEnter() override;
    void onExit() override;
    std::string kindName() const override { return "PageMessage"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageMessage() = default;
    void build();
    void requestPage(int threadId);

    WebView* webView_ = nullptr;
    ScrollNode* list_ = nullptr;
    engine::Sprite* reload_ = nullptr;
    engine::Sprite* newest_ = nullptr;
    engine::Sprite* mail_ = nullptr;
    float listHeight_ = 0;
};
