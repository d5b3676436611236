#pragma once

#include "engine/Dictionary.h"
#include "engine/Node.h"
#include "engine/driver/Driver.h"
#include "main/GDTPageBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class MainLayer;
class MainMenu;

// The reference server as a child process on a free loopback port with its test controls on,
// serving the sample content. Stopped with the object.
class ServerChild {
public:
    explicit ServerChild(const std::filesystem::path& dataDir);
    ~ServerChild();
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    bool running() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    std::string url(const std::string& path) const;
    // The server's fault control: the next `count` requests under `path` get `mode`.
    bool fault(const std::string& mode, int count, const std::string& path) const;

private:
    pid_t child_ = -1;
    int port_ = 0;
    std::string error_;
};

std::filesystem::path mainSampleDir();

// A page that records what the main layer tells it.
class ProbePage : public GDTPageBase {
public:
    static ProbePage* create(int number, engine::Dictionary* params);
    int number = 0;
    engine::RefPtr<engine::Dictionary> params;
    int completions = 0;
    bool allowExit = true;
    std::vector<int> exitRequests;
    std::function<void(ProbePage*)> onEnterHook;

    void pageChangeComplete() override { ++completions; }
    bool beforeExit(int next) override
    {
        exitRequests.push_back(next);
        return allowExit;
    }
    void onEnter() override;
    std::string kindName() const override { return "ProbePage"; }
};

// A 960 × 640 game with the sample content as resources and downloads from a fresh server;
// probe pages stand for the pages the test registers. The driver plays it frame by frame.
class MainSceneTest : public ::testing::Test {
public:
    // The first node of the kind under `root` (depth first), or none.
    static engine::Node* findKind(engine::Node* root, const std::string& kind);

protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a probe page for each number.
    void registerProbes(std::initializer_list<int> numbers);
    // A new main scene with the start target replaces whatever runs; waits for the menu bar.
    MainLayer* openMain(int startTarget, bool waitForMenu = true);
    // Frames until `done`, with real time passing for the worker threads; false after `seconds`.
    bool playUntil(const std::function<bool()>& done, double seconds = 20);
    ProbePage* page() const;
    MainMenu* menu() const;

    std::filesystem::path dir;
    std::unique_ptr<ServerChild> server;
    engine::driver::Driver driver;
};
