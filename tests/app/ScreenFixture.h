#pragma once

#include "GameCommand.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
}

// The player's folder: the player's state is one object for the process, which stays with the
// folder it was first read from.
std::filesystem::path testClientDir();

// A 960 × 640 game with the sample content as its resources and a fresh reference server
// behind its API and content addresses; the player starts with no account and nothing
// accepted. A test plays it through the driver.
// The screens under test run their own first scene, so the shared fixture's empty scene is not
// started.
class ScreenTest : public testsupport::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits for a dialog's growing or shrinking to end.
    void settle() { driver.advanceTime(0.3); }
    // The running scene holds a node of this kind (at any depth).
    static bool sceneShows(const std::string& kind);
    // Taps a button of the open dialog by its tag (0 first, 1 second), for captions that also
    // occur inside the message.
    bool tapDialogButton(int tag);
    bool textVisible(const std::string& text) const { return driver.isTextVisible(text); }

    std::filesystem::path dir;
    std::unique_ptr<testsupport::ServerProcess> server;
    // What the system opener was asked to open (mail addresses).
    std::vector<std::vector<std::string>> opened;
};

// The same game, started on its title screen as a launch shows it.
class TitleScreenTest : public ScreenTest {
protected:
    void SetUp() override;
};
