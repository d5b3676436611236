/*
 * Poses one instance of shared skeleton data. Setup values are copied into each bone's local
 * fields, applyAnimation blends keyed values into those fields, and updateWorldTransform turns
 * them into skeleton-space matrices. setToSetupPose and applyAnimation leave the matrices as they
 * were, so updateWorldTransform has to run after them. The skin and attachment pointers point into
 * the shared data, which the skeleton keeps alive through data_.
 */
#include "engine/spine/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::spine {

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// The index of the last key at or before `time`; -1 before the first.
int keyAt(const std::vector<float>& times, float time)
{
    // upper_bound finds the first key after `time`, so with times 0, 0.5, 1 a time of 0.5 gives 2
    // - 1 = 1.
    return static_cast<int>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
}

} // namespace

float shortestTurn(float from, float to)
{
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: from 170
    // to -170 gives -340, then +20.
    float turn = std::fmod(to - from, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    return turn;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data))
{
    bones_.resize(data_->bones.size());
    slots_.resize(data_->slots.size());
    setToSetupPose();
    updateWorldTransform();
}

bool Skeleton::setSkin(const std::string& name)
{
    const Skin* skin = data_->findSkin(name);
    if (!skin) return false;
    skin_ = skin;
    // Attachments shown now are looked up again in the new skin.
    for (size_t i = 0; i < slots_.size(); ++i) setAttachment(static_cast<int>(i), slots_[i].attachmentName);
    return true;
}

const AttachmentData* Skeleton::findAttachment(int slot, const std::string& name) const
{
    if (name.empty()) return nullptr;
    if (skin_)
        if (const AttachmentData* a = skin_->find(slot, name)) return a;
    if (const Skin* fallback = data_->defaultSkin()) return fallback->find(slot, name);
    return nullptr;
}

void Skeleton::setAttachment(int slot, const std::string& name)
{
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.attachmentName = name;
    // When no skin has the name, the pointer is null but the name stays, so a later setSkin can
    // still resolve it.
    s.attachment = findAttachment(slot, name);
}

void Skeleton::setToSetupPose()
{
    for (size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& d = data_->bones[i];
        Bone& b = bones_[i];
        b.x = d.x, b.y = d.y, b.rotation = d.rotation, b.scaleX = d.scaleX, b.scaleY = d.scaleY;
        b.shearX = d.shearX, b.shearY = d.shearY;
    }
    drawOrder_.resize(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].color = data_->slots[i].color;
        // The lookup is skipped when the setup attachment is already resolved; setSkin has kept
        // that pointer in step with the skin.
        if (slots_[i].attachmentName != data_->slots[i].attachment || !slots_[i].attachment)
            setAttachment(static_cast<int>(i), data_->slots[i].attachment);
        drawOrder_[i] = static_cast<int>(i);
    }
}

