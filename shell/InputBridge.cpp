/*
 * Translates SDL events into engine touches, keys, wheel steps and text input. handle turns mouse
 * and finger events into points in design coordinates and queues them; queue gathers neighbouring
 * points of one phase, and flush hands them to the touch dispatcher as one set. Other events flush
 * the queue first, so receivers see input in the order it came. The mouse and finger state kept
 * between events also lets cancelAll lift whatever is still down. A separate path follows the
 * focused text field to switch SDL text input and to place the IME window.
 */
#include "shell/InputBridge.h"

#include "engine/FunctionKeys.h"

#include "engine/Director.h"
#include "engine/TextField.h"
#include "engine/TextInput.h"
#include "engine/TouchDispatcher.h"
#include "engine/KeyEvents.h"
#include "engine/WheelEvents.h"
#include "platform/WebView.h"

#include <algorithm>
#include <cmath>

using engine::TouchDispatcher;
using engine::TouchPoint;
using engine::Vec2;

// Scales by the ratio of drawable to window size: with a window 800 points wide and a drawable of
// 1600 pixels, x = 100 becomes 200 before the director converts it. A size of zero falls back to a
// scale of 1, which avoids a division by zero.
Vec2 InputBridge::fromWindowPoint(SDL_Window* window, float x, float y) const
{
    // Mouse positions are in window points; the director converts drawable pixels.
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    float sx = w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    float sy = h > 0 && ph > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;
    return engine::Director::shared().convertToDesign({x * sx, y * sy});
}

// SDL gives finger positions as fractions of the window, so 0.5 on a drawable 1600 pixels wide is
// pixel 800.
Vec2 InputBridge::fromNormalized(SDL_Window* window, float x, float y) const
{
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    return engine::Director::shared().convertToDesign({x * static_cast<float>(pw), y * static_cast<float>(ph)});
}

// Adds a point to the current batch, sending the batch off first if the phase changes or the touch
// is already in it. A set therefore holds each touch once: two moves of one finger go out as two
// sets, moves of two fingers as one.
void InputBridge::queue(Phase phase, const TouchPoint& point)
{
    bool sameId = false;
    for (const TouchPoint& p : batch_)
        sameId = sameId || p.id == point.id;
    if (phase != batchPhase_ || sameId)
        flush();
    batchPhase_ = phase;
    batch_.push_back(point);
}

void InputBridge::flush()
{
    if (batch_.empty())
        return;
    std::vector<TouchPoint> points;
    // The batch is emptied before dispatch, so a receiver that leads back into queue or flush does
    // not meet the same points again.
    points.swap(batch_);
    auto& dispatcher = TouchDispatcher::shared();
    switch (batchPhase_) {
    case Phase::Began:
        dispatcher.touchesBegan(points);
        break;
    case Phase::Moved:
        dispatcher.touchesMoved(points);
        break;
    case Phase::Ended:
        dispatcher.touchesEnded(points);
        break;
    }
}

