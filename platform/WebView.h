#pragma once

#include "engine/IdlingResources.h"
#include "engine/Node.h"
#include "engine/Touch.h"
#include "platform/HtmlText.h"

#include <memory>
#include <string>

class PageFetch;

namespace engine {
class ClippingNode;
}

// The in-game web view: shows a page's text (tags removed, paragraphs and line breaks kept)
// in a rectangle over the game, scrolled by drag and wheel, with the page's links listed
// below the text; a tapped web or mail link opens in the system's browser or mail program,
// a link to another local page loads it here.
//
// Like a platform view it floats above the game: once created it follows the scene that is
// shown, until `destroy`. Remote pages are fetched in the background.
class WebView : public engine::Node, public engine::TargetedTouchDelegate {
public:
    // Autoreleased; it stays alive, shown over the game, until `destroy`.
    static WebView* create();
    WebView();
    ~WebView() override;

    // In design units, measured from the top-left corner of the window, as platform views are
    // placed.
    void setRect(float x, float y, float width, float height);
    void loadURL(const std::string& url);
    void loadFile(const std::string& path);
    // Shows HTML handed over as text, its links resolved against `baseUrl`. Only a web address
    // is taken as the base, so such a page never reaches local files.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void destroy();

    // What the page shows (title, text and links), and its state.
    const HtmlText& page() const { return page_; }
    bool isLoading() const { return fetch_ != nullptr; }
    // The address or path of the page shown or loading.
    const std::string& address() const { return address_; }
    float scrollOffset() const { return scroll_; }
    float maxScroll() const;
    void scrollBy(float dy);

    // Wheel input from the shell: scrolls the shown web views under the point.
    static void scrollAt(engine::Vec2 point, float dy);

    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;

    void onEnter() override;
    void onExit() override;
    void draw(engine::Renderer& renderer, const engine::Transform& world) override;
    std::string kindName() const override { return "WebView"; }

private:
    void show(const std::string& html, const std::string& base);
    void showMessage(const std::string& message);
    void layout();
    // Lays out a block that mixes bold and plain runs; returns its height.
    float placeMixedBlock(const HtmlBlock& block, float size, float left, float top, float width);
    bool containsScenePoint(engine::Vec2 point) const;
    void openLink(size_t index);
    void finishFetch();

    float x_ = 0, y_ = 0;
    HtmlText page_;
    std::string address_;
    std::string base_;
    std::shared_ptr<PageFetch> fetch_;
    engine::IdlingResources::Busy fetchBusy_;  // while fetch_ runs
    engine::ClippingNode* clip_ = nullptr;
    engine::Node* content_ = nullptr;
    std::vector<std::pair<engine::Node*, size_t>> linkNodes_;
    float contentHeight_ = 0;
    float scroll_ = 0;
    bool dragging_ = false;
    bool destroyed_ = false;

    friend struct WebViewRegistry;
};
