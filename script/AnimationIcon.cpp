/*
 * Builds an icon whose child sprites are its frames, and steps through them on a timer. setupIcon
 * tags the children 0, 1, 2 and so on; setEnabled starts from tag 0 and schedules mainLoop, which
 * uses the same tags to swap the visible frame and can also turn the whole icon.
 */
#include "script/AnimationIcon.h"

#include "engine/Sprite.h"
#include "script/ScriptParams.h"
#include "script/StoryFiles.h"

#include <algorithm>

AnimationIcon* AnimationIcon::setupIcon(const rapidjson::Value& definition)
{
    const rapidjson::Value* images = script_params::array(definition, "images");
    if (!images || images->Empty()) return nullptr;
    auto* icon = engine::makeAutoreleased<AnimationIcon>();
    icon->name_ = script_params::text(definition, "id");
    // An interval below one frame would divide the rotation step by (nearly) zero.
    icon->interval_ = std::max(kMinInterval, static_cast<float>(script_params::number(definition, "interval", 0) / 60.0));
    icon->rotation_ = script_params::integer(definition, "rotation", 0);
    int tag = 0;
    for (const rapidjson::Value& image : images->GetArray()) {
        engine::Sprite* frame = image.IsString() ? storyPicture(image.GetString()) : nullptr;
        // A picture that cannot be had still takes a place as an empty sprite, which keeps the
        // tags without gaps and the timing of the cycle unchanged.
        if (!frame) frame = engine::Sprite::create();
        icon->addChild(frame, 0, tag++);
        // Overwritten on each pass, so the icon size is that of the last frame.
        icon->size_ = frame->contentSize();
    }
    return icon;
}

void AnimationIcon::setEnabled(bool enabled)
{
    // Enabling a running icon again must not restart its cycle.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        elapsed_ = 0;
        index_ = 0;
        for (engine::Node* child : children()) child->setVisible(child->tag() == 0);
        schedule("mainLoop", [this](float dt) { mainLoop(dt); });
    } else {
        unschedule("mainLoop");
    }
}

void AnimationIcon::onExit()
{
    unschedule("mainLoop");
    // Without this reset, setEnabled(true) after the icon re-enters the stage would return early
    // and schedule nothing.
    enabled_ = false;
    engine::Node::onExit();
}

void AnimationIcon::mainLoop(float dt)
{
    elapsed_ += dt;
    if (elapsed_ < interval_) return;
    int count = static_cast<int>(children().size());
    int next = index_ + 1 >= count ? 0 : index_ + 1;
    // With a single frame next equals index_, and the swap below would hide the only picture.
    if (next != index_) {
        if (engine::Node* shown = childByTag(next)) shown->setVisible(true);
        if (engine::Node* hidden = childByTag(index_)) hidden->setVisible(false);
    }
    index_ = next;
    // The step grows with the time really passed: rotation 30, interval 0.5 and elapsed 0.6 turn
    // the icon by 36.
    if (rotation_ > 0) setRotation(rotation() + rotation_ * (elapsed_ / interval_));
    elapsed_ = 0;
}
