#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {

// Installation settings: the file "settings.json" in the writable directory, overridden by
// command-line flags. Read once at start-up; everything else comes from the servers.
struct Settings {
    std::string apiUrl = "http://127.0.0.1:8080/gdt";
    std::string contentUrl = "http://127.0.0.1:8080/content/";
    std::string supportMail;
    std::string writablePath;   // empty: the per-user default
    std::string libraryPath;    // empty: "library/" in the writable directory
    std::string resourcesPath;  // empty: "resources/" beside the working directory
    std::string caBundlePath;   // empty: the system's trust store
    int requestTimeoutSeconds = 30;
    // Largest reply body a transfer buffers in memory (game replies, info.dat, version.dat,
    // pages); a longer declared or received body is a network error.
    long long maxReplyBytes = 4 * 1024 * 1024;
    // Wall-clock time an enemy script may take per load or call.
    int luaDeadlineMs = 50;
    // Font names as the program uses them → installed font files.
    std::map<std::string, std::string> fonts;

    static Settings& shared();

    // Takes the flags it knows out of `args` (the program name stays first) and leaves the
    // rest for the shell; reads settings.json from the writable directory the flags or the
    // default name, then lets the flags win. False with `error` on a bad flag or file.
    bool load(std::vector<std::string>& args, std::string& error);
    // Merges the keys of a settings.json text into these settings.
    bool applyJson(const std::string& text, std::string& error);

    // Flags and their meaning, for --help.
    static std::string helpText();

    // The per-user default writable directory.
    static std::string defaultWritablePath();

    // The file for a font name: an explicit mapping, else the application's own file through
    // the search paths, else the installed fallback for the names the game uses, else the
    // name unchanged.
    std::string fontPath(const std::string& name) const;

    // Pushes the directories into FileUtils (creating the writable and library ones).
    bool applyDirectories(std::string& error) const;
};

} // namespace engine
