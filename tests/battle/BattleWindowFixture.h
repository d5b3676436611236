#pragma once

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "state/GlobalConfig.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// A running 960 × 640 scene, a driver that plays it frame by frame, and a fresh player state
// whose configuration file lives in the test's own temporary folder.
class BattleWindowTest : public testsupport::SceneTest {
protected:
    void SetUp() override
    {
        static const bool writable = [] {
            const char* tmp = std::getenv("TMPDIR");
            std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "battle-writable";
            std::filesystem::create_directories(dir);
            return engine::FileUtils::shared().setWritablePath(dir.string() + "/");
        }();
        ASSERT_TRUE(writable);
        config = GlobalConfig::sharedObject();
        config->clearFlg->clear();
        config->tutorialFlg->clear();
        config->avators->clear();
        config->events.clear();
        config->ring = 0;
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        if (config) config->presenters = {};
        SceneTest::TearDown();
    }

    GlobalConfig* config = nullptr;
};
