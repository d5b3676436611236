/*
 * Keeps the text, caret and IME composition of a one-line entry and shows them with a label, a
 * caret bar and an underline. Input arrives through TextInput, edits the text at the caret, and
 * then refresh() rebuilds the label and the field's size before placeCaret() measures where the
 * caret goes. Focus is held in TextInput, not here, so a field is editing exactly while it is the
 * focused one. Focus must therefore change before restartBlink() runs, since that decides from it
 * whether the caret shows.
 */
#include "engine/TextField.h"

#include "engine/FontCache.h"
#include "engine/LayerColor.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    // Steps from one lead byte to the next, so "aé", three bytes long, counts as 2.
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
    // A sequence cut short at the end can carry i past the last byte, hence the limit.
    return text.substr(0, std::min(i, text.size()));
}

std::string stars(const std::string& text) { return std::string(characterCount(text), '*'); }

} // namespace

TextField::TextField() { setAnchorPoint({0.5f, 0.5f}); }

TextField::~TextField()
{
    // TextInput holds a plain pointer, which must not outlive the field. Only the focus is
    // released here; onDetach_ is not called.
    if (TextInput::shared().focused() == this) TextInput::shared().blur(this);
    if (TouchDispatcher::shared().isRegistered(this)) TouchDispatcher::shared().removeDelegate(this);
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize,
                             const Size& dimensions, TextHAlignment alignment)
{
    // One line: the label is as wide as its text and the field places it inside its box, so
    // the caret can be put after any character.
    Label* label = Label::create(placeholder, fontName, fontSize, {0, dimensions.height}, TextHAlignment::Left,
                                 TextVAlignment::Center);
    if (!label) return nullptr;
    auto* field = makeAutoreleased<TextField>();
    field->placeholder_ = placeholder;
    field->dimensions_ = dimensions;
    field->alignment_ = alignment;
    field->label_ = label;
    label->setAnchorPoint({0, 0});
    field->addChild(label);
    // The caret takes its height from the label's layout, so the label has to exist first.
    const float lineHeight = float(label->layout().lineHeight);
    field->caretNode_ = LayerColor::create({0, 0, 0, 255}, 2, lineHeight);
    field->caretNode_->setVisible(false);
    field->addChild(field->caretNode_.get(), 2, kCaretTag);
    field->underline_ = LayerColor::create({0, 0, 0, 255}, 0, 2);
    field->underline_->setVisible(false);
    field->addChild(field->underline_.get(), 2, kCompositionTag);
    field->refresh();
    return field;
}