void Skeleton::updateWorldTransform()
{
    // One forward pass is enough: parents come before their children, so the parent's matrix is
    // already up to date here.
    for (size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& data = data_->bones[i];
        Bone& b = bones_[i];
        const float rx = (b.rotation + b.shearX) * kDegrees;
        // rx and ry are the directions of the bone's x and y axes. Without rotation or shear they
        // are 0° and 90°, which puts scaleX and scaleY on the diagonal.
        const float ry = (b.rotation + 90 + b.shearY) * kDegrees;
        const float la = std::cos(rx) * b.scaleX, lb = std::cos(ry) * b.scaleY;
        const float lc = std::sin(rx) * b.scaleX, ld = std::sin(ry) * b.scaleY;
        if (data.parent < 0) {
            b.a = la, b.b = lb, b.c = lc, b.d = ld;
            b.worldX = b.x, b.worldY = b.y;
            continue;
        }
        const Bone& p = bones_[static_cast<size_t>(data.parent)];
        // The position goes through the parent's full matrix whatever the inherit mode; the modes
        // below change just the axes.
        b.worldX = p.a * b.x + p.b * b.y + p.worldX;
        b.worldY = p.c * b.x + p.d * b.y + p.worldY;
        float pa = p.a, pb = p.b, pc = p.c, pd = p.d;
        switch (data.inherit) {
        case BoneData::Inherit::Normal:
            break;
        case BoneData::Inherit::OnlyTranslation:
            pa = 1, pb = 0, pc = 0, pd = 1;
            break;
        case BoneData::Inherit::NoRotationOrReflection: {
            // Keep the parent's scale along the axes, drop its turn.
            const float sx = std::sqrt(pa * pa + pc * pc);
            // The determinant is the area scale, so dividing it by sx gives the y scale. A parent
            // scaled 2 by 3 and turned 90° has a = 0, b = -3, c = 2, d = 0, hence sx = 2 and sy =
            // 6 / 2 = 3. A collapsed x axis gives 0 instead of a division by zero.
            const float sy = sx > 0 ? std::fabs(pa * pd - pb * pc) / sx : 0;
            pa = sx, pb = 0, pc = 0, pd = sy;
            break;
        }
        case BoneData::Inherit::NoScale:
        case BoneData::Inherit::NoScaleOrReflection: {
            // Keep the parent's turn, drop its scale.
            const float angle = std::atan2(pc, pa);
            pa = std::cos(angle), pb = -std::sin(angle), pc = std::sin(angle), pd = std::cos(angle);
            break;
        }
        }
        b.a = pa * la + pb * lc;
        b.b = pa * lb + pb * ld;
        b.c = pc * la + pd * lc;
        b.d = pc * lb + pd * ld;
    }
}

void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha, bool switchDiscrete)
{
    const SkeletonData& data = skeleton.data();
    for (const BoneTimeline& t : animation.bones) {
        // front() needs at least one key; the JSON reader drops timelines that have none.
        if (time < t.keys.times.front()) continue;
        const auto v = t.keys.valueAt(time);
        const BoneData& setup = data.bones[static_cast<size_t>(t.bone)];
        Bone& b = skeleton.bones()[static_cast<size_t>(t.bone)];
        switch (t.kind) {
        case BoneTimeline::Kind::Rotate:
            // Keys are relative to the setup pose: setup 10, key 30 and a current 0 at alpha 0.5
            // turn the bone by 20.
            b.rotation += shortestTurn(b.rotation, setup.rotation + v[0]) * alpha;
            break;
        case BoneTimeline::Kind::Translate:
            b.x += (setup.x + v[0] - b.x) * alpha;
            b.y += (setup.y + v[1] - b.y) * alpha;
            break;
        case BoneTimeline::Kind::Scale:
            // Scale keys multiply the setup scale, so a key of 1 leaves it unchanged.
            b.scaleX += (setup.scaleX * v[0] - b.scaleX) * alpha;
            b.scaleY += (setup.scaleY * v[1] - b.scaleY) * alpha;
            break;
        case BoneTimeline::Kind::Shear:
            b.shearX += (setup.shearX + v[0] - b.shearX) * alpha;
            b.shearY += (setup.shearY + v[1] - b.shearY) * alpha;
            break;
        }
    }
    for (const ColorTimeline& t : animation.colors) {
        if (time < t.keys.times.front()) continue;
        const auto v = t.keys.valueAt(time);
        Color4F& c = skeleton.slots()[static_cast<size_t>(t.slot)].color;
        // Colour keys are absolute and replace the setup colour.
        c.r += (v[0] - c.r) * alpha;
        c.g += (v[1] - c.g) * alpha;
        c.b += (v[2] - c.b) * alpha;
        c.a += (v[3] - c.a) * alpha;
    }
    if (!switchDiscrete) return;
    for (const AttachmentTimeline& t : animation.attachments) {
        const int key = keyAt(t.times, time);
        if (key >= 0) skeleton.setAttachment(t.slot, t.names[static_cast<size_t>(key)]);
    }
    const int key = keyAt(animation.drawOrder.times, time);
    if (key >= 0) {
        const std::vector<int>& order = animation.drawOrder.orders[static_cast<size_t>(key)];
        std::vector<int>& current = skeleton.drawOrder();
        if (order.empty()) {
            for (size_t i = 0; i < current.size(); ++i) current[i] = static_cast<int>(i);
        } else {
            current = order;
        }
    }
}

} // namespace engine::spine
