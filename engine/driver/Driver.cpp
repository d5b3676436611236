/*
 * Runs script commands against the game one frame at a time. runSource parses the text, run
 * executes the commands in order up to the first failure, and runOne waits for real-time work
 * where needed and then carries out one command. Game time passes only through advanceFrames,
 * which steps the director and calls the frame hook. When the hook returns false, `stopped_` is
 * set and stays set: waiting loops end early, no more frames pass, and run reports a quit after a
 * command that succeeded. Lookups by text or frame name take a new list of visible nodes each
 * time, so they see the screen as it is at that moment.
 */
#include "engine/driver/Driver.h"

#include "engine/FunctionKeys.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/IdlingResources.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/TouchDispatcher.h"
#include "engine/WheelEvents.h"
#include "engine/driver/SceneDump.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace engine::driver {

// The hook runs even when the director is not animating, so the shell can still handle events and
// draw. After a stop, this returns without passing a frame.
void Driver::advanceFrames(int frames)
{
    for (int i = 0; i < frames && !stopped_; ++i) {
        if (Director::shared().isAnimating())
            Director::shared().step(kFrameSeconds);
        if (frameHook_ && !frameHook_())
            stopped_ = true;
    }
}

void Driver::advanceTime(double seconds)
{
    // At 60 frames a second, 0.5 s becomes 30 frames, while 0.005 s rounds to none. Zero and
    // negative times do nothing.
    if (seconds > 0)
        advanceFrames(static_cast<int>(std::lround(seconds / kFrameSeconds)));
}

