#include "engine/TextField.h"

#include "engine/TouchDispatcher.h"
#include "engine/render/TextLayout.h"

namespace engine {

namespace {

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += utf8Length(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

// The first `count` characters.
std::string firstCharacters(const std::string& text, size_t count)
{
    size_t i = 0;
    while (i < text.size() && count > 0) {
        i += utf8Length(static_cast<unsigned char>(text[i]));
        --count;
    }
    return text.substr(0, std::min(i, text.size()));
}

} // namespace

TextField::TextField() { setAnchorPoint({0.5f, 0.5f}); }

TextField::~TextField()
{
    if (TextInput::shared().focused() == this) TextInput::shared().blur(this);
    if (TouchDispatcher::shared().isRegistered(this)) TouchDispatcher::shared().removeDelegate(this);
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize,
                             const Size& dimensions, TextHAlignment alignment)
{
    Label* label = Label::create(placeholder, fontName, fontSize, dimensions, alignment, TextVAlignment::Center);
    if (!label) return nullptr;
    auto* field = makeAutoreleased<TextField>();
    field->placeholder_ = placeholder;
    field->dimensions_ = dimensions;
    field->label_ = label;
    label->setAnchorPoint({0, 0});
    field->addChild(label);
    field->refresh();
    return field;
}

void TextField::setString(const std::string& text)
{
    text_ = maxLength_ ? firstCharacters(text, maxLength_) : text;
    refresh();
}

void TextField::setPlaceholder(const std::string& text)
{
    placeholder_ = text;
    refresh();
}

void TextField::setTextColor(const Color3B& color)
{
    textColor_ = color;
    refresh();
}

void TextField::setPlaceholderColor(const Color3B& color)
{
    placeholderColor_ = color;
    refresh();
}

void TextField::setSecureTextEntry(bool masked)
{
    masked_ = masked;
    refresh();
}

std::string TextField::displayedText() const
{
    if (text_.empty() && composition_.empty()) return placeholder_;
    if (masked_) return std::string(characterCount(text_) + characterCount(composition_), '*');
    return text_ + composition_;
}

void TextField::refresh()
{
    if (!label_) return;
    bool empty = text_.empty() && composition_.empty();
    label_->setString(displayedText());
    label_->setColor(empty ? placeholderColor_ : textColor_);
    Size size = label_->contentSize();
    if (dimensions_.width > 0) size.width = dimensions_.width;
    if (dimensions_.height > 0) size.height = dimensions_.height;
    setContentSize(size);
}

bool TextField::attachWithIME()
{
    if (isEditing()) return true;
    TextInput::shared().focus(this);
    if (onAttach_) onAttach_(this);
    return true;
}

void TextField::detachWithIME()
{
    if (!isEditing()) return;
    TextInput::shared().blur(this);
    lostFocus();
}

void TextField::lostFocus()
{
    composition_.clear();
    refresh();
    if (onDetach_) onDetach_(this);
}

void TextField::insertText(const std::string& utf8)
{
    composition_.clear();
    std::string text = text_;
    for (char c : utf8) {
        // Return inside inserted text ends the entry, as the key would.
        if (c == '\n' || c == '\r') {
            text_ = maxLength_ ? firstCharacters(text, maxLength_) : text;
            refresh();
            submit();
            return;
        }
        text += c;
    }
    if (maxLength_) text = firstCharacters(text, maxLength_);
    if (text == text_) {
        refresh();
        return;
    }
    text_ = text;
    refresh();
    if (onChanged_) onChanged_(this);
}

void TextField::setComposition(const std::string& utf8)
{
    composition_ = utf8;
    refresh();
}

void TextField::deleteBackward()
{
    // While the IME composes, backspace edits its composition, not the text.
    if (!composition_.empty() || text_.empty()) return;
    size_t last = 0;
    for (size_t i = 0; i < text_.size(); i += utf8Length(static_cast<unsigned char>(text_[i]))) last = i;
    text_.erase(last);
    refresh();
    if (onChanged_) onChanged_(this);
}

void TextField::submit()
{
    RefPtr<TextField> self(this);
    detachWithIME();
    if (onSubmit_) onSubmit_(this);
}

void TextField::setTouchEnabled(bool enabled, int priority)
{
    touchEnabled_ = enabled;
    touchPriority_ = priority;
    auto& dispatcher = TouchDispatcher::shared();
    if (!enabled) {
        if (dispatcher.isRegistered(this)) dispatcher.removeDelegate(this);
    } else if (isRunning()) {
        dispatcher.addTargetedDelegate(this, touchPriority_, true);
    }
}

void TextField::onEnter()
{
    Node::onEnter();
    if (touchEnabled_) TouchDispatcher::shared().addTargetedDelegate(this, touchPriority_, true);
}

void TextField::onExit()
{
    TouchDispatcher::shared().removeDelegate(this);
    detachWithIME();
    Node::onExit();
}

bool TextField::contains(const Vec2& worldPoint) const
{
    Vec2 local = convertToNodeSpace(worldPoint);
    Size s = contentSize();
    return Rect(0, 0, s.width, s.height).contains(local);
}

bool TextField::touchBegan(Touch* touch)
{
    for (const Node* n = this; n; n = n->parent())
        if (!n->isVisible()) return false;
    return contains(touch->location());
}

void TextField::touchEnded(Touch* touch)
{
    if (contains(touch->location())) attachWithIME();
}

} // namespace engine
