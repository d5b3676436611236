#pragma once

#include "engine/video/MovieNode.h"

#include <functional>
#include <string>
#include <vector>

// Full-screen movies. On the desktop a movie plays inside the game window, over the running
// scene (engine::MovieNode), until it ends or a tap skips it; a player program given with
// `setPlayerCommand` is used instead when set. Either way the end is reported exactly once per
// movie, at a later frame step on the main thread, through `videoEndCallBack` — even when the
// file is missing, broken or the player fails, so a caller waiting for the end is never left
// hanging.
class TKSVideoPlayerBridge {
public:
    using EndHandler = std::function<void()>;

    static void playVideo(const std::string& path);
    static void videoEndCallBack();
    // The story engine's player registers itself here.
    static void setEndHandler(EndHandler handler);

    // A player program and its options; the movie's path is added as the last argument.
    // Empty (the default) plays movies inside the game window.
    static void setPlayerCommand(std::vector<std::string> command);
    // Off: movies end at once without playing.
    static void setPlayersEnabled(bool enabled);
    // The program a movie would be played with, empty for the game window (or when off).
    static std::vector<std::string> resolvedPlayerCommand();
    // The movie playing in the window, if any, and its skip.
    static engine::MovieNode* currentMovie();
    static void stopMovie();
    static constexpr int kMovieZ = 1 << 28;
    // Movies whose end has not been reported yet.
    static int moviesPlaying();

private:
    static bool playInWindow(const std::string& path);
};
