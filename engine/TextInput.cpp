/*
 * Passes keyboard events to the focused field and tells the shell when focus appears or goes away.
 */
#include "engine/TextInput.h"

#include "engine/TextField.h"

namespace engine {

TextInput& TextInput::shared()
{
    static TextInput input;
    return input;
}

void TextInput::insertText(const std::string& utf8)
{
    if (focused_) focused_->insertText(utf8);
}

void TextInput::setComposition(const std::string& utf8)
{
    if (focused_) focused_->setComposition(utf8);
}

void TextInput::deleteBackward()
{
    if (focused_) focused_->deleteBackward();
}

void TextInput::deleteForward()
{
    if (focused_) focused_->deleteForward();
}

void TextInput::moveCaret(CaretMove move)
{
    if (focused_) focused_->moveCaret(move);
}

void TextInput::paste(const std::string& utf8)
{
    if (focused_) focused_->paste(utf8);
}

void TextInput::submit()
{
    if (focused_) focused_->submit();
}

void TextInput::focus(TextField* field)
{
    if (focused_ == field) return;
    bool wasActive = focused_ != nullptr;
    TextField* previous = focused_;
    // Changed before lostFocus(), so the previous field already sees itself as not editing.
    focused_ = field;
    if (previous) previous->lostFocus();
    // Moving from one field to another reports nothing, as the keyboard stays in use.
    if (!wasActive && onActiveChanged_) onActiveChanged_(true);
}

void TextInput::blur(TextField* field)
{
    // A field without the focus cannot take it from the one that has it.
    if (focused_ != field) return;
    focused_ = nullptr;
    if (onActiveChanged_) onActiveChanged_(false);
}

} // namespace engine
