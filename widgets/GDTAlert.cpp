/*
 * Shows one modal dialog at a time over the running scene and reports the pressed button, with any
 * typed text, to a callback. Both show() forms lead to showWithInput(), which builds the dialog
 * and adds it to the scene; onEnter() grows the window, and opened() then starts listening for
 * touches. A press on a button shrinks the window, after which finish() runs the action and
 * removes the dialog. touchBlock_ keeps touches off during both animations, and openDialog_ names
 * the current dialog until it leaves the scene.
 */
#include "widgets/GDTAlert.h"

#include "sound/SoundManager.h"
#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextField.h"
#include "engine/TouchArea.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "widgets/ScrollNode.h"
#include "widgets/ServerText.h"

#include <algorithm>
#include <climits>

using namespace engine;

namespace {
constexpr const char* kFont = "fonts/MTLmr3m.ttf";
// Used for growing and for shrinking alike.
constexpr float kOpenSeconds = 0.2f;
constexpr float kFieldTextInset = 12;
// The height the window's centre aims for while a field is being edited.
constexpr float kFieldWindowY = 450;
// Without the picture the dialog still works: the window keeps a usable size.
constexpr Size kFallbackWindowSize{600, 400};
} // namespace

// A plain pointer that keeps nothing alive; the scene holds the dialog. onExit() and close() clear
// it.
GDTAlert* GDTAlert::openDialog_ = nullptr;
// Colours the title and the button captions. The message and the typed text are black regardless.
Color3B GDTAlert::textColor_ = Color3B::black();

GDTAlert* GDTAlert::show(const std::string& title, const std::string& message, Ref* target, Action action,
                         TextHAlignment alignment)
{
    // The order of the captions fixes the result: 0 for "いいえ" on the left, 1 for "はい" on the
    // right.
    return showWithInput(title, message, "いいえ", "はい", "", "", target, std::move(action), alignment);
}

GDTAlert* GDTAlert::show(const std::string& title, const std::string& message, const std::string& caption1,
                         const std::string& caption2, Ref* target, Action action, TextHAlignment alignment)
{
    return showWithInput(title, message, caption1, caption2, "", "", target, std::move(action), alignment);
}

GDTAlert* GDTAlert::showWithInput(const std::string& title, const std::string& message, const std::string& caption1,
                                  const std::string& caption2, const std::string& hint1, const std::string& hint2,
                                  Ref* target, Action action, TextHAlignment alignment)
{
    // With a dialog already open, the new texts, target and action are dropped and the caller gets
    // the old dialog. This and the missing scene are checked before touches are blocked, so an
    // early return leaves no block behind.
    if (openDialog_) return openDialog_;
    Scene* scene = Director::shared().runningScene();
    if (!scene) return nullptr;
    GDTAlert* dialog = create(title, message, caption1, caption2, hint1, hint2, alignment);
    // Touches stay off until the window has grown.
    dialog->touchBlock_ = TouchDispatcher::shared().block();
    dialog->target_ = target;
    dialog->action_ = std::move(action);
    openDialog_ = dialog;
    scene->addChild(dialog, kZOrder);
    return dialog;
}

GDTAlert* GDTAlert::create(const std::string& title, const std::string& message, const std::string& caption1,
                           const std::string& caption2, const std::string& hint1, const std::string& hint2,
                           TextHAlignment alignment)
{
    auto* dialog = new GDTAlert();
    dialog->autorelease();
    // build() lays the message out with this alignment, so it has to be set first.
    dialog->alignment_ = alignment;
    dialog->build(title, message, caption1, caption2, hint1, hint2);
    return dialog;
}

