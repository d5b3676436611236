#pragma once

#include "engine/Geometry.h"
#include "engine/TouchDispatcher.h"

#include <SDL.h>

#include <map>
#include <vector>

// Turns SDL input into the engine's touches and text input: the mouse is one touch while
// the left button is down; each finger on a touch screen is a touch of its own; typed text,
// IME composition, the editing keys (backspace, delete, return, arrows, home, end) and
// Ctrl+V's clipboard text go to the focused text field.
class InputBridge {
public:
    // Returns true when the event was input.
    bool handle(const SDL_Event& event, SDL_Window* window);
    // Starts and stops SDL text input as text fields take and give up the keyboard.
    void followTextFocus();
    // Tells SDL where the focused field's caret is, so the IME's candidate window opens
    // beside it; once a round of events, only when the caret has moved.
    void followCaret(SDL_Window* window);
    // The caret's rectangle in window points, as SDL_SetTextInputRect takes it; false
    // without a focused field.
    static bool caretWindowRect(SDL_Window* window, SDL_Rect& rect);
    // Lifts every touch that is down (the window lost the input).
    void cancelAll();
    // Dispatches the touches queued: consecutive events of one phase (fingers that touch down
    // in the same frame) reach the receivers as one set. Called after each round of events.
    void flush();

private:
    enum class Phase { Began, Moved, Ended };
    void queue(Phase phase, const engine::TouchPoint& point);
    void handleKey(const SDL_Keysym& key);
    void postGameKey(const SDL_Keysym& key, bool down, bool repeat);

    engine::Vec2 fromWindowPoint(SDL_Window* window, float x, float y) const;
    engine::Vec2 fromNormalized(SDL_Window* window, float x, float y) const;

    static constexpr int kMouseTouchId = 0;
    static constexpr float kWheelStep = 40;  // design units a wheel notch scrolls
    bool mouseDown_ = false;
    engine::Vec2 mouseLast_;
    std::map<SDL_FingerID, std::pair<int, engine::Vec2>> fingers_;
    int nextFingerId_ = 1;
    Phase batchPhase_ = Phase::Began;
    std::vector<engine::TouchPoint> batch_;
    SDL_Rect caretRect_{-1, -1, 0, 0};
};
