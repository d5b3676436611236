#pragma once

#include <functional>
#include <string>
#include <vector>

// Full-screen movies. On the desktop a movie plays in an installed command-line player when
// one is found; otherwise it ends at once. Either way the end is reported exactly once per
// movie, at a later frame step on the main thread, through `videoEndCallBack` — even when the
// file is missing or the player fails, so a caller waiting for the end is never left hanging.
class TKSVideoPlayerBridge {
public:
    using EndHandler = std::function<void()>;

    static void playVideo(const std::string& path);
    static void videoEndCallBack();
    // The story engine's player registers itself here.
    static void setEndHandler(EndHandler handler);

    // The player and its options; the movie's path is added as the last argument. Empty
    // (the default) searches PATH for a known player.
    static void setPlayerCommand(std::vector<std::string> command);
    // Off: movies end at once without starting any program (headless runs).
    static void setPlayersEnabled(bool enabled);
    // The command a movie would be played with, empty when it would end at once.
    static std::vector<std::string> resolvedPlayerCommand();
    // Movies whose end has not been reported yet.
    static int moviesPlaying();
};