void TextField::setString(const std::string& text)
{
    // The limit counts characters while caret_ counts bytes: with a limit of 2, "aéb" becomes "aé"
    // and the caret stands at 3. A call from code does not run onChanged_.
    text_ = maxLength_ ? firstCharacters(text, maxLength_) : text;
    caret_ = text_.size();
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
    if (caretNode_) caretNode_->setColor(color);
    if (underline_) underline_->setColor(color);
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

void TextField::setTextInset(float inset)
{
    inset_ = std::max(0.0f, inset);
    refresh();
}

std::string TextField::displayedText() const
{
    if (text_.empty() && composition_.empty()) return placeholder_;
    // The composition is shown at the caret without being part of text_: "ab" with the caret at 1
    // and "x" being composed shows "axb".
    const std::string before = text_.substr(0, caret_), after = text_.substr(caret_);
    if (masked_) return stars(before) + stars(composition_) + stars(after);
    return before + composition_ + after;
}

void TextField::refresh()
{
    if (!label_) return;
    // The caret must be within the text before displayedText() splits the string there.
    caret_ = std::min(caret_, text_.size());
    bool empty = text_.empty() && composition_.empty();
    label_->setString(displayedText());
    label_->setColor(empty ? placeholderColor_ : textColor_);
    // Read after setString(), as the size follows the new text. A dimension of zero or less lets
    // the field fit its label on that axis.
    Size size = label_->contentSize();
    size.width += 2 * inset_;
    if (dimensions_.width > 0) size.width = dimensions_.width;
    if (dimensions_.height > 0) size.height = dimensions_.height;
    setContentSize(size);
    const float textWidth = label_->contentSize().width;
    float x = inset_;
    // In a field 200 wide with text 80 wide, centred text starts at 60; right-aligned with an
    // inset of 10 it starts at 110.
    if (alignment_ == TextHAlignment::Center) x = (size.width - textWidth) / 2;
    else if (alignment_ == TextHAlignment::Right) x = size.width - inset_ - textWidth;
    label_->setPosition({x, (size.height - label_->contentSize().height) / 2});
    placeCaret();
}

void TextField::placeCaret()
{
    if (!caretNode_ || !underline_) return;
    TTF_Font* font = FontCache::shared().font(label_->fontName(), int(std::lround(label_->fontSize())));
    const std::string before = text_.substr(0, caret_);
    // The caret is measured against what is drawn, so masked text is measured as stars.
    const std::string shownBefore = masked_ ? stars(before) : before;
    const std::string shownComposition = masked_ ? stars(composition_) : composition_;
    const float start = measureText(font, shownBefore);
    // Taken as the difference of two widths from the same start, so the underline ends exactly
    // where the caret stands.
    const float composed = measureText(font, shownBefore + shownComposition) - start;
    const Size size = contentSize();
    const TextLayout& layout = label_->layout();
    const float lineHeight = float(layout.lineHeight);
    // The placeholder is not text: the caret stands where the first character will.
    const bool empty = text_.empty() && composition_.empty();
    // The label is anchored at its lower left corner, so its x is where the text begins.
    float left = label_->position().x;
    if (empty) {
        if (alignment_ == TextHAlignment::Center) left = size.width / 2;
        else if (alignment_ == TextHAlignment::Right) left = size.width - inset_;
        else left = inset_;
    }
    const float bottom = (size.height - lineHeight) / 2;
    caretNode_->setContentSize({2, lineHeight});
    // The caret follows the composition: with left 60, 30 before it and 12 composed, the underline
    // runs from 90 to 102 and the caret stands at 102.
    caretNode_->setPosition({left + start + composed, bottom});
    underline_->setContentSize({composed, 2});
    underline_->setPosition({left + start, bottom + 1});
    underline_->setVisible(!composition_.empty());
}

Rect TextField::caretSceneRect() const
{
    if (!caretNode_) return {};
    const Size size = caretNode_->contentSize();
    const Vec2 low = caretNode_->convertToWorldSpace({0, 0});
    const Vec2 high = caretNode_->convertToWorldSpace({size.width, size.height});
    // Taking the smaller corner and absolute lengths keeps the size positive when an ancestor is
    // flipped.
    return Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x), std::abs(high.y - low.y));
}

void TextField::restartBlink()
{
    if (!caretNode_) return;
    // The old blink is stopped first; otherwise each edit would add another one running out of
    // step.
    caretNode_->stopAllActions();
    caretNode_->setVisible(isEditing());
    if (!isEditing()) return;
    // Every edit or caret move shows the caret at once, then it blinks.
    caretNode_->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(kBlinkSeconds), Hide::create(), DelayTime::create(kBlinkSeconds), Show::create()})));
}

bool TextField::attachWithIME()
{
    if (isEditing()) return true;
    // If another field had the focus, its onDetach_ runs inside this call, before this field's
    // onAttach_.
    TextInput::shared().focus(this);
    restartBlink();
    if (onAttach_) onAttach_(this);
    return true;
}

void TextField::detachWithIME()
{
    if (!isEditing()) return;
    // Blurred first, so that lostFocus() finds the field no longer editing and hides the caret.
    TextInput::shared().blur(this);
    lostFocus();
}

void TextField::lostFocus()
{
    // Unfinished composition is discarded, not added to the text. TextInput::focus() also comes
    // here directly when another field takes over.
    composition_.clear();
    refresh();
    restartBlink();
    if (onDetach_) onDetach_(this);
}

void TextField::changed()
{
    refresh();
    restartBlink();
    // Called last, so the handler finds text, label and caret already up to date.
    if (onChanged_) onChanged_(this);
}

