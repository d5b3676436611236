#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"
#include "records/EventDat.h"

#include <string>
#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;

// The frame the event page's ranking and reward windows share: a window that grows from
// nothing, a title, a clipped scrolling list, a close button and tabs. While shown it claims
// every touch, so the page under it gets none; a drag scrolls the list, a tap on another tab
// switches to it, a tap on the close button or outside the window shrinks it and removes it.
class EventWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr float kDragSlop = 5;

    EventDat* event() const { return event_.get(); }
    ScrollNode* list() const { return list_; }
    engine::Sprite* window() const { return window_; }
    int tab() const { return tab_; }
    // Taps count only while this is true (no transfer or list fade running).
    bool isReady() const { return ready_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;

protected:
    EventWindow() = default;
    // Builds the window with its title frame and tab frames; tab k of `tabs` is number firstTab + k.
    void build(EventDat* event, const std::string& title, const std::vector<std::pair<std::string, float>>& tabs,
               int firstTab);
    // Runs once the window has grown.
    virtual void entered() = 0;
    // Draws the list of tab().
    virtual void drawList() = 0;
    // Fades out the rows there are, removes them and draws again; draws at once when empty.
    void redraw();
    void fadeInList();
    virtual void released() {}

    bool ready_ = false;

private:
    void close();

    engine::RefPtr<EventDat> event_;
    engine::Sprite* window_ = nullptr;
    engine::Sprite* close_ = nullptr;
    ScrollNode* list_ = nullptr;
    std::vector<engine::Sprite*> tabs_;
    int firstTab_ = 0;
    int tab_ = 0;
    engine::Vec2 touchStart_;
    bool moved_ = false;
    bool registered_ = false;
};