bool Driver::waitIdle(std::string& failure)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(idleTimeout_);
    // The deadline is checked only while something is busy, so an idle game succeeds even with a
    // time-out of zero. A stop by the frame hook also ends the wait and returns true.
    while (!IdlingResources::idle() && !stopped_) {
        if (Clock::now() >= deadline) {
            failure = "still running after " + std::to_string(static_cast<long>(std::lround(idleTimeout_))) + " s:";
            for (const std::string& name : IdlingResources::busyNames()) failure += " [" + name + "]";
            return false;
        }
        advanceFrames(1);
        // Unpaced headless frames would only spin while the work takes real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

// False with an empty `failure` means that the check never held or the script was stopped; a
// filled one means that waitIdle gave up. Callers rely on this to choose their message, so
// `failure` must be empty on entry.
bool Driver::retry(const std::function<bool()>& check, std::string& failure)
{
    const int frames = static_cast<int>(std::lround(expectTimeout_ / kFrameSeconds));
    // The check runs before the first frame and again after the last: 2 s makes 120 frames and up
    // to 121 checks.
    for (int i = 0;; ++i) {
        if (check()) return true;
        if (i >= frames || stopped_) return false;
        advanceFrames(1);
        if (!waitIdle(failure)) return false;
    }
}

bool Driver::waitForTouches(std::string& failure)
{
    const int frames = static_cast<int>(std::lround(expectTimeout_ / kFrameSeconds));
    for (int i = 0; i < frames && !stopped_ && !TouchDispatcher::shared().isDispatchEvents(); ++i) {
        advanceFrames(1);
        if (!waitIdle(failure)) return false;
    }
    // Also reached when the time ran out with touches still blocked; the caller then sends its
    // touch anyway.
    return true;
}

bool Driver::waitForText(const std::string& text, double seconds)
{
    // Game time runs out only while the game is idle: work in flight (a request and its retries)
    // takes real time, which unpaced headless frames would outrun. The wall clock still bounds it.
    using Clock = std::chrono::steady_clock;
    const int frames = static_cast<int>(std::lround(seconds / kFrameSeconds));
    // For 5 s and the default idle time-out of 60 s, the limits are 300 idle frames and 65 s on
    // the clock, whichever comes first.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds + idleTimeout_);
    for (int idleFrames = 0; !isTextVisible(text);) {
        if (idleFrames >= frames || stopped_ || Clock::now() >= deadline) return false;
        // Read before the frame, so a frame that starts with work in flight does not count against
        // the limit, even if the work ends during it.
        const bool busy = !IdlingResources::idle();
        advanceFrames(1);
        if (busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        else
            ++idleFrames;
    }
    return true;
}

void Driver::tap(Vec2 point)
{
    // Press and release carry the same id, and the counter gives each new touch its own. The frame
    // between them lets the game react to the press before the release.
    TouchPoint touch{nextTouchId_++, point};
    TouchDispatcher::shared().touchesBegan({touch});
    advanceFrames(1);
    TouchDispatcher::shared().touchesEnded({touch});
}

void Driver::tap2(Vec2 first, Vec2 second)
{
    // A braced list is evaluated from left to right, so `first` gets the lower id.
    std::vector<TouchPoint> touches{{nextTouchId_++, first}, {nextTouchId_++, second}};
    TouchDispatcher::shared().touchesBegan(touches);
    advanceFrames(1);
    TouchDispatcher::shared().touchesEnded(touches);
}

void Driver::wheel(float dy)
{
    Size design = Director::shared().designResolution();
    postWheel({design.width / 2, design.height / 2}, dy);
    advanceFrames(1);
}

// Each move follows a frame. For 0.1 s there are 6 frames with t going from 1/6 to 1, so the last
// move reaches `to` and the release follows there without another frame. A duration of zero still
// makes one frame and one move.
void Driver::drag(Vec2 from, Vec2 to, double seconds)
{
    int frames = std::max(1, static_cast<int>(std::lround(seconds / kFrameSeconds)));
    TouchPoint touch{nextTouchId_++, from};
    TouchDispatcher::shared().touchesBegan({touch});
    for (int i = 1; i <= frames; ++i) {
        advanceFrames(1);
        float t = static_cast<float>(i) / static_cast<float>(frames);
        touch.location = from + (to - from) * t;
        TouchDispatcher::shared().touchesMoved({touch});
    }
    TouchDispatcher::shared().touchesEnded({touch});
}

bool Driver::tapText(const std::string& text)
{
    // Looked up at the moment of the tap, so the point comes from where the node is now, not from
    // an earlier check.
    auto nodes = visibleNodes();
    const VisibleNode* found = findText(nodes, text);
    if (!found)
        return false;
    tap(tapPointFor(*found));
    return true;
}

bool Driver::tapFrame(const std::string& name)
{
    auto nodes = visibleNodes();
    const VisibleNode* found = findFrame(nodes, name);
    if (!found)
        return false;
    tap(found->center());
    return true;
}

namespace {

// Runs `action` on the text input when a field has focus; false when none has.
template <class Action>
bool intoFocusedField(Action action)
{
    auto& input = TextInput::shared();
    if (!input.isActive())
        return false;
    action(input);
    return true;
}

} // namespace

bool Driver::type(const std::string& text)
{
    return intoFocusedField([&](TextInput& input) { input.insertText(text); });
}

bool Driver::paste(const std::string& text)
{
    return intoFocusedField([&](TextInput& input) { input.paste(text); });
}

bool Driver::pressKey(const std::string& name)
{
    // Tested before the focus, so a name that is not an editing key returns false even when a
    // field is active.
    if (!isEditingKey(name))
        return false;
    // The last branch submits for whatever other name isEditingKey accepts. A new editing key
    // needs its own branch here, or it will submit the field.
    return intoFocusedField([&](TextInput& input) {
        if (name == "left")
            input.moveCaret(CaretMove::Left);
        else if (name == "right")
            input.moveCaret(CaretMove::Right);
        else if (name == "home")
            input.moveCaret(CaretMove::Home);
        else if (name == "end")
            input.moveCaret(CaretMove::End);
        else if (name == "backspace")
            input.deleteBackward();
        else if (name == "delete")
            input.deleteForward();
        else
            input.submit();
    });
}

bool Driver::isTextVisible(const std::string& text) const
{
    return findByText(text) != nullptr;
}

bool Driver::isFrameVisible(const std::string& name) const
{
    return findByFrame(name) != nullptr;
}

Node* Driver::findByText(const std::string& text) const
{
    auto nodes = visibleNodes();
    const VisibleNode* found = findText(nodes, text);
    // Hands out the node and not the entry, because the list of entries ends with this call.
    return found ? found->node : nullptr;
}

Node* Driver::findByFrame(const std::string& name) const
{
    auto nodes = visibleNodes();
    const VisibleNode* found = findFrame(nodes, name);
    return found ? found->node : nullptr;
}

std::vector<std::string> Driver::visibleTexts() const
{
    std::vector<std::string> texts;
    for (const VisibleNode& entry : visibleNodes()) {
        std::string text = entry.node->displayedText();
        if (!text.empty())
            texts.push_back(std::move(text));
    }
    return texts;
}

std::string Driver::describeScreen() const
{
    return driver::describeScreen(visibleNodes());
}

std::string Driver::dumpJson() const
{
    return sceneDumpJson(visibleNodes());
}

namespace {

// Lines that act on or read the screen; they first wait for the game's real-time work.
bool waitsForIdle(Command::Kind kind)
{
    // Wait and Frames pass just the time they were given, and WaitForText does its own accounting
    // of busy frames. New kinds fall under the default and wait.
    switch (kind) {
    case Command::Kind::Wait:
    case Command::Kind::Frames:
    case Command::Kind::WaitForText:
    case Command::Kind::Quit:
        return false;
    default:
        return true;
    }
}

} // namespace

bool Driver::runOne(const Command& command, std::string& failure)
{
    // The numbers are read by position without a size check, so each command must arrive with as
    // many as its kind uses; Drag reads five, n[0] to n[4].
    const auto& n = command.numbers;
    if (waitsForIdle(command.kind) && !waitIdle(failure)) return false;
    const std::string& text = command.text;
    switch (command.kind) {
    // The waitIdle call above has already done all the work of this command.
    case Command::Kind::WaitIdle:
        return true;
    case Command::Kind::Wait:
        advanceTime(n[0]);
        return true;
    case Command::Kind::Frames:
        advanceFrames(static_cast<int>(n[0]));
        return true;
    case Command::Kind::Tap:
        if (!waitForTouches(failure)) return false;
        tap({static_cast<float>(n[0]), static_cast<float>(n[1])});
        return true;
    case Command::Kind::Tap2:
        if (!waitForTouches(failure)) return false;
        tap2({static_cast<float>(n[0]), static_cast<float>(n[1])}, {static_cast<float>(n[2]), static_cast<float>(n[3])});
        return true;
    case Command::Kind::Wheel:
        wheel(static_cast<float>(n[0]));
        return true;
    case Command::Kind::Drag:
        if (!waitForTouches(failure)) return false;
        drag({static_cast<float>(n[0]), static_cast<float>(n[1])}, {static_cast<float>(n[2]), static_cast<float>(n[3])}, n[4]);
        return true;
    case Command::Kind::TapText:
        // The text must first appear, then touches must be accepted. The tap looks the text up
        // again, because it may have moved or gone during that wait. Using tapText as the check
        // taps only once, since retry returns at the first success.
        if (retry([&] { return isTextVisible(text); }, failure) && waitForTouches(failure)
            && retry([&] { return tapText(text); }, failure))
            return true;
        // Keeps the message from waitIdle, which names the work still running, and fills in this
        // one only when the text was not found.
        if (failure.empty()) failure = "no visible text contains it";
        return false;
    case Command::Kind::TapFrame:
        if (retry([&] { return isFrameVisible(text); }, failure) && waitForTouches(failure)
            && retry([&] { return tapFrame(text); }, failure))
            return true;
        if (failure.empty()) failure = "no visible sprite shows it";
        return false;
    case Command::Kind::ExpectFrame:
        if (retry([&] { return isFrameVisible(text); }, failure))
            return true;
        if (failure.empty()) failure = "no visible sprite shows it";
        return false;
    case Command::Kind::ExpectText:
        if (retry([&] { return isTextVisible(text); }, failure))
            return true;
        if (failure.empty()) failure = "no visible text contains it";
        return false;
    case Command::Kind::ExpectNoText:
        // Checked once with no retry, so a text that is still disappearing fails the line; a
        // script has to let that time pass first.
        if (!isTextVisible(command.text))
            return true;
        failure = "it is visible";
        return false;
    case Command::Kind::WaitForText:
        if (waitForText(command.text, n[0]))
            return true;
        failure = "no visible text contained it within " + std::to_string(n[0]) + " seconds";
        return false;
    case Command::Kind::Type:
        if (type(command.text))
            return true;
        failure = "no text field takes text input";
        return false;
    case Command::Kind::Paste:
        if (paste(command.text))
            return true;
        failure = "no text field takes text input";
        return false;
    case Command::Kind::Key:
        // Function keys go to the game, not to a text field.
        if (isFunctionKey(command.text)) {
            postFunctionKey(command.text);
            // Gives the game a frame to act on the key before the next command.
            advanceFrames(1);
            return true;
        }
        if (pressKey(command.text))
            return true;
        failure = "no text field takes text input";
        return false;
    case Command::Kind::Dump:
        if (FileUtils::writeFileAtomic(command.text, dumpJson(), FileUtils::kPublicFileMode))
            return true;
        failure = "cannot write the file";
        return false;
    case Command::Kind::Screenshot:
        if (!screenshot_) {
            failure = "nothing is drawn in this run (rendering is off)";
            return false;
        }
        // The writer sets `failure` itself, as do the game command handlers below.
        return screenshot_(command.text, failure);
    case Command::Kind::Quit:
        return true;
    case Command::Kind::Game: {
        const GameCommand* handler = gameCommand(command.text);
        if (!handler) {
            failure = "no game command \"" + command.text + "\"";
            return false;
        }
        return (*handler)(command.words, failure);
    }
    }
    return true;
}

Driver::Result Driver::run(const std::vector<Command>& commands)
{
    Result result;
    for (const Command& command : commands) {
        // New for each command, because runOne treats an empty string as "no reason given yet".
        std::string failure;
        // Failure is tested before the stop: a command that fails because the hook stopped the
        // script is reported as a failed line, not as a quit.
        if (!runOne(command, failure)) {
            result.ok = false;
            result.line = command.line;
            std::string subject = command.text.empty() ? "" : " \"" + command.text + "\"";
            result.message = "line " + std::to_string(command.line) + ": " + commandName(command.kind) + subject + ": "
                + failure + "; " + describeScreen();
            return result;
        }
        if (command.kind == Command::Kind::Quit || stopped_) {
            result.quit = true;
            return result;
        }
    }
    return result;
}

Driver::Result Driver::runSource(const std::string& source)
{
    std::vector<Command> commands;
    std::string error;
    if (!parseScript(source, commands, error)) {
        Result result;
        result.ok = false;
        result.line = std::stoi(error.substr(5));
        result.message = error;
        return result;
    }
    return run(commands);
}

} // namespace engine::driver