bool InputBridge::handle(const SDL_Event& event, SDL_Window* window)
{
    // Touches still waiting must reach the receivers before a key, wheel or window event that came
    // after them.
    if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP
        && event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEMOTION && event.type != SDL_MOUSEBUTTONUP)
        flush();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_RIGHT) {
            // A right click is posted as a key press when the button goes down; its release is
            // swallowed below, as only the left button ends a touch.
            engine::postKey(engine::kRightClick, true);
            return true;
        }
        // Touch screens also send mouse events; their fingers are handled below.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || mouseDown_)
            return true;
        mouseDown_ = true;
        mouseLast_ = fromWindowPoint(window, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        queue(Phase::Began, {kMouseTouchId, mouseLast_});
        return true;
    case SDL_MOUSEMOTION:
        // Movement with no button held is not a touch, yet it still counts as handled.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_)
            return true;
        mouseLast_ = fromWindowPoint(window, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        queue(Phase::Moved, {kMouseTouchId, mouseLast_});
        return true;
    case SDL_MOUSEBUTTONUP:
        // After cancelAll the button may still be held; mouseDown_ is then false, so the late
        // release does not end a touch that was already cancelled.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_)
            return true;
        mouseDown_ = false;
        mouseLast_ = fromWindowPoint(window, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        queue(Phase::Ended, {kMouseTouchId, mouseLast_});
        return true;
    case SDL_FINGERDOWN: {
        Vec2 at = fromNormalized(window, event.tfinger.x, event.tfinger.y);
        // Each finger that lands gets a fresh number. Counting starts at 1, which keeps clear of
        // kMouseTouchId, 0.
        int id = nextFingerId_++;
        fingers_[event.tfinger.fingerId] = {id, at};
        queue(Phase::Began, {id, at});
        return true;
    }
    case SDL_FINGERMOTION: {
        auto it = fingers_.find(event.tfinger.fingerId);
        // Fingers forgotten by cancelAll are ignored until they touch down again.
        if (it == fingers_.end())
            return true;
        // The stored position is kept current because cancelAll reports each touch at its last
        // known place.
        it->second.second = fromNormalized(window, event.tfinger.x, event.tfinger.y);
        queue(Phase::Moved, {it->second.first, it->second.second});
        return true;
    }
    case SDL_FINGERUP: {
        auto it = fingers_.find(event.tfinger.fingerId);
        if (it == fingers_.end())
            return true;
        // The id is copied out before the erase, which makes the iterator invalid.
        TouchPoint point{it->second.first, fromNormalized(window, event.tfinger.x, event.tfinger.y)};
        fingers_.erase(it);
        queue(Phase::Ended, point);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        // The wheel scrolls the web view under the pointer; up shows what comes before.
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // A flipped wheel reports the opposite sign, so it is turned back here. One notch up gives
        // steps = 1 and scrolls the web view by -40; the same notch on a flipped wheel arrives as
        // -1 and ends up equal.
        float steps = event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        engine::Vec2 at = fromWindowPoint(window, static_cast<float>(x), static_cast<float>(y));
        WebView::scrollAt(at, -steps * kWheelStep);
        engine::postWheel(at, steps);
        return true;
    }
    case SDL_TEXTINPUT:
        engine::TextInput::shared().insertText(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        engine::TextInput::shared().setComposition(event.edit.text);
        return true;
    case SDL_KEYDOWN:
        // Both calls see each key press, but a held key keeps acting in handleKey, so backspace
        // goes on deleting, while postGameKey drops the repeats.
        handleKey(event.key.keysym);
        postGameKey(event.key.keysym, true, event.key.repeat != 0);
        return true;
    case SDL_KEYUP:
        postGameKey(event.key.keysym, false, false);
        return true;
    default:
        return false;
    }
}

void InputBridge::handleKey(const SDL_Keysym& key)
{
    auto& input = engine::TextInput::shared();
    // Ctrl or the GUI key (Command on a Mac) both count for pasting.
    const bool control = (key.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    switch (key.sym) {
    case SDLK_BACKSPACE: input.deleteBackward(); break;
    case SDLK_DELETE: input.deleteForward(); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: input.submit(); break;
    case SDLK_LEFT: input.moveCaret(engine::CaretMove::Left); break;
    case SDLK_RIGHT: input.moveCaret(engine::CaretMove::Right); break;
    case SDLK_HOME: input.moveCaret(engine::CaretMove::Home); break;
    case SDLK_END: input.moveCaret(engine::CaretMove::End); break;
    case SDLK_F5: engine::postFunctionKey("f5"); break;
    case SDLK_F9: engine::postFunctionKey("f9"); break;
    case SDLK_v:
        if (control && input.isActive() && SDL_HasClipboardText()) {
            // SDL allocates this copy of the clipboard, so it must be released with SDL_free,
            // which accepts null.
            char* text = SDL_GetClipboardText();
            if (text) input.paste(text);
            SDL_free(text);
        }
        break;
    default: break;
    }
}

// Posts the few keys the game listens to, on press and release. Left and right Ctrl share one
// name, as do the two Enter keys; other keys are dropped.
void InputBridge::postGameKey(const SDL_Keysym& key, bool down, bool repeat)
{
    // Keys typed into a field are text, not game controls; held keys repeat nothing.
    if (engine::TextInput::shared().isActive() || repeat) return;
    const char* name = nullptr;
    switch (key.sym) {
    case SDLK_SPACE: name = engine::kKeySpace; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: name = engine::kKeyReturn; break;
    case SDLK_LCTRL:
    case SDLK_RCTRL: name = engine::kKeyControl; break;
    case SDLK_a: name = engine::kKeyA; break;
    default: return;
    }
    engine::postKey(name, down);
}

void InputBridge::followTextFocus()
{
    // SDL starts with text input on; the IME should only show while a field has focus.
    SDL_StopTextInput();
    // The handler captures nothing, so it does not depend on this object staying alive.
    engine::TextInput::shared().setActiveChangedHandler([](bool active) {
        if (active)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
}

bool InputBridge::caretWindowRect(SDL_Window* window, SDL_Rect& rect)
{
    engine::TextField* field = engine::TextInput::shared().focused();
    if (!field || !window)
        return false;
    const engine::Rect caret = field->caretSceneRect();
    auto& director = engine::Director::shared();
    // Design units to drawable pixels (origin top left), then to window points.
    const float scale = director.contentScale();
    const float height = director.frameSize().height;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    const float sx = pw > 0 ? static_cast<float>(w) / static_cast<float>(pw) : 1.0f;
    const float sy = ph > 0 ? static_cast<float>(h) / static_cast<float>(ph) : 1.0f;
    // Design y grows upwards from the bottom, window y downwards from the top, so the caret's
    // upper edge is subtracted from the frame height. With height 1000, scale 2, caret y 100 and
    // caret height 20, top is 1000 - 120 * 2 = 760 pixels, or 380 points when a point is two
    // pixels.
    const float left = caret.origin.x * scale, top = height - (caret.origin.y + caret.size.height) * scale;
    rect.x = static_cast<int>(std::lround(left * sx));
    rect.y = static_cast<int>(std::lround(top * sy));
    // A thin caret could round to a width of 0; at least one point is kept.
    rect.w = std::max(1, static_cast<int>(std::lround(caret.size.width * scale * sx)));
    rect.h = std::max(1, static_cast<int>(std::lround(caret.size.height * scale * sy)));
    return true;
}

void InputBridge::followCaret(SDL_Window* window)
{
    SDL_Rect rect{};
    if (!caretWindowRect(window, rect))
        return;
    // caretRect_ starts with width and height 0, while caretWindowRect returns at least 1 for
    // both, so the first caret found is always passed on.
    if (rect.x == caretRect_.x && rect.y == caretRect_.y && rect.w == caretRect_.w && rect.h == caretRect_.h)
        return;
    caretRect_ = rect;
    SDL_SetTextInputRect(&rect);
}

void InputBridge::cancelAll()
{
    // Queued points go out first, so receivers learn of a touch's beginning before its
    // cancellation.
    flush();
    std::vector<TouchPoint> down;
    if (mouseDown_)
        down.push_back({kMouseTouchId, mouseLast_});
    for (const auto& [finger, touch] : fingers_)
        down.push_back({touch.first, touch.second});
    // The state is cleared before the dispatch, so later moves or releases of these touches are
    // ignored.
    mouseDown_ = false;
    fingers_.clear();
    if (!down.empty())
        TouchDispatcher::shared().touchesCancelled(down);
}
