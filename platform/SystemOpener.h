#pragma once

#include <functional>
#include <string>
#include <vector>

// Hands web and mail addresses to the desktop's opener program (xdg-open by default) as one
// argument of an argument vector, never through a shell.
class SystemOpener {
public:
    // Receives the full argument vector; returns whether the program started. A replaced
    // launcher reports no exit status.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    // Opens an http, https or mailto address. Other schemes (files, custom handlers) are
    // refused because addresses can come from downloaded content. Bytes that may not appear in
    // a URL are percent-encoded first. False when refused or the opener could not start.
    static bool openURL(const std::string& address);
    // The same; when the opener started but then ends with a failure status (no program for
    // the address), `onFailed` runs on the main thread.
    static bool openURL(const std::string& address, std::function<void()> onFailed);

    // The opener program (a setting; "xdg-open" unless changed).
    static void setCommand(const std::string& command);
    static const std::string& command();
    // Replaces how the program is started (tests record the argv; headless runs open nothing).
    // An empty launcher restores the real one.
    static void setLauncher(Launcher launcher);
};
