#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

// Explanation pictures shown one page at a time over everything, with page arrows and a close
// button. It takes every touch while open.
class TutorialWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kZOrder = 65520;
    static constexpr int kPreviousTag = 0;
    static constexpr int kNextTag = 1;
    static constexpr int kCloseTag = 10;
    static constexpr int kPageTag = 100;
    static constexpr int kCounterTag = 110;

    // The page pictures of a tutorial key, in order; empty for a key the game has no pages for.
    static std::vector<std::string> pagesForKey(const std::string& key);

    // Shows the key's pages; `onClose` runs when the window closes. A key without pages, or no
    // running scene, shows nothing and runs `onClose` at once, so callers never wait for a
    // window that does not exist. Returns the window, or none.
    static TutorialWindow* show(const std::string& key, std::function<void()> onClose);
    // The same with the given pages and nothing to call.
    static TutorialWindow* showWithFiles(const std::string& key, const std::vector<std::string>& files);

    const std::string& key() const { return key_; }
    int pageIndex() const { return page_; }
    int pageCount() const { return static_cast<int>(files_.size()); }
    engine::Sprite* window() const { return window_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "TutorialWindow"; }

private:
    TutorialWindow() = default;
    static TutorialWindow* present(const std::string& key, std::vector<std::string> files, std::function<void()> onClose);
    void build();
    void showPage(int index);
    void opened();
    void close();
    void finish();

    std::string key_;
    std::vector<std::string> files_;
    int page_ = 0;
    std::function<void()> onClose_;
    engine::Sprite* window_ = nullptr;
    engine::TouchDispatcher::Block touchBlock_;
    bool registered_ = false;
    bool closing_ = false;
};
