/*
 * Parses play scripts into a list of commands, stopping at the first mistake. The source is split
 * into lines, and each line that is neither blank nor a comment is read by a small cursor class
 * under the control of one syntax table. The table row named by the first word says which
 * arguments follow; checks on their values come last, so a bad script is refused before any
 * command is handed out. The same table also maps a command kind back to its name.
 */
#include "engine/driver/Script.h"

#include "engine/FunctionKeys.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace engine::driver {
namespace {

// Arguments are read in the order of these fields, as in: wait-for-text 5 "Ready". A text and a
// file name both end up in Command::text, so a row may set only one of the two flags.
struct Syntax {
    Command::Kind kind;
    const char* name;
    int numbers;    // how many numbers follow
    bool takesText; // a quoted text follows
    bool takesFile; // a file name follows (quoted or bare)
};

// The size must be kept in step with the rows. Too many rows do not compile, but too few would
// leave entries with a null name, which the comparison in parseLine would then read.
constexpr std::array<Syntax, 19> kSyntax{{
    {Command::Kind::Wait, "wait", 1, false, false},
    {Command::Kind::Frames, "frames", 1, false, false},
    {Command::Kind::Tap, "tap", 2, false, false},
    {Command::Kind::TapText, "tap-text", 0, true, false},
    {Command::Kind::TapFrame, "tap-frame", 0, true, false},
    {Command::Kind::ExpectFrame, "expect-frame", 0, true, false},
    {Command::Kind::Drag, "drag", 5, false, false},
    {Command::Kind::Type, "type", 0, true, false},
    {Command::Kind::Paste, "paste", 0, true, false},
    {Command::Kind::Key, "key", 0, false, true},
    {Command::Kind::ExpectText, "expect-text", 0, true, false},
    {Command::Kind::ExpectNoText, "expect-no-text", 0, true, false},
    {Command::Kind::WaitForText, "wait-for-text", 1, true, false},
    {Command::Kind::WaitIdle, "wait-idle", 0, false, false},
    {Command::Kind::Dump, "dump", 0, false, true},
    {Command::Kind::Screenshot, "screenshot", 0, false, true},
    {Command::Kind::Quit, "quit", 0, false, false},
    {Command::Kind::Tap2, "tap2", 4, false, false},
    {Command::Kind::Wheel, "wheel", 1, false, false},
}};

bool isBlank(char c)
{
    // The carriage return counts as blank so that lines ending in CR LF parse like those ending in
    // LF.
    return c == ' ' || c == '\t' || c == '\r';
}

// A cursor that only moves forward over one line. It keeps a view, not a copy, so the line's
// characters must outlive the reader and the words it returns.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    void skipBlanks()
    {
        while (pos_ < line_.size() && isBlank(line_[pos_]))
            ++pos_;
    }
    bool atEnd()
    {
        skipBlanks();
        return pos_ >= line_.size();
    }
    // Gives an empty view at the end of the line. Only a blank ends a word, so a quote in the
    // middle is an ordinary character.
    std::string_view word()
    {
        skipBlanks();
        size_t start = pos_;
        while (pos_ < line_.size() && !isBlank(line_[pos_]))
            ++pos_;
        return line_.substr(start, pos_ - start);
    }
    bool number(double& value)
    {
        std::string_view w = word();
        if (w.empty())
            return false;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // The whole word must be used up, so "1.5s" fails although 1.5 could be read from it. The
        // last test is needed because from_chars accepts "inf" and "nan".
        return ec == std::errc() && end == w.data() + w.size() && std::isfinite(value);
    }
    // A double-quoted text; `error` says what is wrong when it returns false.
    bool quoted(std::string& text, std::string& error)
    {
        skipBlanks();
        if (pos_ >= line_.size() || line_[pos_] != '"') {
            error = "expects a text in double quotes";
            return false;
        }
        ++pos_;
        text.clear();
        while (pos_ < line_.size()) {
            char c = line_[pos_++];
            // Reading stops right behind the closing quote. Whatever is glued to it, as in "a"b,
            // is left for the atEnd check in parseLine, which reports the b.
            if (c == '"')
                return true;
            // A backslash as the last character of the line has nothing to escape; it is added as
            // it is and the text then ends as unterminated.
            if (c == '\\' && pos_ < line_.size()) {
                char e = line_[pos_++];
                if (e == 'n')
                    text += '\n';
                else if (e == '"' || e == '\\')
                    text += e;
                else {
                    error = std::string("unknown escape \\") + e;
                    return false;
                }
                continue;
            }
            text += c;
        }
        error = "unterminated text";
        return false;
    }
    bool peekQuote()
    {
        skipBlanks();
        return pos_ < line_.size() && line_[pos_] == '"';
    }

private:
    std::string_view line_;
    size_t pos_ = 0;
};

