/*
 * Plays movies in the game window or through an external program and reports their ends to one
 * registered handler. Each request raises a counter; every outcome, including a movie that cannot
 * start, leads to the end callback, which lowers the counter and calls the handler. That callback
 * is reached through the main-thread queue or a poll, so it does not run inside the play request.
 */
#include "platform/TKSVideoPlayerBridge.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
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
    // Holds a reference to the window's movie until its end handler clears it or another movie
    // takes its place.
    engine::RefPtr<engine::MovieNode> movie;
};

PlayerState& state()
{
    static PlayerState instance;
    return instance;
}

void finishLater()
{
    main_thread::post([] { TKSVideoPlayerBridge::videoEndCallBack(); });
}

} // namespace

std::vector<std::string> TKSVideoPlayerBridge::resolvedPlayerCommand()
{
    // An empty result means either "switched off" or "play in the window", so playVideo tests the
    // enabled flag separately.
    if (!state().enabled)
        return {};
    return state().command;
}

engine::MovieNode* TKSVideoPlayerBridge::currentMovie()
{
    return state().movie.get();
}

void TKSVideoPlayerBridge::stopMovie()
{
    if (engine::MovieNode* movie = state().movie.get())
        movie->stop();
}

// Inside the game window, over the running scene, as the phone's player covers the game.
bool TKSVideoPlayerBridge::playInWindow(const std::string& path)
{
    engine::Scene* scene = engine::Director::shared().runningScene();
    engine::MovieNode* movie = scene ? engine::MovieNode::create(path, engine::Director::shared().visibleSize()) : nullptr;
    if (!movie)
        return false;
    if (state().movie)
        state().movie->stop();
    state().movie = movie;
    engine::MovieNode* self = movie;
    movie->setEndHandler([self](engine::MovieNode::End) {
        // An earlier movie may end after a newer one has taken its place; the comparison keeps it
        // from removing the newer one. The raw pointer is only compared, never followed.
        if (state().movie.get() == self) {
            state().movie->removeFromParent();
            state().movie = nullptr;
        }
        finishLater();
    });
    scene->addChild(movie, kMovieZ);
    return true;
}

void TKSVideoPlayerBridge::playVideo(const std::string& path)
{
    ++state().playing;
    std::vector<std::string> argv = resolvedPlayerCommand();
    if (!state().enabled || path.empty() || !engine::FileUtils::fileExists(path)) {
        finishLater();
        return;
    }
    if (argv.empty()) {
        // On success the movie's own end handler reports the end; queuing one here as well would
        // report it twice.
        if (!playInWindow(path))
            finishLater();
        return;
    }
    // A relative name starting with "-" would read as an option.
    argv.push_back(path.front() == '/' ? path : "./" + path);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Runs on the reaper thread, so it only sets the flag; the poll below delivers the end on the
    // main thread.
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
    // Keeps the count from going negative when the callback is called with no movie outstanding.
    if (state().playing > 0)
        --state().playing;
    if (state().onEnd) {
        // Calls a copy, because the handler may register another one and so replace the function
        // being run.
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
