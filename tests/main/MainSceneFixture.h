#pragma once

#include "engine/Dictionary.h"
#include "engine/Node.h"
#include "main/GDTPageBase.h"
#include "tests/support/SampleContent.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MainLayer;
class MainMenu;

// The sample content the build generates (app/ and serve/).
inline std::filesystem::path mainSampleDir() { return testsupport::sampleContentDir(); }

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
class MainSceneTest : public testsupport::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a probe page for each number.
    void registerProbes(std::initializer_list<int> numbers);
    // A new main scene with the start target replaces whatever runs; waits for the menu bar.
    MainLayer* openMain(int startTarget, bool waitForMenu = true);
    ProbePage* page() const;
    MainMenu* menu() const;

    std::filesystem::path dir;
    std::unique_ptr<testsupport::ServerProcess> server;
    // What new accounts start with, when a test sets it before SetUp (the server's own kit otherwise).
    std::filesystem::path starterFile;
    // The server's --seed, when a test sets it before SetUp: the server's draws repeat.
    std::string serverSeed;
};
