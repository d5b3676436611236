#pragma once

#include "engine/Ref.h"

#include <string>

// The question text typing itself out: one more character every 0.03 seconds.
class TextPlayInfo : public engine::Ref {
public:
    static constexpr float kCharacterSeconds = 0.03f;

    static TextPlayInfo* create(const std::string& text);

    // Advances the time; true when the shown text changed (then `shown` has it).
    bool advance(float dt);
    const std::string& text() const { return text_; }
    const std::string& shown() const { return shown_; }
    int length() const { return length_; }
    int count() const { return count_; }
    bool done() const { return done_; }

private:
    std::string text_;
    std::string shown_;
    int length_ = 0;
    float elapsed_ = 0;
    int count_ = 0;
    bool done_ = false;
};
