#pragma once

#include "engine/Node.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/SkeletonCache.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Renderer;
class SpriteFrame;
class Texture;

// A skeleton on the scene graph: its animation state advances with the node's update, and it
// draws its slots' attachments in draw order. The node's origin is the skeleton's origin;
// mirroring is a negative x scale. Opacity is the node's displayed opacity times each slot's
// colour alpha.
class SkeletonNode : public Node {
public:
    using EventListener = spine::AnimationState::EventListener;

    // Files through the search paths or full paths. None when either cannot be loaded, so
    // callers can fall back.
    static SkeletonNode* create(const std::string& dataFile, const std::string& atlasFile, float scale = 1);
    static SkeletonNode* createWithAssets(std::shared_ptr<const spine::SkeletonAssets> assets);
    explicit SkeletonNode(std::shared_ptr<const spine::SkeletonAssets> assets);

    spine::Skeleton& skeleton() { return skeleton_; }
    spine::AnimationState& state() { return state_; }
    const spine::SkeletonAssets& assets() const { return *assets_; }

    // Animation control. Listeners may remove this node: it stays alive until the call returns.
    spine::TrackEntryPtr setAnimation(int track, const std::string& name, bool loop);
    spine::TrackEntryPtr addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    void clearTrack(int track);
    void clearTracks();
    spine::TrackEntryPtr current(int track) const { return state_.current(track); }
    void setMix(float seconds) { state_.setDefaultMix(seconds); }
    // One handler for the events of every animation; setting it replaces the previous one.
    void setEventListener(EventListener listener) { state_.setEventListener(std::move(listener)); }
    // Scales the time of every track.
    void setTimeScale(float scale) { timeScale_ = scale; }
    float timeScale() const { return timeScale_; }

    // False (skin unchanged) when there is no such skin.
    bool setSkin(const std::string& name);
    // Every region attachment of that name shows the whole texture instead of its atlas
    // region, on this node only. None restores the atlas region.
    void setAttachmentTexture(const std::string& attachmentName, Texture* texture);
    // The slot's region attachment shows the frame's picture, on this node only. None restores it.
    bool setSlotImage(const std::string& slotName, SpriteFrame* frame);

    void onEnter() override;
    void onExit() override;
    // Steps the animation state and poses the skeleton.
    void update(float dt) override;
    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "SkeletonNode"; }
    std::string displayedImageName() const override { return assets_->dataPath; }
    // The bounds of the region attachments shown in the current pose.
    Rect contentBounds() const override;

    // Node-space corners (bottom-left, bottom-right, top-left, top-right) of the slot's region
    // attachment in the current pose; empty when the slot shows no region.
    std::vector<Vec2> regionCorners(const std::string& slotName) const;

private:
    struct Picture {
        const Texture* texture = nullptr;
        Rect rect;            // texture pixels, y down
        bool rotated = false; // turned 90°: counter-clockwise in atlases, clockwise in sprite frames
        bool clockwise = false;
        bool wholeTexture = false;
        const spine::AtlasRegion* region = nullptr; // trimming information when from the atlas
        bool premultiplied = false;
    };
    bool pictureFor(int slot, const spine::AttachmentData& attachment, Picture& picture) const;
    std::vector<Vec2> corners(const spine::Bone& bone, const spine::AttachmentData& attachment, const Picture& picture) const;

    std::shared_ptr<const spine::SkeletonAssets> assets_;
    spine::Skeleton skeleton_;
    spine::AnimationState state_;
    float timeScale_ = 1;
    std::map<std::string, RefPtr<Texture>> attachmentTextures_;
    std::map<int, RefPtr<SpriteFrame>> slotImages_;
};

} // namespace engine
