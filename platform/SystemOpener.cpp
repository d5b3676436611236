/*
 * Checks an address's scheme, escapes its unsafe bytes and starts the opener program with it. A
 * replaced launcher takes over the start completely. Otherwise, when a failure callback is given,
 * the exit status travels from the reaper thread through a shared atomic to a main-thread poll.
 */
#include "platform/SystemOpener.h"

#include "platform/MainThread.h"
#include "platform/Process.h"
#include "platform/UrlText.h"

#include <atomic>
#include <memory>

#include <sys/wait.h>

namespace {

// Lies outside the values stored at exit, which are 0 to 255.
constexpr int kRunning = -1;

std::string& openerCommand()
{
    static std::string command = "xdg-open";
    return command;
}

SystemOpener::Launcher& launcher()
{
    static SystemOpener::Launcher current;
    return current;
}

} // namespace

bool SystemOpener::openURL(const std::string& address)
{
    return openURL(address, nullptr);
}

bool SystemOpener::openURL(const std::string& address, std::function<void()> onFailed)
{
    std::string kind = url_text::scheme(address);
    if (kind != "http" && kind != "https" && kind != "mailto")
        return false;
    std::vector<std::string> argv{openerCommand(), url_text::encodeUnsafeBytes(address)};
    // The replacement's answer is final: no status is watched and onFailed is not called.
    if (launcher())
        return launcher()(argv);
    if (!onFailed)
        return process::spawnDetached(argv);
    // The reaper thread only records the status; the main thread acts on it.
    auto status = std::make_shared<std::atomic<int>>(kRunning);
    // A child ended by a signal has no exit code; 128 stands in so that it counts as a failure.
    if (!process::spawnDetached(argv, [status](int s) { *status = WIFEXITED(s) ? WEXITSTATUS(s) : 128; }))
        return false;
    main_thread::pollUntil([status, onFailed = std::move(onFailed)] {
        const int s = status->load();
        if (s == kRunning)
            return false;
        // Returning true afterwards ends the poll, so the callback runs at most once per address.
        if (s != 0)
            onFailed();
        return true;
    });
    return true;
}

void SystemOpener::setCommand(const std::string& command)
{
    openerCommand() = command.empty() ? "xdg-open" : command;
}

const std::string& SystemOpener::command()
{
    return openerCommand();
}

void SystemOpener::setLauncher(Launcher replacement)
{
    launcher() = std::move(replacement);
}
