#pragma once

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/Touch.h"

#include <functional>
#include <string>

namespace engine {

// A one-line text entry: shows the placeholder while empty, the text (or one "*" per
// character in masked mode) otherwise, with the IME's composition (underlined) at the caret.
// While it has the keyboard a caret blinks at the insertion point. A tap inside it takes the
// keyboard; return gives it back and reports the text.
class TextField : public Node, public TargetedTouchDelegate {
public:
    static constexpr int kDefaultTouchPriority = -130;
    static constexpr int kCaretTag = 1;
    static constexpr int kCompositionTag = 2;
    static constexpr float kBlinkSeconds = 0.5f;
    using Callback = std::function<void(TextField*)>;

    TextField();
    ~TextField() override;
    // None when no font opens.
    static TextField* create(const std::string& placeholder, const std::string& fontName, float fontSize,
                             const Size& dimensions = {}, TextHAlignment alignment = TextHAlignment::Left);

    void setString(const std::string& text);
    // The text entered, without any composition in progress.
    const std::string& string() const { return text_; }
    void setPlaceholder(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setTextColor(const Color3B& color);
    void setPlaceholderColor(const Color3B& color);
    // Shows "*" for every character, composed ones too; string() still gives the real text.
    void setSecureTextEntry(bool masked);
    bool isSecureTextEntry() const { return masked_; }
    // In characters; 0 = no limit.
    void setMaxLength(size_t length) { maxLength_ = length; }
    const std::string& composition() const { return composition_; }
    // Room between the field's left and right edges and its text (placeholder included).
    void setTextInset(float inset);
    float textInset() const { return inset_; }
    // The insertion point, in bytes of string(): always at a character boundary.
    size_t caretPosition() const { return caret_; }
    // The caret's rectangle in scene coordinates (where an IME puts its candidate window).
    Rect caretSceneRect() const;

    bool attachWithIME();
    void detachWithIME();
    bool isEditing() const { return TextInput::shared().focused() == this; }

    void setOnAttach(Callback callback) { onAttach_ = std::move(callback); }
    void setOnDetach(Callback callback) { onDetach_ = std::move(callback); }
    void setOnChanged(Callback callback) { onChanged_ = std::move(callback); }
    void setOnSubmit(Callback callback) { onSubmit_ = std::move(callback); }

    // Taps: on by default while the field runs; claimed only inside the field.
    void setTouchEnabled(bool enabled, int priority = kDefaultTouchPriority);

    // Keyboard input, normally through TextInput::shared().
    void insertText(const std::string& utf8);
    void setComposition(const std::string& utf8);
    void deleteBackward();
    void deleteForward();
    void moveCaret(CaretMove move);
    // Inserts clipboard text at the caret; line breaks in it are dropped (a one-line field).
    void paste(const std::string& utf8);
    void submit();

    Label* label() const { return label_.get(); }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(Touch* touch) override;
    void touchEnded(Touch* touch) override;

    std::string kindName() const override { return "TextField"; }
    // What the field shows: the (masked) text, or the placeholder while empty.
    std::string displayedText() const override;

private:
    friend class TextInput;
    void lostFocus();
    void refresh();
    void placeCaret();
    void restartBlink();
    void changed();
    bool contains(const Vec2& worldPoint) const;

    RefPtr<Label> label_;
    RefPtr<Node> caretNode_;
    RefPtr<Node> underline_;
    std::string text_;
    std::string placeholder_;
    std::string composition_;
    Color3B textColor_ = Color3B::black();
    Color3B placeholderColor_{128, 128, 128};
    Size dimensions_;
    TextHAlignment alignment_ = TextHAlignment::Left;
    float inset_ = 0;
    size_t caret_ = 0;
    bool masked_ = false;
    size_t maxLength_ = 0;
    bool touchEnabled_ = true;
    int touchPriority_ = kDefaultTouchPriority;
    Callback onAttach_, onDetach_, onChanged_, onSubmit_;
};

} // namespace engine
