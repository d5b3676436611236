#pragma once

#include "engine/Geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::spine {

struct BoneData {
    enum class Inherit { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
    std::string name;
    int parent = -1; // parents come before their children
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Inherit inherit = Inherit::Normal;
};

enum class BlendMode { Normal, Additive, Multiply, Screen };

struct SlotData {
    std::string name;
    int bone = 0;
    Color4F color{1, 1, 1, 1};
    std::string attachment; // empty = none in the setup pose
    BlendMode blend = BlendMode::Normal;
};

// A picture fixed to a bone (region) or a textured triangle mesh deformed by bones (mesh).
struct AttachmentData {
    enum class Kind { Region, Mesh };
    Kind kind = Kind::Region;
    std::string name;
    std::string path; // the atlas region; the name when absent
    Color4F color{1, 1, 1, 1};
    // Region: placement relative to the bone.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // Mesh: texture coordinates within the region (0..1), triangles, and vertices. Unweighted
    // vertices are x, y pairs in bone space; weighted ones are, per vertex, a bone count and
    // then bone index, x, y, weight for each bone.
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    std::vector<float> vertices;
    bool weighted = false;
    size_t vertexCount() const { return uvs.size() / 2; }
};

struct Skin {
    std::string name;
    // By slot index and attachment name.
    std::map<std::pair<int, std::string>, AttachmentData> attachments;
    const AttachmentData* find(int slot, const std::string& name) const
    {
        auto it = attachments.find({slot, name});
        return it == attachments.end() ? nullptr : &it->second;
    }
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// How a value moves from one key to the next.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1; // normalised control points
    // The eased fraction for a linear fraction `t` in 0..1.
    float apply(float t) const;
};

// Keys of up to four numbers (an angle, x and y, or a colour's r, g, b, a).
struct KeyedValues {
    std::vector<float> times;
    std::vector<std::array<float, 4>> values;
    std::vector<Curve> curves; // curve i leads from key i to key i + 1
    std::array<float, 4> valueAt(float time) const;
};

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale, Shear };
    Kind kind = Kind::Rotate;
    int bone = 0;
    KeyedValues keys;
};

struct ColorTimeline {
    int slot = 0;
    KeyedValues keys;
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names; // empty = no attachment
};

struct DrawOrderTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> orders; // slot indices back to front; empty = the setup order
};

struct EventKey {
    float time = 0;
    EventData event; // the event's defaults, overridden by the key
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<ColorTimeline> colors;
    std::vector<AttachmentTimeline> attachments;
    DrawOrderTimeline drawOrder;
    std::vector<EventKey> events; // by time
};

// What a skeleton file holds; shared read-only by every skeleton made from it.
struct SkeletonData {
    std::string version;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Skin> skins; // "default" first when present
    std::vector<EventData> events;
    std::vector<Animation> animations;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const Skin* defaultSkin() const { return findSkin("default"); }
    const Animation* findAnimation(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
};

} // namespace engine::spine
