#pragma once

#include <functional>
#include <string>

namespace engine {

class TextField;

enum class CaretMove { Left, Right, Home, End };

// The one keyboard: the shell forwards text, IME composition, editing keys and pasted text
// here, and they go to the field that has focus (none: they are dropped).
class TextInput {
public:
    static TextInput& shared();

    void insertText(const std::string& utf8);
    // The IME's text still being composed; empty when composition ends.
    void setComposition(const std::string& utf8);
    void deleteBackward();
    void deleteForward();
    void submit();
    void moveCaret(CaretMove move);
    // Clipboard text; inserted at the caret like typing, without its line breaks.
    void paste(const std::string& utf8);

    TextField* focused() const { return focused_; }
    bool isActive() const { return focused_ != nullptr; }
    // Called with true when a field takes focus and false when none has it, so the shell can
    // start and stop SDL text input (and show the IME window).
    void setActiveChangedHandler(std::function<void(bool active)> handler) { onActiveChanged_ = std::move(handler); }

private:
    friend class TextField;
    void focus(TextField* field);
    void blur(TextField* field);

    TextField* focused_ = nullptr;
    std::function<void(bool)> onActiveChanged_;
};

} // namespace engine
