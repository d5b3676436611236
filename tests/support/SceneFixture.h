#pragma once

#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/driver/Driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

// A running 960 × 640 scene and a driver that plays it frame by frame, without drawing.
// Fixtures that prepare files, state or a server first call SceneTest::SetUp() last.
class SceneTest : public ::testing::Test {
public:
    // The first node of the kind under `root` (depth first), or none.
    static engine::Node* findKind(engine::Node* root, const std::string& kind);

protected:
    void SetUp() override;
    void TearDown() override;

    // Frames until `done`, with real time passing for worker threads; false after `seconds`.
    bool playUntil(const std::function<bool()>& done, double seconds = 20);

    engine::Scene* scene = nullptr;
    engine::driver::Driver driver;
};

} // namespace testsupport