void GDTAlert::build(const std::string& title, const std::string& message, const std::string& caption1,
                     const std::string& caption2, const std::string& hint1, const std::string& hint2)
{
    // One hint is enough for input mode, which moves the message up and changes the kind of object
    // the action receives.
    inputMode_ = !hint1.empty() || !hint2.empty();
    Size screen = Director::shared().visibleSize();
    setContentSize(screen);
    addChild(LayerColor::create({0, 0, 0, 162}, screen.width, screen.height));

    window_ = Sprite::create("alert_base_mid.png");
    if (!window_) {
        window_ = Sprite::create();
        window_->setContentSize(kFallbackWindowSize);
    }
    window_->setCascadeOpacityEnabled(true);
    window_->setPosition({screen.width / 2, screen.height / 2});
    window_->setScale(0);
    addChild(window_, 0, kWindowTag);
    // The content size does not depend on the scale, so the layout can be worked out while the
    // window is still scaled to 0.
    const float W = window_->contentSize().width;
    const float H = window_->contentSize().height;

    if (auto* label = Label::create(limitServerText(title), kFont, 30, {W - 40, 40}, TextHAlignment::Left, TextVAlignment::Center)) {
        label->setColor(textColor_);
        label->enableOutline(textColor_, 1);
        label->setPosition({40 + W / 2, H - 30});
        window_->addChild(label, 0, kTitleTag);
    }

    // The height of 0 lets the label grow with its wrapped text; the measured height then decides
    // whether the message has to scroll.
    if (auto* label = Label::create(limitServerText(message), kFont, 20, {W - 40, 0}, alignment_, TextVAlignment::Top)) {
        label->setColor(Color3B::black());
        const float labelHeight = label->contentSize().height;
        if (labelHeight > 240) {
            // The clip spans the whole screen width between y = 102 and y = 338 of the window.
            auto* clip = ClippingNode::create(Rect(W / 2 - screen.width / 2, 102, screen.width, 236));
            // The extra 420 sets how far the text can travel. On a screen 640 high, a message of
            // 500 gives a scroller of 920 and 280 units of travel. The label's top starts at 333
            // and its bottom at -167, which ends at 113, just above the clip's lower edge at 102.
            scroller_ = ScrollNode::create(screen.width, labelHeight + 420);
            // The scroller's bounds are screen-based; shift it so that its start position shows
            // the top of the message just under the clip's top edge and its far bound the end.
            auto* holder = Node::create();
            holder->setPosition({0, -scroller_->lowerBound().y});
            label->setPosition({W / 2, 333 - labelHeight / 2});
            scroller_->addChild(label, 0, kMessageTag);
            holder->addChild(scroller_);
            clip->addChild(holder);
            window_->addChild(clip);
        } else {
            label->setPosition({W / 2, inputMode_ ? H - 100 : H - 180});
            window_->addChild(label, 0, kMessageTag);
        }
    }

    // In a window 600 wide, two buttons sit at 165 and 435 and a single one at 300. A button keeps
    // its tag when it stands alone, so a dialog with only the second caption reports 1.
    const bool first = !caption1.empty(), second = !caption2.empty();
    if (first) addButton(0, caption1, second ? W / 4 + 15 : W / 2);
    if (second) addButton(1, caption2, first ? 3 * W / 4 - 15 : W / 2);

    // A single first field sits at H - 150; with a second one it moves up to H - 110, leaving 70
    // units between them.
    if (!hint1.empty()) addField(kField1Tag, hint1, hint2.empty() ? H - 150 : H - 110);
    if (!hint2.empty()) addField(kField2Tag, hint2, H - 180);
}

void GDTAlert::addButton(int tag, const std::string& caption, float x)
{
    Sprite* button = Sprite::create("alert_button.png");
    if (!button) {
        button = Sprite::create();
        button->setContentSize({200, 60});
    }
    button->setCascadeOpacityEnabled(true);
    button->setPosition({x, 57});
    window_->addChild(button, 0, tag);
    // The tag is also the index and later the result, so it must be 0 or 1. A slot without a
    // button is skipped in touchBegan().
    buttons_[tag] = button;
    const Size size = button->contentSize();
    if (auto* label = Label::create(caption, kFont, 20, size, TextHAlignment::Center, TextVAlignment::Center)) {
        label->setColor(textColor_);
        label->enableOutline(textColor_, 1);
        label->setPosition({size.width / 2 - 5, size.height / 2 - 10});
        button->addChild(label);
    }
}

void GDTAlert::addField(int tag, const std::string& hint, float y)
{
    const float W = window_->contentSize().width;
    // Without the picture the box counts as wide as the window, and the text inset is just 12.
    // With a picture of 500 in a window of 600 it is 50 + 12 = 62. The minimum below keeps a wider
    // picture from making the inset negative.
    float boxWidth = W;
    if (Sprite* base = Sprite::create("alert_input.png")) {
        base->setPosition({W / 2, y});
        window_->addChild(base);
        boxWidth = std::min(W, base->contentSize().width);
    }
    if (auto* field = TextField::create(hint, kFont, 24, {W, 40})) {
        field->setTextColor(Color3B::black());
        // The field spans the window; its text starts inside the input box, clear of its border.
        field->setTextInset((W - boxWidth) / 2 + kFieldTextInset);
        // The dialog takes every touch itself and focuses its fields.
        field->setTouchEnabled(false);
        field->setPosition({W / 2, y});
        window_->addChild(field, 1, tag);
    }
}

TextField* GDTAlert::field(int fieldTag) const
{
    // Null when the dialog has no such field or the tag belongs to another kind of node; callers
    // test for it.
    return window_ ? dynamic_cast<TextField*>(window_->childByTag(fieldTag)) : nullptr;
}

