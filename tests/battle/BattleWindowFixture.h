#pragma once

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/driver/Driver.h"
#include "state/GlobalConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// A running 960 × 640 scene, a driver that plays it frame by frame, and a fresh player state
// whose configuration file lives in the test's own temporary folder.
class BattleWindowTest : public ::testing::Test {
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

        auto& director = engine::Director::shared();
        director.setFrameSize({960, 640});
        director.setDesignResolution(960, 640);
        scene = engine::Scene::create();
        director.runWithScene(scene);
        driver.advanceFrames(1);
    }
    void TearDown() override
    {
        config->presenters = {};
        engine::Director::shared().end();
        engine::TouchDispatcher::shared().removeAllDelegates();
        engine::AutoreleasePool::drain();
    }

    GlobalConfig* config = nullptr;
    engine::Scene* scene = nullptr;
    engine::driver::Driver driver;
};
