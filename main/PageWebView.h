#pragma once

#include "engine/LayerColor.h"

#include <string>

namespace engine {
class Scene;
class Sprite;
}
class WebView;

// A web page or a local HTML file shown over the game (terms, notices, news), with a back
// button and, when asked for, a home button that loads the first page again. The caller
// pushes the scene; the back button pops it.
class PageWebView : public engine::LayerColor {
public:
    static engine::Scene* sceneWithHTML(const std::string& address, bool showHome);
    static PageWebView* create(const std::string& address, bool showHome);

    // The address actually loaded: a local path as it is, a web address with "?date=" and the
    // time so that no cache answers for the server.
    static std::string loadAddress(const std::string& address, long long now);

    WebView* webView() const { return webView_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;

    std::string kindName() const override { return "PageWebView"; }

    PageWebView(const std::string& address, bool showHome);

private:
    void load();

    std::string address_;
    WebView* webView_ = nullptr;
    engine::Sprite* backButton_ = nullptr;
    engine::Sprite* homeButton_ = nullptr;
    bool leaving_ = false;
};
