#pragma once

#include "engine/spine/SkeletonData.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::spine {

// A bone's local pose and, after updateWorldTransform, its skeleton-space transform:
// skeleton = [a b; c d] · local + (worldX, worldY).
struct Bone {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct Slot {
    Color4F color{1, 1, 1, 1};
    std::string attachmentName; // empty = none
    const AttachmentData* attachment = nullptr;
};

// One posed instance of shared skeleton data.
class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // Slot indices, back to front.
    std::vector<int>& drawOrder() { return drawOrder_; }
    const std::vector<int>& drawOrder() const { return drawOrder_; }

    // False (skin unchanged) when the data has no such skin.
    bool setSkin(const std::string& name);
    const Skin* skin() const { return skin_; }
    // From the current skin, then the default skin; none when neither has it.
    const AttachmentData* findAttachment(int slot, const std::string& name) const;
    void setAttachment(int slot, const std::string& name);

    void setToSetupPose();
    void updateWorldTransform();

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
    const Skin* skin_ = nullptr;
};

// The turn in degrees (-180..180) that takes angle `from` to angle `to` the short way.
float shortestTurn(float from, float to);

// Poses the skeleton as `animation` stands at `time`, blended by `alpha` from the current pose
// (1 = the animation's values). Attachment and draw-order keys switch only when
// `switchDiscrete` is set. Properties the animation does not key, and keys not yet reached,
// leave the current pose alone.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha, bool switchDiscrete);

} // namespace engine::spine
