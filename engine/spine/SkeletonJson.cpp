/*
 * Turns skeleton JSON into SkeletonData, resolving names to indices on the way. The sections are
 * read in a fixed order, since slots look up bones, skins look up slots, and animations look up
 * bones, slots and events. Broken bones or slots and numbers too large for a float abort the load
 * through LoadError, while most other malformed entries are skipped or take defaults. Lengths and
 * positions are multiplied by `scale` during reading; angles and scale factors are not.
 */
#include "engine/spine/SkeletonJson.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>

namespace engine::spine {

namespace {

using Json = rapidjson::Value;

// Thrown from any depth of the readers and caught in loadSkeletonJson, which hands the message to
// its caller.
struct LoadError {
    std::string message;
};

// A value no float can hold would turn every pose it reaches into infinities.
float toFloat(const Json& value, const char* what)
{
    const double number = value.GetDouble();
    // The comparison is negated so that a NaN, for which every comparison is false, is rejected
    // along with values such as 1e39.
    if (!(std::fabs(number) <= std::numeric_limits<float>::max()))
        throw LoadError{std::string("\"") + what + "\" is out of range"};
    return static_cast<float>(number);
}

// A missing or non-numeric member gives the fallback, but a number out of float range still
// throws. `object` must already be known to be a JSON object, as for the two helpers below.
float number(const Json& object, const char* key, float fallback)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsNumber()) return fallback;
    return toFloat(it->value, key);
}

