#pragma once

#include "engine/Geometry.h"
#include "engine/driver/Script.h"
#include "engine/driver/SceneQuery.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::driver {

// Plays the game the way a player would: time passes in whole frames through the director,
// taps and drags go through the touch dispatcher, and what counts is what is visible.
// Used by `gdt --autoplay` and by tests, which then read like a player's script.
class Driver {
public:
    static constexpr float kFrameSeconds = 1.0f / 60;

    // Runs after every frame (the shell handles events and draws there). Returning false
    // stops the script after the current command (the window was closed).
    void setFrameHook(std::function<bool()> hook) { frameHook_ = std::move(hook); }
    // Writes a PNG of the current frame; none when nothing is drawn (`--no-render`).
    using ScreenshotWriter = std::function<bool(const std::string& path, std::string& error)>;
    void setScreenshotWriter(ScreenshotWriter writer) { screenshot_ = std::move(writer); }

    // Before every action and expectation frames pass while real-time work is registered
    // with IdlingResources (transfers, page fetches), at most this long on the clock; past
    // it the line fails and names what was still running.
    void setIdleTimeout(double realSeconds) { idleTimeout_ = realSeconds; }
    // expect-text, expect-frame, tap-text and tap-frame retry for this much game time, so an
    // appearing dialog or a sliding panel is not a race. Script taps and drags also wait this
    // long for touches that are blocked (an opening window) to be taken again.
    void setExpectTimeout(double gameSeconds) { expectTimeout_ = gameSeconds; }
    // Frames pass until no registered work is left; false (with what still runs in
    // `failure`) once the idle time-out has passed.
    bool waitIdle(std::string& failure);

    // While the director's frame loop is stopped (a movie plays) frames pass without a step.
    void advanceFrames(int frames);
    // Whole frames: the time rounded to the nearest frame.
    void advanceTime(double seconds);

    // Touch down at the point, one frame, touch up.
    void tap(Vec2 point);
    // Two touches that begin in the same phase, one frame, both up.
    void tap2(Vec2 first, Vec2 second);
    // The wheel turned `dy` notches (positive = up) at the window centre, then one frame.
    void wheel(float dy);
    // Frames pass until a visible label shows the text, at most `seconds` of game time: for
    // waits on real-time work such as transfers, which take a varying number of frames.
    bool waitForText(const std::string& text, double seconds);
    // Down at `from`, moves along the line over `seconds` (at least one frame), up at `to`.
    void drag(Vec2 from, Vec2 to, double seconds);
    // False when no visible node shows the text / frame.
    bool tapText(const std::string& text);
    bool tapFrame(const std::string& name);
    // Into the focused text field; false when there is none.
    bool type(const std::string& text);
    // Clipboard text pasted into the focused field; false when there is none.
    bool paste(const std::string& text);
    // An editing key (see isEditingKey) pressed in the focused field; false when there is none.
    bool pressKey(const std::string& name);

    bool isTextVisible(const std::string& text) const;
    bool isFrameVisible(const std::string& name) const;
    // The visible node showing the text (topmost), or none.
    Node* findByText(const std::string& text) const;
    Node* findByFrame(const std::string& name) const;
    std::vector<std::string> visibleTexts() const;
    std::string describeScreen() const;
    std::string dumpJson() const;

    struct Result {
        bool ok = true;
        bool quit = false;  // the script ended with "quit" or the frame hook stopped it
        int line = 0;       // the failing line
        std::string message;
    };
    // Stops at the first failure: "line N: <command> ...: <reason>; on screen: ...".
    Result run(const std::vector<Command>& commands);
    // Parses and runs; a parse error fails with its line.
    Result runSource(const std::string& source);

private:
    bool runOne(const Command& command, std::string& failure);
    // Frames pass until `check` holds, at most the expect time-out of game time, waiting for
    // idleness after each frame.
    bool retry(const std::function<bool()>& check, std::string& failure);
    // Script taps and drags: frames pass while touches are blocked (a window still growing,
    // a transition), at most the expect time-out, so the touch is not lost to the block.
    // False (with `failure`) only when the game stays busy past the idle time-out.
    bool waitForTouches(std::string& failure);

    std::function<bool()> frameHook_;
    bool stopped_ = false;
    ScreenshotWriter screenshot_;
    int nextTouchId_ = 1000;
    double idleTimeout_ = 60;
    double expectTimeout_ = 2;
};

} // namespace engine::driver