void GDTAlert::setFieldMasked(int fieldTag, bool masked)
{
    if (TextField* f = field(fieldTag)) f->setSecureTextEntry(masked);
}

void GDTAlert::onEnter()
{
    Node::onEnter();
    window_->runAction(Sequence::create({ScaleTo::create(kOpenSeconds, 1), CallFunc::create([this] { opened(); })}));
}

void GDTAlert::opened()
{
    // Listening starts before the block is lifted, so no touch can slip past the dialog to what
    // lies beneath.
    TouchDispatcher::shared().addTargetedDelegate(this, INT_MIN + 1, true);
    registered_ = true;
    touchBlock_.release();
}

void GDTAlert::onExit()
{
    // The scene can go away while the window is still growing. Then nothing has been registered,
    // but the block is held and must be given back, or touches would stay off in the next scene
    // too.
    if (registered_) TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    registered_ = false;
    touchBlock_.release();
    // A dialog that leaves with its scene is no longer the open one.
    if (openDialog_ == this) openDialog_ = nullptr;
    Node::onExit();
}

bool GDTAlert::touchBegan(Touch* touch)
{
    // Buttons act when the finger goes down, not when it lifts.
    for (int tag = 0; tag < 2; ++tag) {
        Node* button = buttons_[tag];
        if (!button || !nodeContainsTouch(*button, *touch)) continue;
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        result_ = tag;
        // Blocks further touches while the window shrinks; a second press would otherwise start
        // another sequence ending in finish().
        touchBlock_ = TouchDispatcher::shared().block();
        window_->runAction(Sequence::create({ScaleTo::create(kOpenSeconds, 0), CallFunc::create([this] { finish(); })}));
        return true;
    }
    if (inputMode_) {
        for (int tag : {kField1Tag, kField2Tag}) {
            TextField* f = field(tag);
            if (!f || !nodeContainsTouch(*f, *touch)) continue;
            f->attachWithIME();
            // Up out of the keyboard's way, but never so far that the title leaves the screen.
            const Size screen = Director::shared().visibleSize();
            // The highest centre that keeps the window's upper edge on screen. With a screen of
            // 640, a window of 400 goes to 440 and one of 300 to 450. One of 700 would get 290, so
            // the outer maximum leaves it at 320.
            const float top = screen.height - window_->contentSize().height / 2;
            window_->setPosition({screen.width / 2, std::max(screen.height / 2, std::min(kFieldWindowY, top))});
        }
    }
    if (scroller_) scroller_->touchesBegan({touch});
    // Touches beside the window are claimed as well, which is what makes the dialog modal.
    return true;
}

void GDTAlert::touchMoved(Touch* touch)
{
    if (scroller_) scroller_->touchesMoved({touch});
}

void GDTAlert::touchEnded(Touch* touch)
{
    if (scroller_) scroller_->touchesEnded({touch});
}

Ref* GDTAlert::resultObject() const
{
    // The action has to know which form to expect: a bare number without fields, a dictionary with
    // them. In the dictionary, the key of a field that was not built is absent.
    if (!inputMode_) return Integer::create(result_);
    Dictionary* dict = Dictionary::create();
    dict->setInt("result", result_);
    for (auto [tag, key] : {std::pair{kField1Tag, "field1"}, std::pair{kField2Tag, "field2"}})
        if (TextField* f = field(tag)) dict->setString(key, f->string());
    return dict;
}

void GDTAlert::finish()
{
    // The action or the removal may drop the last other reference, and members are still used
    // afterwards.
    RefPtr<GDTAlert> keep(this);
    // Touches are back on before the action runs, so whatever it opens can be used. onExit()
    // releases once more, so releasing has to be repeatable.
    touchBlock_.release();
    for (int tag : {kField1Tag, kField2Tag})
        if (TextField* f = field(tag)) f->detachWithIME();
    // The dialog is still the open one while the action runs: callers that want another
    // dialog show it a moment later.
    if (target_ && action_) action_(resultObject());
    // Leaving the scene forgets it as the open dialog (onExit).
    removeFromParent(true);
    // The target is kept until here because the action runs only with one.
    target_ = nullptr;
}

// Takes the dialog away at once, without the shrinking and without calling the action.
void GDTAlert::close()
{
    if (!openDialog_) return;
    // Keeps the dialog alive through its own removal. onExit() then finds openDialog_ already
    // cleared and leaves it alone.
    RefPtr<GDTAlert> dialog(openDialog_);
    openDialog_ = nullptr;
    dialog->removeFromParent(true);
}