std::string text(const Json& object, const char* key, const std::string& fallback = {})
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) return fallback;
    // The explicit length keeps text with an embedded null character whole.
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// The pointer leads into the parsed document and is valid only while that lives. The member's type
// is not checked, so callers test it before use.
const Json* member(const Json& object, const char* key)
{
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Reads two hex digits per channel, with alpha staying 1 when there are just six digits.
// "ff800040" gives 1, 128 / 255, 0 and 64 / 255. One bad pair makes the whole colour fall back, so
// a half-read colour never gets out.
Color4F parseColor(const std::string& hex, Color4F fallback)
{
    if (hex.size() != 6 && hex.size() != 8) return fallback;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        char* end = nullptr;
        const std::string pair = hex.substr(i * 2, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character that is not a hex digit, so `end` must have passed
        // both.
        if (end != pair.c_str() + 2) return fallback;
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

BlendMode parseBlend(const std::string& name)
{
    if (name == "additive") return BlendMode::Additive;
    if (name == "multiply") return BlendMode::Multiply;
    if (name == "screen") return BlendMode::Screen;
    // Missing or unknown names mean normal blending rather than an error.
    return BlendMode::Normal;
}

BoneData::Inherit parseInherit(const std::string& name)
{
    if (name == "onlyTranslation") return BoneData::Inherit::OnlyTranslation;
    if (name == "noRotationOrReflection") return BoneData::Inherit::NoRotationOrReflection;
    if (name == "noScale") return BoneData::Inherit::NoScale;
    if (name == "noScaleOrReflection") return BoneData::Inherit::NoScaleOrReflection;
    return BoneData::Inherit::Normal;
}

// Accepts three forms: the string "stepped", a number with the other three control values in c2 to
// c4, or an array of all four. Any other value, or no curve at all, leaves the segment linear.
Curve parseCurve(const Json& key)
{
    Curve curve;
    const Json* c = member(key, "curve");
    if (!c) return curve;
    if (c->IsString() && std::string(c->GetString()) == "stepped") {
        curve.kind = Curve::Kind::Stepped;
    } else if (c->IsNumber()) {
        curve.kind = Curve::Kind::Bezier;
        curve.cx1 = toFloat(*c, "curve");
        // Values left out take the defaults of a curve from (0, 0) to (1, 1), so a curve of 0.25
        // with c3 0.75 has the control points (0.25, 0) and (0.75, 1).
        curve.cy1 = number(key, "c2", 0);
        curve.cx2 = number(key, "c3", 1);
        curve.cy2 = number(key, "c4", 1);
    } else if (c->IsArray() && c->Size() == 4 && (*c)[0].IsNumber() && (*c)[1].IsNumber() && (*c)[2].IsNumber() &&
               (*c)[3].IsNumber()) {
        curve.kind = Curve::Kind::Bezier;
        curve.cx1 = toFloat((*c)[0], "curve");
        curve.cy1 = toFloat((*c)[1], "curve");
        curve.cx2 = toFloat((*c)[2], "curve");
        curve.cy2 = toFloat((*c)[3], "curve");
    }
    // Control points outside 0..1 in x would make the curve fold back on itself.
    curve.cx1 = std::clamp(curve.cx1, 0.0f, 1.0f);
    // The y values are not clamped, so an eased value may overshoot its keys.
    curve.cx2 = std::clamp(curve.cx2, 0.0f, 1.0f);
    return curve;
}

// Key times never run backwards, so lookups by time may bisect.
float keyTime(const Json& key, const std::vector<float>& times)
{
    const float time = std::max(0.0f, number(key, "time", 0));
    // A time smaller than the one before is raised to it: 0.5 followed by 0.2 becomes 0.5 and 0.5.
    // A key without a time counts as 0 and is raised the same way.
    return times.empty() ? time : std::max(time, times.back());
}

// `read` turns one key object into its four numbers, while times and curves are handled alike for
// all kinds of timeline. Keys that are not objects are skipped before anything is pushed, which
// keeps the three vectors the same length. The result may be empty, and callers must then drop the
// timeline.
template <class Read>
KeyedValues readKeys(const Json& keys, Read read)
{
    KeyedValues values;
    if (!keys.IsArray()) return values;
    for (const Json& key : keys.GetArray()) {
        if (!key.IsObject()) continue;
        values.times.push_back(keyTime(key, values.times));
        values.values.push_back(read(key));
        values.curves.push_back(parseCurve(key));
    }
    return values;
}

// Appends to `out`, and on failure leaves there what was read so far, so the caller has to discard
// it.
bool readFloats(const Json* array, std::vector<float>& out)
{
    if (!array || !array->IsArray()) return false;
    for (const Json& v : array->GetArray()) {
        if (!v.IsNumber()) return false;
        out.push_back(toFloat(v, "mesh"));
    }
    return true;
}

// False when the mesh's numbers do not describe a consistent mesh.
bool readMesh(const Json& json, AttachmentData& a, size_t boneCount, float scale)
{
    // Indices are read as floats first, so that their range and wholeness can be checked before
    // they are narrowed to 16 bits.
    std::vector<float> triangles;
    if (!readFloats(member(json, "uvs"), a.uvs) || a.uvs.size() % 2 != 0) return false;
    if (!readFloats(member(json, "vertices"), a.vertices) || !readFloats(member(json, "triangles"), triangles)) return false;
    const size_t count = a.vertexCount();
    // The upper limit makes every vertex index fit into uint16_t.
    if (count == 0 || count > 65535 || triangles.size() % 3 != 0) return false;
    for (float t : triangles) {
        // With 4 vertices the indices 0 to 3 pass, while 4, -1 and 2.5 reject the mesh.
        if (t < 0 || t >= static_cast<float>(count) || t != std::floor(t)) return false;
        a.triangles.push_back(static_cast<uint16_t>(t));
    }
    // The length alone tells the two layouts apart: plain vertices take exactly two numbers each,
    // while weighted ones take at least five, a count and one group of four.
    if (a.vertices.size() == count * 2) {
        for (float& v : a.vertices) v *= scale;
        return true;
    }
    // Weighted: per vertex a bone count, then bone, x, y, weight for each.
    a.weighted = true;
    // `i` walks through the flat array, since vertices with different bone counts have different
    // lengths.
    size_t i = 0;
    for (size_t v = 0; v < count; ++v) {
        if (i >= a.vertices.size()) return false;
        const float bones = a.vertices[i++];
        // Compared before converting: a huge count would wrap the multiplication below.
        const size_t left = a.vertices.size() - i;
        // Each bone needs four numbers, so with 9 left at most 2 bones fit and a count of 3 is
        // rejected. This check is what keeps the indexing in the loop below within the array.
        if (bones < 1 || bones != std::floor(bones) || double(bones) > double(left / 4)) return false;
        for (size_t b = 0; b < static_cast<size_t>(bones); ++b, i += 4) {
            const float bone = a.vertices[i];
            // Bone indices are checked here against the bones already read, so code that deforms
            // the mesh can use them to index the skeleton's bones.
            if (bone < 0 || bone >= static_cast<float>(boneCount) || bone != std::floor(bone)) return false;
            // Only x and y are lengths; the bone index before them and the weight after them stay
            // as they are.
            a.vertices[i + 1] *= scale;
            a.vertices[i + 2] *= scale;
        }
    }
    // Numbers left over mean that the counts and the data disagree, so the mesh is rejected.
    return i == a.vertices.size();
}

// Fills one skin from an object of slots, each holding attachments by name. Unknown slots and
// unusable attachments are left out without failing the load, so a lookup for them later finds
// nothing.
void readSkin(SkeletonData& data, Skin& skin, const Json& slots, float scale)
{
    if (!slots.IsObject()) return;
    for (auto& slotEntry : slots.GetObject()) {
        const int slot = data.findSlot(slotEntry.name.GetString());
        if (slot < 0 || !slotEntry.value.IsObject()) continue;
        for (auto& entry : slotEntry.value.GetObject()) {
            const Json& json = entry.value;
            if (!json.IsObject()) continue;
            AttachmentData a;
            a.name = entry.name.GetString();
            // The atlas region is the "path", else the "name", else the key under which the
            // attachment is listed.
            a.path = text(json, "path", text(json, "name", a.name));
            a.color = parseColor(text(json, "color"), a.color);
            const std::string type = text(json, "type", "region");
            // The default of 32 is scaled too, so at scale 0.5 a missing width becomes 16.
            a.width = number(json, "width", 32) * scale;
            a.height = number(json, "height", 32) * scale;
            if (type == "region") {
                a.x = number(json, "x", 0) * scale;
                a.y = number(json, "y", 0) * scale;
                a.rotation = number(json, "rotation", 0);
                a.scaleX = number(json, "scaleX", 1);
                a.scaleY = number(json, "scaleY", 1);
            } else if (type == "mesh") {
                a.kind = AttachmentData::Kind::Mesh;
                // An inconsistent mesh loses just this attachment, whereas a number out of float
                // range in it throws and ends the whole load.
                if (!readMesh(json, a, data.bones.size(), scale)) continue;
            } else {
                continue; // bounding boxes, paths, points and clipping draw nothing here
            }
            // The key copies a.name before the assignment moves `a` away. A repeated name in the
            // same slot replaces the earlier attachment.
            skin.attachments[{slot, a.name}] = std::move(a);
        }
    }
}

// Bones are read strictly, because skipping one would leave its children, slots and mesh indices
// pointing at the wrong bone.
void readBones(SkeletonData& data, const Json& bones, float scale)
{
    if (!bones.IsArray()) throw LoadError{"no bones"};
    for (const Json& json : bones.GetArray()) {
        if (!json.IsObject()) throw LoadError{"bone is not an object"};
        BoneData bone;
        bone.name = text(json, "name");
        if (bone.name.empty()) throw LoadError{"bone without a name"};
        if (const std::string parent = text(json, "parent"); !parent.empty()) {
            // Just the bones read so far are searched, so a bone that names itself or a later one
            // as parent is refused. This guarantees the parent-first order that
            // Skeleton::updateWorldTransform depends on.
            bone.parent = data.findBone(parent);
            if (bone.parent < 0) throw LoadError{"bone " + bone.name + " names an unknown parent"};
        }
        // Length and position take the load scale here; scaleX and scaleY are factors and must
        // not, or the scale would be applied twice.
        bone.length = number(json, "length", 0) * scale;
        bone.x = number(json, "x", 0) * scale;
        bone.y = number(json, "y", 0) * scale;
        bone.rotation = number(json, "rotation", 0);
        bone.scaleX = number(json, "scaleX", 1);
        bone.scaleY = number(json, "scaleY", 1);
        bone.shearX = number(json, "shearX", 0);
        bone.shearY = number(json, "shearY", 0);
        bone.inherit = parseInherit(text(json, "transform", "normal"));
        data.bones.push_back(std::move(bone));
    }
    if (data.bones.empty()) throw LoadError{"no bones"};
}

void readSlots(SkeletonData& data, const Json* slots)
{
    // Slots are optional, but when present each must be valid, since a slot's index is also its
    // place in the setup draw order.
    if (!slots) return;
    if (!slots->IsArray()) throw LoadError{"slots is not an array"};
    for (const Json& json : slots->GetArray()) {
        if (!json.IsObject()) throw LoadError{"slot is not an object"};
        SlotData slot;
        slot.name = text(json, "name");
        slot.bone = data.findBone(text(json, "bone"));
        // A slot without a bone is caught here as well: its name is then empty, and no bone has an
        // empty name.
        if (slot.name.empty() || slot.bone < 0) throw LoadError{"slot " + slot.name + " names an unknown bone"};
        slot.color = parseColor(text(json, "color"), slot.color);
        // Just the name is kept; Skeleton looks the attachment up later, as the answer depends on
        // the current skin.
        slot.attachment = text(json, "attachment");
        slot.blend = parseBlend(text(json, "blend", "normal"));
        data.slots.push_back(std::move(slot));
    }
}

// Handles both layouts: an array of objects with "name" and "attachments", and an object that maps
// each skin name straight to its slots.
void readSkins(SkeletonData& data, const Json* skins, float scale)
{
    if (!skins) return;
    if (skins->IsArray()) {
        for (const Json& json : skins->GetArray()) {
            if (!json.IsObject()) continue;
            Skin skin;
            skin.name = text(json, "name");
            if (const Json* attachments = member(json, "attachments")) readSkin(data, skin, *attachments, scale);
            data.skins.push_back(std::move(skin));
        }
    } else if (skins->IsObject()) {
        for (auto& entry : skins->GetObject()) {
            Skin skin;
            skin.name = entry.name.GetString();
            readSkin(data, skin, entry.value, scale);
            data.skins.push_back(std::move(skin));
        }
    }
    // Puts the default skin first, where defaultSkin finds it at once; the other skins keep their
    // order.
    std::stable_partition(data.skins.begin(), data.skins.end(), [](const Skin& s) { return s.name == "default"; });
}

void readEvents(SkeletonData& data, const Json* events)
{
    if (!events || !events->IsObject()) return;
    for (auto& entry : events->GetObject()) {
        EventData event;
        event.name = entry.name.GetString();
        // An event whose value is not an object is still added with zero and empty defaults, so
        // that keys can refer to it.
        if (entry.value.IsObject()) {
            event.intValue = static_cast<int>(number(entry.value, "int", 0));
            event.floatValue = number(entry.value, "float", 0);
            event.stringValue = text(entry.value, "string");
        }
        data.events.push_back(std::move(event));
    }
}

// Adds one timeline per bone and kind. Bones the skeleton does not have and kinds not listed here
// are passed over, so the rest of the animation still plays.
void readBoneTimelines(const SkeletonData& data, Animation& animation, const Json& bones, float scale)
{
    if (!bones.IsObject()) return;
    for (auto& boneEntry : bones.GetObject()) {
        const int bone = data.findBone(boneEntry.name.GetString());
        if (bone < 0 || !boneEntry.value.IsObject()) continue;
        for (auto& timeline : boneEntry.value.GetObject()) {
            const std::string kind = timeline.name.GetString();
            BoneTimeline t;
            t.bone = bone;
            if (kind == "rotate") {
                t.kind = BoneTimeline::Kind::Rotate;
                // Rotation uses just the first of the four numbers, which applyAnimation adds to
                // the setup rotation.
                t.keys = readKeys(timeline.value, [](const Json& k) { return std::array<float, 4>{number(k, "angle", 0), 0, 0, 0}; });
            } else if (kind == "translate" || kind == "shear" || kind == "scale") {
                t.kind = kind == "translate" ? BoneTimeline::Kind::Translate
                       : kind == "shear"     ? BoneTimeline::Kind::Shear
                                             : BoneTimeline::Kind::Scale;
                // A missing component has to leave the setup pose unchanged: 1 for scale, which
                // multiplies, and 0 for the others, which add.
                const float fallback = kind == "scale" ? 1 : 0;
                // Only translations are lengths. At load scale 0.5, a translate key with just x 10
                // becomes (5, 0), while shear and scale keys keep their numbers.
                const float factor = kind == "translate" ? scale : 1;
                t.keys = readKeys(timeline.value, [&](const Json& k) {
                    return std::array<float, 4>{number(k, "x", fallback) * factor, number(k, "y", fallback) * factor, 0, 0};
                });
            } else {
                continue;
            }
            // Empty timelines must not get through: applyAnimation calls front() and lastKeyTime
            // calls back() on the times without checking.
            if (!t.keys.times.empty()) animation.bones.push_back(std::move(t));
        }
    }
}

void readSlotTimelines(const SkeletonData& data, Animation& animation, const Json& slots)
{
    if (!slots.IsObject()) return;
    for (auto& slotEntry : slots.GetObject()) {
        const int slot = data.findSlot(slotEntry.name.GetString());
        if (slot < 0 || !slotEntry.value.IsObject()) continue;
        for (auto& timeline : slotEntry.value.GetObject()) {
            const std::string kind = timeline.name.GetString();
            if (kind == "color") {
                ColorTimeline t;
                t.slot = slot;
                t.keys = readKeys(timeline.value, [](const Json& k) {
                    // A missing or malformed colour counts as opaque white.
                    const Color4F c = parseColor(text(k, "color"), {1, 1, 1, 1});
                    return std::array<float, 4>{c.r, c.g, c.b, c.a};
                });
                if (!t.keys.times.empty()) animation.colors.push_back(std::move(t));
            } else if (kind == "attachment" && timeline.value.IsArray()) {
                AttachmentTimeline t;
                t.slot = slot;
                for (const Json& key : timeline.value.GetArray()) {
                    if (!key.IsObject()) continue;
                    t.times.push_back(keyTime(key, t.times));
                    // A name that is missing or null is stored as an empty string, which hides the
                    // slot's attachment from that time on.
                    t.names.push_back(text(key, "name"));
                }
                if (!t.times.empty()) animation.attachments.push_back(std::move(t));
            }
        }
    }
}

// Keys list the slots that move and by how much; the rest keep their relative order.
void readDrawOrder(const SkeletonData& data, Animation& animation, const Json& keys)
{
    if (!keys.IsArray()) return;
    const int slotCount = static_cast<int>(data.slots.size());
    for (const Json& key : keys.GetArray()) {
        if (!key.IsObject()) continue;
        // Left empty when the key has no offsets, which applyAnimation takes as a return to the
        // setup order.
        std::vector<int> order;
        const Json* offsets = member(key, "offsets");
        if (offsets && offsets->IsArray() && offsets->Size() > 0) {
            // `order` maps places to slots, with -1 for a place still free, and `placed` marks the
            // slots already used.
            order.assign(static_cast<size_t>(slotCount), -1);
            std::vector<bool> placed(static_cast<size_t>(slotCount), false);
            bool valid = true;
            for (const Json& offset : offsets->GetArray()) {
                if (!offset.IsObject()) { valid = false; break; }
                const int slot = data.findSlot(text(offset, "slot"));
                const float shift = number(offset, "offset", 0);
                // Any shift that can land in range is below the slot count, so the sum cannot overflow.
                const int target = slot >= 0 && std::fabs(shift) <= float(slotCount) ? slot + static_cast<int>(shift) : -1;
                // A key is refused when a slot is unknown, lands outside the list, lands on a
                // taken place or is listed twice. The test for a negative target comes first, so
                // an unknown slot is never used as an index.
                if (target < 0 || target >= slotCount || order[static_cast<size_t>(target)] != -1 ||
                    placed[static_cast<size_t>(slot)]) {
                    valid = false;
                    break;
                }
                order[static_cast<size_t>(target)] = slot;
                placed[static_cast<size_t>(slot)] = true;
            }
            // A refused key is dropped as a whole, so the order of the key before it stays in
            // force.
            if (!valid) continue;
            // The slots not listed fill the free places in ascending order. With four slots and
            // slot 3 moved by -2, `order` starts as -1, 3, -1, -1 and ends as 0, 3, 1, 2. There
            // are as many free places as unplaced slots, so `next` stays in range.
            int next = 0;
            for (int& entry : order) {
                if (entry != -1) continue;
                while (placed[static_cast<size_t>(next)]) ++next;
                entry = next;
                placed[static_cast<size_t>(next)] = true;
            }
        }
        // Time and order are pushed together, after the checks, so both vectors stay the same
        // length.
        animation.drawOrder.times.push_back(keyTime(key, animation.drawOrder.times));
        animation.drawOrder.orders.push_back(std::move(order));
    }
}

// Each key starts as a copy of the event's defaults and replaces just the values it gives itself.
// Keys that name an unknown event are skipped.
void readEventKeys(const SkeletonData& data, Animation& animation, const Json& keys)
{
    if (!keys.IsArray()) return;
    for (const Json& key : keys.GetArray()) {
        if (!key.IsObject()) continue;
        const EventData* defaults = data.findEvent(text(key, "name"));
        if (!defaults) continue;
        EventKey e;
        e.time = std::max(0.0f, number(key, "time", 0));
        e.event = *defaults;
        e.event.intValue = static_cast<int>(number(key, "int", static_cast<float>(defaults->intValue)));
        e.event.floatValue = number(key, "float", defaults->floatValue);
        e.event.stringValue = text(key, "string", defaults->stringValue);
        animation.events.push_back(std::move(e));
    }
    // Event times are not raised as in keyTime but sorted here; the stable sort keeps events at
    // the same time in file order.
    std::stable_sort(animation.events.begin(), animation.events.end(),
                     [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
}

// The latest key of any kind sets the duration: bones ending at 1.2 and an event at 1.5 give 1.5,
// and an animation without keys gives 0. Times are in order by now, so looking at the last one of
// each timeline is enough.
float lastKeyTime(const Animation& a)
{
    float end = 0;
    for (const auto& t : a.bones) end = std::max(end, t.keys.times.back());
    for (const auto& t : a.colors) end = std::max(end, t.keys.times.back());
    for (const auto& t : a.attachments) end = std::max(end, t.times.back());
    if (!a.drawOrder.times.empty()) end = std::max(end, a.drawOrder.times.back());
    if (!a.events.empty()) end = std::max(end, a.events.back().time);
    return end;
}

void readAnimations(SkeletonData& data, const Json* animations, float scale)
{
    if (!animations || !animations->IsObject()) return;
    for (auto& entry : animations->GetObject()) {
        if (!entry.value.IsObject()) continue;
        Animation animation;
        animation.name = entry.name.GetString();
        if (const Json* bones = member(entry.value, "bones")) readBoneTimelines(data, animation, *bones, scale);
        if (const Json* slots = member(entry.value, "slots")) readSlotTimelines(data, animation, *slots);
        // The all-lowercase spelling is tried just when the first is absent, so the keys are not
        // read twice.
        if (const Json* order = member(entry.value, "drawOrder")) readDrawOrder(data, animation, *order);
        else if (const Json* order = member(entry.value, "draworder")) readDrawOrder(data, animation, *order);
        if (const Json* events = member(entry.value, "events")) readEventKeys(data, animation, *events);
        // Has to follow the readers above, as it looks at the finished timelines.
        animation.duration = lastKeyTime(animation);
        data.animations.push_back(std::move(animation));
    }
}

} // namespace

// Returns null with the reason in `error`, which may itself be null; on success `error` is left
// untouched. Strings are copied out of the document, so the result does not depend on it or on
// `json` afterwards.
std::shared_ptr<SkeletonData> loadSkeletonJson(std::string_view json, std::string* error, float scale)
{
    rapidjson::Document document;
    // Iterative: deeply nested text in a downloaded file must not exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject()) {
        if (error) *error = "not a JSON object";
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    try {
        // The version is optional and is just recorded here; nothing in the reading depends on it.
        if (const Json* skeleton = member(document, "skeleton"); skeleton && skeleton->IsObject())
            data->version = text(*skeleton, "spine");
        const Json* bones = member(document, "bones");
        if (!bones) throw LoadError{"no bones"};
        readBones(*data, *bones, scale);
        readSlots(*data, member(document, "slots"));
        readSkins(*data, member(document, "skins"), scale);
        readEvents(*data, member(document, "events"));
        readAnimations(*data, member(document, "animations"), scale);
    } catch (const LoadError& e) {
        if (error) *error = e.message;
        // The partly filled data is released with the shared pointer, so a caller never sees it.
        return nullptr;
    }
    return data;
}

} // namespace engine::spine
