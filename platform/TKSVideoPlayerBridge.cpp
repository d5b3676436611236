#include "platform/TKSVideoPlayerBridge.h"

#include "engine/FileUtils.h"
#include "platform/MainThread.h"
#include "platform/Process.h"

#include <atomic>
#include <memory>

namespace {

struct PlayerState {
    TKSVideoPlayerBridge::EndHandler onEnd;
    std::vector<std::string> command;
    bool enabled = true;
    int playing = 0;
};

PlayerState& state()
{
    static PlayerState instance;
    return instance;
}

// Known players with options for full screen and quitting at the end of the file.
const std::vector<std::vector<std::string>>& knownPlayers()
{
    static const std::vector<std::vector<std::string>> players{
        {"mpv", "--fs", "--really-quiet", "--no-terminal"},
        {"ffplay", "-autoexit", "-fs", "-loglevel", "quiet", "-nostdin"},
        {"cvlc", "--play-and-exit", "--fullscreen"},
        {"mplayer", "-fs", "-really-quiet"},
    };
    return players;
}

void finishLater()
{
    main_thread::post([] { TKSVideoPlayerBridge::videoEndCallBack(); });
}

} // namespace

std::vector<std::string> TKSVideoPlayerBridge::resolvedPlayerCommand()
{
    if (!state().enabled)
        return {};
    if (!state().command.empty())
        return state().command;
    for (const auto& player : knownPlayers())
        if (!process::findInPath(player.front()).empty())
            return player;
    return {};
}

void TKSVideoPlayerBridge::playVideo(const std::string& path)
{
    ++state().playing;
    std::vector<std::string> argv = resolvedPlayerCommand();
    if (argv.empty() || path.empty() || !engine::FileUtils::fileExists(path)) {
        finishLater();
        return;
    }
    // A relative name starting with "-" would read as an option.
    argv.push_back(path.front() == '/' ? path : "./" + path);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool started = process::spawnDetached(argv, [ended](int) { ended->store(true, std::memory_order_release); });
    if (!started) {
        finishLater();
        return;
    }
    main_thread::pollUntil([ended] {
        if (!ended->load(std::memory_order_acquire))
            return false;
        TKSVideoPlayerBridge::videoEndCallBack();
        return true;
    });
}

void TKSVideoPlayerBridge::videoEndCallBack()
{
    if (state().playing > 0)
        --state().playing;
    if (state().onEnd) {
        EndHandler handler = state().onEnd;
        handler();
    }
}

void TKSVideoPlayerBridge::setEndHandler(EndHandler handler)
{
    state().onEnd = std::move(handler);
}

void TKSVideoPlayerBridge::setPlayerCommand(std::vector<std::string> command)
{
    state().command = std::move(command);
}

void TKSVideoPlayerBridge::setPlayersEnabled(bool enabled)
{
    state().enabled = enabled;
}

int TKSVideoPlayerBridge::moviesPlaying()
{
    return state().playing;
}