void TextField::insertText(const std::string& utf8)
{
    composition_.clear();
    // With a limit of 5 and 3 characters present, 2 more fit. The inner min gives 0 instead of
    // wrapping around when the text is already longer than a limit set later.
    const size_t room = maxLength_ ? maxLength_ - std::min(maxLength_, characterCount(text_)) : std::string::npos;
    std::string piece;
    bool submitted = false;
    for (char c : utf8) {
        // Return inside inserted text ends the entry, as the key would.
        if (c == '\n' || c == '\r') {
            submitted = true;
            break;
        }
        piece += c;
    }
    // "ab\ncd" has been cut to "ab" by now; the limit then trims whole characters, never part of
    // one.
    if (room != std::string::npos) piece = firstCharacters(piece, room);
    if (!piece.empty()) {
        text_.insert(caret_, piece);
        caret_ += piece.size();
    }
    if (submitted) {
        refresh();
        submit();
        return;
    }
    // Nothing was added, but the composition was cleared above, so the display is still redrawn,
    // without reporting a change.
    if (piece.empty()) {
        refresh();
        restartBlink();
        return;
    }
    changed();
}

void TextField::paste(const std::string& utf8)
{
    std::string line;
    for (char c : utf8)
        if (c != '\n' && c != '\r') line += c;
    // Tested before insertText(), which would clear the composition. With the line breaks gone, a
    // paste cannot submit the field.
    if (!composition_.empty() || line.empty()) return;
    insertText(line);
}

void TextField::setComposition(const std::string& utf8)
{
    // Replaces the previous composition as a whole. It is not held to the maximum length and does
    // not run onChanged_.
    composition_ = utf8;
    refresh();
    restartBlink();
}

void TextField::deleteBackward()
{
    // While the IME composes, backspace edits its composition, not the text.
    if (!composition_.empty() || caret_ == 0) return;
    // Removes a whole character: in "aé" with the caret at 3, start is 1 and two bytes go.
    const size_t start = previousBoundary(text_, caret_);
    text_.erase(start, caret_ - start);
    caret_ = start;
    changed();
}

void TextField::deleteForward()
{
    if (!composition_.empty() || caret_ >= text_.size()) return;
    // The caret stays put as the following text moves up to it; the min keeps a cut-off last
    // character within the string.
    text_.erase(caret_, std::min(text_.size() - caret_, utf8Length(static_cast<unsigned char>(text_[caret_]))));
    changed();
}

void TextField::moveCaret(CaretMove move)
{
    // The IME takes the arrow keys while it composes.
    if (!composition_.empty()) return;
    switch (move) {
    case CaretMove::Left: caret_ = previousBoundary(text_, caret_); break;
    case CaretMove::Right:
        if (caret_ < text_.size()) caret_ = std::min(text_.size(), caret_ + utf8Length(static_cast<unsigned char>(text_[caret_])));
        break;
    case CaretMove::Home: caret_ = 0; break;
    case CaretMove::End: caret_ = text_.size(); break;
    }
    // The text is unchanged, so only the caret needs placing, not the whole label.
    placeCaret();
    restartBlink();
}

void TextField::submit()
{
    // Holds a reference because a handler may release the field, and onSubmit_ is still read after
    // onDetach_ has run.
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
        // A field that is not running only stores the setting; onEnter() registers it later.
        if (dispatcher.isRegistered(this)) dispatcher.removeDelegate(this);
    } else if (isRunning()) {
        dispatcher.addTargetedDelegate(this, touchPriority_, true);
    }
}

void TextField::onEnter()
{
    Node::onEnter();
    if (touchEnabled_) TouchDispatcher::shared().addTargetedDelegate(this, touchPriority_, true);
    restartBlink();
}

void TextField::onExit()
{
    TouchDispatcher::shared().removeDelegate(this);
    // A field leaving the scene gives up the keyboard, so typing no longer reaches it.
    detachWithIME();
    Node::onExit();
}

bool TextField::contains(const Vec2& worldPoint) const
{
    // Tested in the field's own space, so its position, scale and rotation are accounted for.
    Vec2 local = convertToNodeSpace(worldPoint);
    Size s = contentSize();
    return Rect(0, 0, s.width, s.height).contains(local);
}

bool TextField::touchBegan(Touch* touch)
{
    // A hidden ancestor hides the field as well, so the whole chain is checked.
    for (const Node* n = this; n; n = n->parent())
        if (!n->isVisible()) return false;
    return contains(touch->location());
}

void TextField::touchEnded(Touch* touch)
{
    // A finger that slides out before lifting does not take the keyboard.
    if (contains(touch->location())) attachWithIME();
}

} // namespace engine
