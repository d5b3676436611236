/*
 * Finds skeleton parts by name and samples keyed values over time. valueAt picks the two keys
 * around a time, Curve::apply eases the fraction between them, and the values are mixed by the
 * result. Sampling relies on key times that never decrease.
 */
#include "engine/spine/SkeletonData.h"

#include <algorithm>

namespace engine::spine {

namespace {

template <class T>
int indexByName(const std::vector<T>& items, const std::string& name)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    // The search is linear and the first match wins when names repeat.
    return -1;
}

float bezier(float p1, float p2, float s)
{
    const float r = 1 - s;
    // The end points are fixed at 0 and 1, so the first term vanishes and the last has no factor.
    return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}

} // namespace

float Curve::apply(float t) const
{
    if (kind == Kind::Stepped) return 0;
    if (kind == Kind::Linear) return t;
    // x(s) rises monotonically for control points inside 0..1: find s by bisection.
    float low = 0, high = 1;
    // 24 halvings narrow s to about 0.00000006, close to what a float can resolve near 1.
    for (int i = 0; i < 24; ++i) {
        const float mid = (low + high) / 2;
        if (bezier(cx1, cx2, mid) < t) low = mid;
        else high = mid;
    }
    return bezier(cy1, cy2, (low + high) / 2);
}

std::array<float, 4> KeyedValues::valueAt(float time) const
{
    if (times.empty()) return {};
    if (time >= times.back()) return values.back();
    if (time <= times.front()) return values.front();
    // The checks above leave a time strictly between the first and last key, so both `key` and
    // `next` exist. With keys 10 at time 1 and 20 at time 3, time 1.5 gives a linear fraction of
    // 0.25 and the value 12.5.
    const size_t next = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const size_t key = next - 1;
    const float span = times[next] - times[key];
    const float fraction = span > 0 ? curves[key].apply((time - times[key]) / span) : 0;
    std::array<float, 4> value;
    for (size_t i = 0; i < 4; ++i) value[i] = values[key][i] + (values[next][i] - values[key][i]) * fraction;
    return value;
}

int SkeletonData::findBone(const std::string& name) const { return indexByName(bones, name); }
int SkeletonData::findSlot(const std::string& name) const { return indexByName(slots, name); }

const Skin* SkeletonData::findSkin(const std::string& name) const
{
    const int i = indexByName(skins, name);
    return i < 0 ? nullptr : &skins[static_cast<size_t>(i)];
}

const Animation* SkeletonData::findAnimation(const std::string& name) const
{
    const int i = indexByName(animations, name);
    return i < 0 ? nullptr : &animations[static_cast<size_t>(i)];
}

const EventData* SkeletonData::findEvent(const std::string& name) const
{
    const int i = indexByName(events, name);
    return i < 0 ? nullptr : &events[static_cast<size_t>(i)];
}

} // namespace engine::spine
