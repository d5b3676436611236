/*
 * Gathers the start-up settings from built-in defaults, settings.json and the command line, each
 * overriding the one before, and passes the directories to FileUtils. The flags are parsed first
 * but only held in lists, because the writable directory among them decides where the file is;
 * they are applied after the file so that they win. Two tables drive the parsing and the help
 * text, and the one for counts also supplies the JSON keys and limits. applyDirectories and
 * fontPath read the resulting fields, so load has to run before them.
 */
#include "engine/Settings.h"

#include "engine/FileUtils.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <optional>

namespace engine {

namespace {

// The one name for which fontPath tries the installed font below.
constexpr const char* kGameFont = "fonts/MTLmr3m.ttf";
constexpr const char* kInstalledGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A flag with a text value. The member pointer lets one loop in load fill whichever field the row
// names.
struct Flag {
    const char* name;
    const char* argument;
    const char* help;
    std::string Settings::*field;
};

// A new row is parsed by load and listed by helpText without further code. Its settings.json key
// is separate and belongs in kKeys in applyJson.
const Flag kFlags[] = {
    {"--api-url", "URL", "game API address (default http://127.0.0.1:8080/gdt)", &Settings::apiUrl},
    {"--content-url", "URL", "content server base address, ending in \"/\"", &Settings::contentUrl},
    {"--support-mail", "ADDRESS", "support mail address", &Settings::supportMail},
    {"--writable", "DIR", "writable directory (config.dat, settings.json)", &Settings::writablePath},
    {"--library", "DIR", "library directory for downloaded content", &Settings::libraryPath},
    {"--resources", "DIR", "the application's own resources", &Settings::resourcesPath},
    {"--ca-bundle", "FILE", "CA certificates for HTTPS instead of the system's", &Settings::caBundlePath},
};

// Positive whole-number settings, each both a flag and a settings.json key.
struct Count {
    const char* flag;
    const char* argument;
    const char* help;
    const char* key;
    // Ends the error messages of both the flag and the JSON key, hence a plural noun.
    const char* unit;
    // Largest accepted value, inclusive. Rows that store an int use INT_MAX, so the narrowing in
    // their setter loses nothing.
    long long max;
    // A function instead of a member pointer, because the fields differ in type (int and long
    // long).
    void (*set)(Settings&, long long);
};

const Count kCounts[] = {
    {"--request-timeout", "SECONDS", "connect and transfer time-out of requests (default 30)", "requestTimeout",
     "seconds", INT_MAX, [](Settings& s, long long v) { s.requestTimeoutSeconds = int(v); }},
    {"--max-reply-bytes", "BYTES", "largest reply body held in memory (default 4194304)", "maxReplyBytes", "bytes",
     LLONG_MAX, [](Settings& s, long long v) { s.maxReplyBytes = v; }},
    {"--lua-deadline", "MS", "time an enemy script may take per load or call (default 50)", "luaDeadline",
     "milliseconds", INT_MAX, [](Settings& s, long long v) { s.luaDeadlineMs = int(v); }},
};

// A whole number in [1, max], nothing before or after it.
bool parseCount(const std::string& text, long long max, long long& out)
{
    long long value = 0;
    // from_chars takes no leading space or plus sign and reports overflow through ec. "30" passes;
    // "30s" stops before the end, and " 30", "+30" and an empty text do not parse. On failure out
    // keeps its value.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0 || value > max) return false;
    out = value;
    return true;
}

bool parseFontMapping(const std::string& text, std::map<std::string, std::string>& fonts)
{
    // Split at the first "=", so a path may contain more of them: "A=b=c" maps A to "b=c". "=b"
    // and "A=" are refused, and a repeated name takes the later path.
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
    fonts[text.substr(0, eq)] = text.substr(eq + 1);
    return true;
}

// The flag's value from "--name=value" or from the next argument.
std::optional<std::string> flagValue(std::vector<std::string>& args, size_t& i, const std::string& name)
{
    const std::string& arg = args[i];
    // The character after the name must be "=", so a longer flag that merely starts with this name
    // does not match. This form also allows a value that begins with "--".
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=')
        return arg.substr(name.size() + 1);
    // No value means a different flag; an empty one means this flag without its value, which the
    // callers report as an error.
    if (arg != name) return std::nullopt;
    // A missing value, or the next flag where the value should be, reads as empty.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return std::string();
    // Moves the index onto the consumed value. Callers pass a copy and take it over only on a
    // match.
    return args[++i];
}

} // namespace

Settings& Settings::shared()
{
    static Settings settings;
    return settings;
}

std::string Settings::defaultWritablePath()
{
    // A variable that is set but empty counts as unset. With only HOME=/home/u the result is
    // "/home/u/.local/share/glimmerdowntale/"; with neither variable it is relative to the working
    // directory.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/glimmerdowntale/";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/glimmerdowntale/";
    return "glimmerdowntale-data/";
}

bool Settings::load(std::vector<std::string>& args, std::string& error)
{
    // Values are held back here until the file has been read. On failure args is unchanged, though
    // writablePath and file keys read before the bad one may already be set.
    std::vector<std::pair<std::string Settings::*, std::string>> given;
    std::map<std::string, std::string> givenFonts;
    std::vector<std::pair<const Count*, long long>> givenCounts;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == 0) {
            rest.push_back(args[0]);
            continue;
        }
        bool known = false;
        for (const Flag& flag : kFlags) {
            size_t at = i;
            if (auto value = flagValue(args, at, flag.name)) {
                if (value->empty()) {
                    error = std::string(flag.name) + " needs " + flag.argument;
                    return false;
                }
                // Kept in command-line order, so when a flag is repeated the last one wins.
                given.emplace_back(flag.field, *value);
                i = at;
                known = true;
                break;
            }
        }
        if (known) continue;
        size_t at = i;
        if (auto value = flagValue(args, at, "--font")) {
            if (!parseFontMapping(*value, givenFonts)) {
                error = "--font needs NAME=PATH";
                return false;
            }
            i = at;
            continue;
        }
        for (const Count& count : kCounts) {
            if (auto value = flagValue(args, at, count.flag)) {
                long long number = 0;
                if (!parseCount(*value, count.max, number)) {
                    error = std::string(count.flag) + " needs a positive whole number of " + count.unit;
                    return false;
                }
                givenCounts.emplace_back(&count, number);
                i = at;
                known = true;
                break;
            }
        }
        if (known) continue;
        // Unknown arguments keep their order, and their values follow as separate arguments.
        rest.push_back(args[i]);
    }

    // Only this field is needed early, to find the file; the other flags would be overwritten by
    // it.
    for (const auto& [field, value] : given)
        if (field == &Settings::writablePath) writablePath = value;
    // From here the path is not empty, which back() in the next statement requires.
    if (writablePath.empty()) writablePath = defaultWritablePath();

    std::string file = writablePath + (writablePath.back() == '/' ? "" : "/") + "settings.json";
    // A missing file is no error: defaults and flags then stand alone. A file that exists but
    // cannot be read stops the start.
    if (FileUtils::fileExists(file)) {
        bool ok = false;
        std::string text = FileUtils::readFileAt(file, &ok);
        if (!ok) {
            error = "cannot read " + file;
            return false;
        }
        // applyJson also accepts a "writable" key, so the directory in use is saved around the
        // call.
        std::string writable = writablePath;
        if (!applyJson(text, error)) {
            error = file + ": " + error;
            return false;
        }
        writablePath = writable;  // the file lives there: it cannot move itself elsewhere
    }

    for (const auto& [field, value] : given) this->*field = value;
    // Merged name by name: a flag replaces the file's mapping for its own font and leaves the
    // others.
    for (const auto& [name, path] : givenFonts) fonts[name] = path;
    for (const auto& [count, number] : givenCounts) count->set(*this, number);
    args = std::move(rest);
    return true;
}

