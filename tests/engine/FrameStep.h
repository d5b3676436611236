#pragma once

#include "engine/ActionManager.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A running stage and a frame step with injected time, the way the director drives a frame.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage = engine::Node::create();
        stage->dispatchEnter();
        stage->dispatchEnterTransitionDidFinish();
    }

    void TearDown() override
    {
        stage->dispatchExit();
        stage->removeAllChildren();
        stage->dispatchCleanup();
        stage = nullptr;
        engine::Scheduler::shared().unscheduleAll();
        engine::ActionManager::shared().removeAllActions();
        engine::AutoreleasePool::drain();
    }

    void step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            engine::Scheduler::shared().update(dt);
            engine::AutoreleasePool::drain();
        }
    }

    // A node added to the running stage.
    engine::Node* addNode(int z = 0)
    {
        engine::Node* node = engine::Node::create();
        stage->addChild(node, z);
        return node;
    }

    engine::RefPtr<engine::Node> stage;
    std::vector<std::string> log;
};
