#pragma once

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"

#include <functional>
#include <string>

namespace engine {
class Sprite;
class TextField;
}
class ScrollNode;

// The game's one dialog: a window that grows out of the middle of the screen over a darkened
// background, with a title, a message, one or two buttons and up to two text fields. It takes
// every touch while open and reports the chosen button to its target: an Integer with the
// button's tag (0 = first, 1 = second), or in input mode a Dictionary with "result", "field1"
// and "field2". Only one is open at a time; a request while one is open is dropped.
class GDTAlert : public engine::Node, public engine::TargetedTouchDelegate {
public:
    using Action = std::function<void(engine::Ref* result)>;

    static constexpr int kZOrder = 65530;
    static constexpr int kWindowTag = 10;
    static constexpr int kTitleTag = 5;
    static constexpr int kMessageTag = 20;
    static constexpr int kField1Tag = 30;
    static constexpr int kField2Tag = 31;

    // Two buttons, "いいえ" and "はい".
    static GDTAlert* show(const std::string& title, const std::string& message, engine::Ref* target, Action action,
                          engine::TextHAlignment alignment = engine::TextHAlignment::Center);
    // An empty caption leaves that button out.
    static GDTAlert* show(const std::string& title, const std::string& message, const std::string& caption1,
                          const std::string& caption2, engine::Ref* target, Action action,
                          engine::TextHAlignment alignment = engine::TextHAlignment::Center);
    // Input mode when either hint is not empty; an empty hint leaves that field out. Returns the
    // open dialog (the earlier one when a dialog was already open).
    static GDTAlert* showWithInput(const std::string& title, const std::string& message, const std::string& caption1,
                                   const std::string& caption2, const std::string& hint1, const std::string& hint2,
                                   engine::Ref* target, Action action,
                                   engine::TextHAlignment alignment = engine::TextHAlignment::Center);
    // Builds without showing.
    static GDTAlert* create(const std::string& title, const std::string& message, const std::string& caption1,
                            const std::string& caption2, const std::string& hint1, const std::string& hint2,
                            engine::TextHAlignment alignment = engine::TextHAlignment::Center);

    // Removes the open dialog at once, without calling its action.
    static void close();
    static bool isDisplayed() { return openDialog_ != nullptr; }
    static GDTAlert* openDialog() { return openDialog_; }
    // Colour of titles and button captions for later dialogs.
    static void setTextColor(const engine::Color3B& color) { textColor_ = color; }

    // The password field of a take-over dialog shows dots instead of what is typed.
    void setFieldMasked(int fieldTag, bool masked);
    engine::TextField* field(int fieldTag) const;
    engine::Sprite* window() const { return window_; }
    ScrollNode* scroller() const { return scroller_; }
    bool isInputMode() const { return inputMode_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;

    std::string kindName() const override { return "GDTAlert"; }

private:
    GDTAlert() = default;
    void build(const std::string& title, const std::string& message, const std::string& caption1,
               const std::string& caption2, const std::string& hint1, const std::string& hint2);
    void addButton(int tag, const std::string& caption, float x);
    void addField(int tag, const std::string& hint, float y);
    void opened();
    void finish();
    engine::Ref* resultObject() const;

    static GDTAlert* openDialog_;
    static engine::Color3B textColor_;

    engine::RefPtr<engine::Ref> target_;
    Action action_;
    bool inputMode_ = false;
    engine::Sprite* window_ = nullptr;
    engine::TextHAlignment alignment_ = engine::TextHAlignment::Center;
    int result_ = 0;
    ScrollNode* scroller_ = nullptr;
    engine::Node* buttons_[2] = {nullptr, nullptr};
    engine::TouchDispatcher::Block touchBlock_;
    bool registered_ = false;
};