// On failure `command` may be half filled and only `problem` counts; parseScript drops the command
// in that case.
bool parseLine(std::string_view line, int number, Command& command, std::string& problem)
{
    LineReader reader(line);
    std::string name(reader.word());
    const Syntax* syntax = nullptr;
    for (const Syntax& s : kSyntax)
        if (name == s.name)
            syntax = &s;
    if (!syntax) {
        problem = "unknown command \"" + name + "\"";
        return false;
    }
    command = Command{};
    command.kind = syntax->kind;
    command.line = number;
    for (int i = 0; i < syntax->numbers; ++i) {
        double value = 0;
        if (!reader.number(value)) {
            problem = name + " expects " + std::to_string(syntax->numbers) + " number" + (syntax->numbers > 1 ? "s" : "");
            return false;
        }
        command.numbers.push_back(value);
    }
    if (syntax->takesText && !reader.quoted(command.text, problem)) {
        // The reader knows only the reason, so the command name is put in front: type expects a
        // text in double quotes.
        problem = name + " " + problem;
        return false;
    }
    if (syntax->takesFile) {
        // Quotes are what allow a file name with blanks in it.
        if (reader.peekQuote()) {
            if (!reader.quoted(command.text, problem)) {
                problem = name + " " + problem;
                return false;
            }
        } else {
            command.text = std::string(reader.word());
        }
        // Catches both a missing word and an empty pair of quotes. The texts read above have no
        // such check, so type "" is accepted.
        if (command.text.empty()) {
            problem = name + (command.kind == Command::Kind::Key ? " expects a key name" : " expects a file name");
            return false;
        }
    }
    if (!reader.atEnd()) {
        problem = "unexpected \"" + std::string(reader.word()) + "\" after " + name;
        return false;
    }
    // A key name is read through the file name slot, so its spelling is checked here.
    if (command.kind == Command::Kind::Key && !isEditingKey(command.text) && !isFunctionKey(command.text)) {
        problem = "key \"" + command.text + "\" is none of left right home end backspace delete return f1 … f12";
        return false;
    }
    bool needsWhole = command.kind == Command::Kind::Frames;
    bool needsNonNegative = command.kind == Command::Kind::Frames || command.kind == Command::Kind::Wait
        || command.kind == Command::Kind::Drag || command.kind == Command::Kind::WaitForText;
    // Only the last number is the count or duration, so coordinates may be negative: drag -5 0 10
    // 0 0.5 passes. All the kinds named above take at least one number, which back() relies on.
    if (needsNonNegative && command.numbers.back() < 0) {
        problem = name + " needs a count or duration of 0 or more";
        return false;
    }
    // 3.0 passes as a whole number, 2.5 does not.
    if (needsWhole && command.numbers.back() != std::floor(command.numbers.back())) {
        problem = name + " needs a whole number";
        return false;
    }
    return true;
}

} // namespace

bool isEditingKey(std::string_view name)
{
    for (const char* key : {"left", "right", "home", "end", "backspace", "delete", "return"})
        if (name == key)
            return true;
    return false;
}

const char* commandName(Command::Kind kind)
{
    // The names are string literals, so the returned pointer stays valid and nobody has to free
    // it.
    for (const Syntax& s : kSyntax)
        if (s.kind == kind)
            return s.name;
    return "?";
}

bool parseScript(std::string_view source, std::vector<Command>& commands, std::string& error)
{
    // The list is emptied here and again on an error, so the caller gets either the whole script
    // or no commands at all.
    commands.clear();
    int number = 0;
    size_t start = 0;
    // With "quit\n" the first round sets start to 5, which equals the size; one more round sees an
    // empty line, sets start to 6 and the loop ends. An empty source takes the same path and
    // succeeds with no commands.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(start, end - start);
        // Counted before anything is skipped, so reported numbers match the lines of the script as
        // written.
        ++number;
        start = end + 1;
        LineReader probe(line);
        if (probe.atEnd())
            continue;
        // The probe has shown that the line is not blank, so a position is always found, provided
        // these characters stay the same as in isBlank. A # starts a comment only here: quit #
        // done fails with an unexpected "#".
        size_t first = line.find_first_not_of(" \t\r");
        if (line[first] == '#')
            continue;
        Command command;
        std::string problem;
        if (!parseLine(line, number, command, problem)) {
            error = "line " + std::to_string(number) + ": " + problem;
            commands.clear();
            return false;
        }
        commands.push_back(std::move(command));
    }
    return true;
}

} // namespace engine::driver
