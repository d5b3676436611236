// Skeleton JSON: read, then posed through every animation, so values that load also animate.
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonJson.h"
#include "tests/fuzz/support/FuzzSupport.h"

// Input that fails to load ends the run early; otherwise one skeleton and one animation state
// share the loaded data, and the animations take turns on track 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto skeletonData = engine::spine::loadSkeletonJson(fuzz::text(data, size), &error);
    if (!skeletonData) return 0;
    engine::spine::Skeleton skeleton(skeletonData);
    engine::spine::AnimationState state(skeletonData);
    for (const auto& animation : skeletonData->animations) {
        state.setAnimation(0, animation.name, true);
        for (int step = 0; step < 3; ++step) {
            state.update(0.25f);
            // The pose must be applied first, since the world transforms are computed from it.
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
    }
    return 0;
}
