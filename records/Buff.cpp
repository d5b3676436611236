/*
 * Creates timed effects and the one-shot skeleton pictures that go with them. buffEffect maps the
 * kind to a skeleton name and hands it to effectNamed, which loads the downloaded files and has
 * the node remove itself when the animation ends.
 */
#include "records/Buff.h"

#include "engine/spine/SkeletonNode.h"
#include "records/GDTUtil.h"

Buff* Buff::create(int kind, int value, int turns)
{
    auto* buff = engine::makeAutoreleased<Buff>();
    buff->kind = kind;
    buff->value = value;
    buff->turns = turns;
    return buff;
}

std::string Buff::effectName(int kind)
{
    // Kinds may share a picture: kDamageDown and kGoad both show EF_guard.
    switch (kind) {
    case kDamageUp: return "EF_energy_tame";
    case kCriticalUp:
    case kNoReduce: return "EF_power_up";
    case kDamageDown:
    case kGoad: return "EF_guard";
    case kRegenerate: return "EF_cure";
    case kPoison: return "EF_power_down";
    default: return {};
    }
}

engine::Node* Buff::buffEffect() const
{
    return effectNamed(effectName(kind));
}

engine::Node* Buff::effectNamed(const std::string& name)
{
    // An empty name means no picture; stopping here avoids looking up a bare ".json".
    if (name.empty()) return nullptr;
    const std::string data = GDTUtil::path(name + ".json");
    const std::string atlas = GDTUtil::path(name + ".atlas");
    if (data.empty() || atlas.empty()) return nullptr;
    engine::SkeletonNode* node = engine::SkeletonNode::create(data, atlas, 0.27f);
    if (!node) return nullptr;
    if (engine::spine::TrackEntryPtr entry = node->setAnimation(0, "effect", false)) {
        // The listener runs from the node's own update, which keeps the node alive meanwhile.
        entry->setEndListener([node](engine::spine::TrackEntry&) { node->removeFromParent(); });
    }
    return node;
}
