#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::driver {

// One line of a play script. Coordinates are design units, origin bottom left.
struct Command {
    enum class Kind {
        Wait,         // wait SECONDS
        Frames,       // frames N
        Tap,          // tap X Y
        TapText,      // tap-text "TEXT"
        TapFrame,     // tap-frame "NAME"
        ExpectFrame,  // expect-frame "NAME"
        Drag,         // drag X1 Y1 X2 Y2 SECONDS
        Type,         // type "TEXT"
        Paste,        // paste "TEXT" (as Ctrl+V with the text on the clipboard)
        Key,          // key NAME (left right home end backspace delete return)
        ExpectText,   // expect-text "TEXT"
        ExpectNoText, // expect-no-text "TEXT"
        WaitForText,  // wait-for-text SECONDS "TEXT"
        WaitIdle,     // wait-idle
        Dump,         // dump FILE
        Screenshot,   // screenshot FILE
        Quit,         // quit
        Tap2,         // tap2 X1 Y1 X2 Y2: two fingers down together
        Wheel,        // wheel DY: the mouse wheel turned DY notches (positive = up) at the centre
        Game,         // NAME WORD...: a command the game registered (registerGameCommand)
    };
    Kind kind = Kind::Quit;
    int line = 0;
    std::vector<double> numbers;
    std::string text;  // the quoted text or the file name; the name of a game command
    std::vector<std::string> words; // the words after a game command's name
};

// Commands the game adds to the script language (the driver knows no screens): the handler
// gets the words after the name and returns false with `failure` when it cannot run.
using GameCommand = std::function<bool(const std::vector<std::string>& words, std::string& failure)>;
void registerGameCommand(const std::string& name, GameCommand handler);
// None when nothing is registered under the name.
const GameCommand* gameCommand(const std::string& name);

const char* commandName(Command::Kind kind);
// The keys `key` can press in a text field.
bool isEditingKey(std::string_view name);

// Parses a whole script: one command a line; blank lines and lines starting with "#" are
// skipped. Texts are double-quoted with \" \\ \n escapes; file names may be bare words.
// On error returns false with "line N: ..." in `error`.
bool parseScript(std::string_view source, std::vector<Command>& commands, std::string& error);

} // namespace engine::driver
