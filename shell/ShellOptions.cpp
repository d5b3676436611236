/*
 * Turns command-line arguments into ShellOptions fields and formats the matching help text. parse
 * walks the arguments with one index, which the value helpers move on when a value stands in an
 * argument of its own. Values are checked as they are read and the first bad one stops the walk
 * with a message, so after a failure the fields of earlier flags are already set.
 */
#include "shell/ShellOptions.h"

#include <charconv>
#include <cmath>

namespace {

// Expects args[i] to be a flag that is() has matched. With "--frames=5" the index stays put; with
// "--frames 5" it moves to the "5", and the loop in parse then steps past it. The next argument is
// taken as it stands, dashes included, so "--party -1" gets as far as the range check.
bool takeValue(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value,
               std::string& error)
{
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
        value = args[++i];
    } else {
        error = name + " needs a value";
        return false;
    }
    // Catches "--autoplay=" as well as an empty argument after the flag.
    if (value.empty()) {
        error = name + " needs a value";
        return false;
    }
    return true;
}

// Matches the bare flag or the flag followed by "=", so "--party" and "--party=1" match but
// "--partyx" does not. The length test keeps the comparison within the argument.
bool is(const std::string& arg, const std::string& name)
{
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

// Seconds: a finite number of 0 or more.
bool takeSeconds(const std::vector<std::string>& args, size_t& i, const std::string& name, double& seconds,
                 std::string& error)
{
    std::string text;
    if (!takeValue(args, i, name, text, error))
        return false;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text, which refuses "5s" where parsing stops at
    // the "s". from_chars also accepts "inf" and "nan", hence the finite test. The caller's value
    // is written only after all tests pass, so a default survives a bad value.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
        error = name + " needs a number of seconds (0 or more), not \"" + text + "\"";
        return false;
    }
    seconds = value;
    return true;
}

} // namespace

bool ShellOptions::parse(const std::vector<std::string>& args, std::string& error)
{
    // Starts at 1 because args[0] is the program name.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Switches are compared whole, so "--headless=1" ends up as an unknown argument.
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--no-render") {
            noRender = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (is(arg, "--autoplay")) {
            if (!takeValue(args, i, "--autoplay", autoplayFile, error))
                return false;
        } else if (is(arg, "--idle-timeout")) {
            if (!takeSeconds(args, i, "--idle-timeout", idleTimeout, error))
                return false;
        } else if (is(arg, "--expect-timeout")) {
            if (!takeSeconds(args, i, "--expect-timeout", expectTimeout, error))
                return false;
        } else if (is(arg, "--battle")) {
            if (!takeValue(args, i, "--battle", battleArea, error))
                return false;
        } else if (is(arg, "--party")) {
            std::string text;
            if (!takeValue(args, i, "--party", text, error))
                return false;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), battleParty);
            // The range keeps -1 for "no party given": the command line cannot produce it.
            if (ec != std::errc() || end != text.data() + text.size() || battleParty < 0 || battleParty > 2) {
                error = "--party needs a party number 0, 1 or 2, not \"" + text + "\"";
                return false;
            }
        } else if (is(arg, "--seed")) {
            std::string text;
            if (!takeValue(args, i, "--seed", text, error))
                return false;
            // The target is unsigned, so from_chars refuses a minus sign, and a number too large
            // for the type comes back as an error.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (ec != std::errc() || end != text.data() + text.size()) {
                error = "--seed needs a whole number";
                return false;
            }
            // A separate flag is needed because 0 is a valid seed.
            seeded = true;
        } else if (arg == "--story") {
            // Both values must be separate arguments, so there is no "=" form. For "gdt --story
            // DIR SCENE" i is 1 and the size 4, so 3 >= 4 is false and it passes; without the
            // scene the size is 3 and it fails.
            if (i + 2 >= args.size() || args[i + 1].empty() || args[i + 2].empty()) {
                error = "--story needs a folder and a scene name";
                return false;
            }
            storyDir = args[++i];
            storyScene = args[++i];
        } else if (is(arg, "--frames")) {
            std::string text;
            if (!takeValue(args, i, "--frames", text, error))
                return false;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), maxFrames);
            // Zero is refused because maxFrames uses it for "no limit".
            if (ec != std::errc() || end != text.data() + text.size() || maxFrames <= 0) {
                error = "--frames needs a positive whole number, not \"" + text + "\"";
                return false;
            }
        } else {
            error = "unknown argument \"" + arg + "\" (see --help)";
            return false;
        }
    }
    return true;
}

std::string ShellOptions::helpText()
{
    struct Line {
        const char* flag;
        const char* help;
    };
    // An empty flag marks a row that continues the help of the row above.
    static const Line lines[] = {
        {"--headless", "no visible window: SDL's offscreen video and dummy audio drivers,"},
        {"", "fixed 1/60 s steps as fast as possible (deterministic)"},
        {"--no-render", "no window and no drawing (pure logic runs, fixed steps)"},
        {"--autoplay FILE", "play a script: wait, frames, tap, tap2, wheel, tap-text, tap-frame,"},
        {"", "expect-frame, drag, type, paste, key, expect-text, expect-no-text, wait-for-text,"},
        {"", "wait-idle, dump, screenshot, member-select, page, quit; a failure exits with status 1"},
        {"--idle-timeout SECONDS", "real time a script line waits for transfers in flight (60)"},
        {"--expect-timeout SECONDS", "game time expect-text, expect-frame, tap-text and tap-frame"},
        {"", "retry before they fail (2)"},
        {"--frames N", "stop after N frames"},
        {"--battle AREA", "after the login, fight the battle of quest area AREA with the main party"},
        {"--party N", "with --battle: fight with party N (0, 1 or 2) instead"},
        {"--seed N", "game chances, shuffles and effects from seed N, so that a run repeats"},
        {"--story DIR SCENE", "play one scene of the story archive in DIR; \"END\" when it ends"},
        {"--help", "this text"},
    };
    std::string text = "Program:\n";
    for (const Line& line : lines) {
        std::string flag = std::string("  ") + line.flag;
        // Pads the flag column to 30 characters: "  --expect-timeout SECONDS" has 26 and gets 4
        // spaces. resize would also cut a longer one, so a flag entry may have at most 28
        // characters besides the indent.
        flag.resize(30, ' ');
        text += flag + line.help + "\n";
    }
    return text;
}
