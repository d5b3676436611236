#pragma once

#include "shell/InputBridge.h"
#include "shell/ShellOptions.h"

#include <memory>
#include <string>
#include <vector>

class AppDelegate;

namespace engine {
class GraphicsContext;
class Renderer;
}

// The desktop program: window, frame loop, input and lifecycle events around the game.
class Shell {
public:
    Shell();
    ~Shell();
    // Returns the process exit status: 0, 1 for a failed script or start, 2 for bad usage.
    int run(std::vector<std::string> args);

private:
    bool start(std::string& error);
    void shutdown();
    // Events, drawing and pacing of one frame; false once the program should end.
    bool finishFrame();
    void handleEvents();
    void enterBackground();
    void enterForeground();
    bool writeScreenshot(const std::string& path, std::string& error);
    int runLoop();
    int runScript(const std::string& source);

    ShellOptions options_;
    std::unique_ptr<engine::GraphicsContext> context_;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<AppDelegate> app_;
    InputBridge input_;
    bool quit_ = false;
    bool inBackground_ = false;
    long frames_ = 0;
    unsigned long long nextFrameAt_ = 0;
};