bool Settings::applyJson(const std::string& text, std::string& error)
{
    // Absent keys keep their current value and unknown ones are ignored. Reading stops at the
    // first bad key, with those before it already applied.
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError()) {
        error = std::string("invalid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject()) {
        error = "the settings must be one JSON object";
        return false;
    }
    static const std::pair<const char*, std::string Settings::*> kKeys[] = {
        {"apiUrl", &Settings::apiUrl},         {"contentUrl", &Settings::contentUrl},
        {"supportMail", &Settings::supportMail}, {"writable", &Settings::writablePath},
        {"library", &Settings::libraryPath},   {"resources", &Settings::resourcesPath},
        {"caBundle", &Settings::caBundlePath},
    };
    for (const auto& [key, field] : kKeys) {
        auto it = doc.FindMember(key);
        if (it == doc.MemberEnd()) continue;
        if (!it->value.IsString()) {
            error = std::string("\"") + key + "\" must be text";
            return false;
        }
        this->*field = it->value.GetString();
    }
    for (const Count& count : kCounts) {
        auto it = doc.FindMember(count.key);
        if (it == doc.MemberEnd()) continue;
        // The type test comes first because GetInt64 requires an integer value. 30 passes, while
        // 30.0 is a double to RapidJSON and is refused, as is the text "30".
        if (!it->value.IsInt64() || it->value.GetInt64() <= 0 || it->value.GetInt64() > count.max) {
            error = std::string("\"") + count.key + "\" must be a positive whole number of " + count.unit;
            return false;
        }
        count.set(*this, it->value.GetInt64());
    }
    if (auto it = doc.FindMember("fonts"); it != doc.MemberEnd()) {
        if (!it->value.IsObject()) {
            error = "\"fonts\" must map names to files";
            return false;
        }
        for (const auto& m : it->value.GetObject()) {
            if (!m.value.IsString()) {
                error = "\"fonts\" must map names to files";
                return false;
            }
            // Adds to the existing map, so names not listed in the JSON keep their mapping.
            fonts[m.name.GetString()] = m.value.GetString();
        }
    }
    return true;
}

