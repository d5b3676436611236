/*
 * Starts a 960 × 640 scene for each test and plays it frame by frame on the test's own thread. The
 * director and the touch dispatcher are shared by the whole process, so what SetUp starts,
 * TearDown has to undo before the next case.
 */
#include "tests/support/SceneFixture.h"

#include "engine/Director.h"
#include "engine/Ref.h"
#include "engine/TouchDispatcher.h"

#include <chrono>
#include <thread>

namespace testsupport {

void SceneTest::SetUp()
{
    auto& director = engine::Director::shared();
    director.setFrameSize({960, 640});
    director.setDesignResolution(960, 640);
    scene = engine::Scene::create();
    director.runWithScene(scene);
    driver.advanceFrames(1);
}

void SceneTest::TearDown()
{
    engine::Director::shared().end();
    engine::TouchDispatcher::shared().removeAllDelegates();
    engine::AutoreleasePool::drain();
    // The pointer owns nothing, so it is cleared once the scene may be gone.
    scene = nullptr;
}

// A frame is played before `done` is first asked, even if it already holds.
bool SceneTest::playUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        driver.advanceFrames(1);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The root itself can be the match.
engine::Node* SceneTest::findKind(engine::Node* root, const std::string& kind)
{
    if (!root) return nullptr;
    if (root->kindName() == kind) return root;
    for (engine::Node* child : root->children())
        if (engine::Node* found = findKind(child, kind)) return found;
    return nullptr;
}

} // namespace testsupport
