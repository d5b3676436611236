#pragma once

#include "engine/Node.h"

#include <deque>
#include <string>

namespace engine {
class Label;
}

// The list of the last messages, opened over the stage with the mouse wheel: the newest at the
// bottom, older ones above. Only whole entries inside the view are shown.
class MessageBacklog : public engine::Node {
public:
    static constexpr size_t kMaxEntries = 100;
    static constexpr float kWheelStep = 40;

    static MessageBacklog* create(engine::Size stage);

    // Keeps the message; the oldest goes beyond kMaxEntries.
    void add(const std::string& speaker, const std::string& text);
    size_t size() const { return entries_.size(); }

    // The text windows: hidden while the list is open, as they were when it closes.
    void setCovered(engine::Node* node) { covered_ = node; }
    bool isOpen() const { return isVisible(); }
    void open();
    void close();
    // Positive notches show older messages; turning down past the newest closes the list.
    void scroll(float notches);

    std::string kindName() const override { return "MessageBacklog"; }

private:
    struct Entry {
        std::string speaker;
        std::string text;
    };
    void rebuild();
    void layout();

    engine::Size stage_;
    std::deque<Entry> entries_;
    engine::Node* list_ = nullptr;
    engine::Node* covered_ = nullptr;
    bool coveredWasVisible_ = false;
    float offset_ = 0;  // how far the list is moved up from showing the newest entry
    float height_ = 0;  // of all entries together
};
