#pragma once

#include "engine/Director.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/driver/Driver.h"

#include <gtest/gtest.h>

// A running 960 × 640 scene and a driver that plays it frame by frame, without drawing.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& director = engine::Director::shared();
        director.setFrameSize({960, 640});
        director.setDesignResolution(960, 640);
        scene = engine::Scene::create();
        director.runWithScene(scene);
        driver.advanceFrames(1);
    }
    void TearDown() override
    {
        engine::Director::shared().end();
        engine::TouchDispatcher::shared().removeAllDelegates();
        engine::AutoreleasePool::drain();
    }

    engine::Scene* scene = nullptr;
    engine::driver::Driver driver;
};
