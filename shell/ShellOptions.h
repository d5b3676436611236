#pragma once

#include <string>
#include <vector>

// The desktop program's own flags (the installation settings take theirs first).
struct ShellOptions {
    bool headless = false;     // offscreen video, dummy audio, fixed steps as fast as possible
    bool noRender = false;     // no window and no drawing at all
    std::string autoplayFile;  // a play script to run
    long maxFrames = 0;        // stop after this many frames; 0: no limit
    double idleTimeout = 60;   // real seconds a script line waits for transfers to end
    double expectTimeout = 2;  // game seconds an expectation or a tap by text/frame retries
    bool help = false;
    std::string storyDir;      // play one story scene from this archive folder instead of the game
    std::string storyScene;
    std::string battleArea;    // go straight to this quest area's battle after the login
    int battleParty = -1;      // with this party (0-2); -1: the main party
    bool seeded = false;       // chances, shuffles and effects from `seed`
    unsigned long seed = 0;

    // Reads the flags from `args` (the program name first). False with `error` on an unknown
    // flag or a bad value.
    bool parse(const std::vector<std::string>& args, std::string& error);

    static std::string helpText();
};
