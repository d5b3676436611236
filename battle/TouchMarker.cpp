/*
 * Shows a ring at the point of a touch that grows and fades for 0.3 seconds. The node listens for
 * touches from onEnter() to onExit(); touchBegan() counts a ring in alive_, and the ring's last
 * action calls clearNode() to give its place back.
 */
#include "battle/TouchMarker.h"

#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "records/RecordImages.h"

using namespace engine;

namespace {
constexpr const char* kPicture = "GDT_touchmarker.png";
}

TouchMarker* TouchMarker::create()
{
    // The title and the main scene may run before anyone loaded the common atlas.
    SpriteFrameCache& frames = SpriteFrameCache::shared();
    if (!frames.hasSpriteFrame(kPicture)) frames.addSpriteFramesWithFile("GDT_images.plist");
    auto* marker = makeAutoreleased<TouchMarker>();
    marker->setTag(kTag);
    return marker;
}

void TouchMarker::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, TouchDispatcher::kMinPriority, false);
}

void TouchMarker::onExit()
{
    TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    Node::onExit();
}

bool TouchMarker::touchBegan(Touch* touch)
{
    // With five rings still fading, a further touch gets none.
    if (alive_ >= kMaxMarkers) return false;
    ++alive_;
    Sprite* ring = records::frameSprite(kPicture);
    // The ring is a child of this node, so its position has to be in this node's space.
    ring->setPosition(convertToNodeSpace(touch->location()));
    ring->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(0.3f, 1.3f), FadeOut::create(0.3f)}),
        CallFuncN::create([this](Node* node) { clearNode(node); }),
    }));
    addChild(ring);
    return false;
}

void TouchMarker::clearNode(Node* marker)
{
    // Must run once for each ring counted in touchBegan(), or the limit drifts.
    --alive_;
    marker->removeFromParent();
}