std::string Settings::helpText()
{
    std::string text;
    auto line = [&](const std::string& left, const std::string& help) {
        std::string l = "  " + left;
        // Help starts in column 30. "--request-timeout SECONDS" with its indent takes 27
        // characters and gets three spaces; a left part of 30 or more gets just one.
        if (l.size() < 30) l.resize(30, ' ');
        else l += ' ';
        text += l + help + "\n";
    };
    for (const Flag& flag : kFlags) line(std::string(flag.name) + " " + flag.argument, flag.help);
    line("--font NAME=PATH", std::string("font file for a font name (default ") + kGameFont + " -> " + kInstalledGothic + ")");
    for (const Count& count : kCounts) line(std::string(count.flag) + " " + count.argument, count.help);
    // This key list is written by hand, so a key added to the tables must be added here too.
    text += "  Flags override settings.json in the writable directory. Its keys: apiUrl, contentUrl,\n"
            "  supportMail, library, resources, caBundle, requestTimeout (seconds), maxReplyBytes,\n"
            "  luaDeadline (milliseconds), fonts {NAME: PATH}\n";
    return text;
}

std::string Settings::fontPath(const std::string& name) const
{
    // An explicit mapping is returned without checking that the file exists.
    if (auto it = fonts.find(name); it != fonts.end()) return it->second;
    std::string shipped = FileUtils::shared().fullPathForFilename(name);
    if (!shipped.empty()) return shipped;
    if (name == kGameFont && FileUtils::fileExists(kInstalledGothic)) return kInstalledGothic;
    return name;
}

bool Settings::applyDirectories(std::string& error) const
{
    auto& files = FileUtils::shared();
    // The default is worked out again in case load has not filled the field.
    std::string writable = writablePath.empty() ? defaultWritablePath() : writablePath;
    if (!files.setWritablePath(writable)) {
        error = "cannot create the writable directory " + writable;
        return false;
    }
    // Needs the writable path set above, since the default library lies under the path FileUtils
    // reports.
    std::string library = libraryPath.empty() ? files.writablePath() + "library/" : libraryPath;
    if (!files.setLibraryPath(library)) {
        error = "cannot create the library directory " + library;
        return false;
    }
    // Nothing is reported for the resource root, unlike the two directories above.
    files.setResourceRoot(resourcesPath.empty() ? "resources/" : resourcesPath);
    return true;
}

} // namespace engine
