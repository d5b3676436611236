/*
 * Plays one skeleton instance over shared assets and turns its current pose into quads and
 * triangle lists. The methods that change tracks, skin or time finish with
 * state_.apply(skeleton_), so bones, slots and draw order already hold the new pose when something
 * reads them. Drawing walks the slots in draw order, resolves a picture for the attachment, places
 * its points through the bone and then the node's world transform, and maps its texture
 * coordinates. The bounds and corner queries share that picture lookup and corner maths but stop
 * in node space.
 */
#include "engine/spine/SkeletonNode.h"

#include "engine/Log.h"
#include "engine/SpriteFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

// The bone's matrix turns and scales the point before its world position is added. With a=0, b=-1,
// c=1, d=0 and worldX=10, worldY=0, the point (2, 0) lands on (10, 2).
Vec2 toSkeleton(const spine::Bone& bone, Vec2 p)
{
    return {bone.a * p.x + bone.b * p.y + bone.worldX, bone.c * p.x + bone.d * p.y + bone.worldY};
}

// Additive and Normal depend on how alpha is stored; Multiply and Screen use the same factors
// either way. A premultiplied additive source takes factor 1 because draw() has already scaled the
// vertex colour by alpha.
BlendFunc blendFor(spine::BlendMode mode, bool premultiplied)
{
    switch (mode) {
    case spine::BlendMode::Additive: return {premultiplied ? 1u : 770u, 1};
    case spine::BlendMode::Multiply: return {774, 771};
    case spine::BlendMode::Screen: return {1, 769};
    case spine::BlendMode::Normal: break;
    }
    return premultiplied ? BlendFunc::alphaPremultiplied() : BlendFunc::alphaNonPremultiplied();
}

// Clamping comes before the cast because a larger value would wrap: 1.2 would become 306 and end
// up as 50. Rounding is to the nearest step, so 0.5 gives 128.
uint8_t channel(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

SkeletonNode* SkeletonNode::create(const std::string& dataFile, const std::string& atlasFile, float scale)
{
    std::string why;
    auto assets = spine::SkeletonCache::shared().load(dataFile, atlasFile, scale, &why);
    if (!assets) {
        logLine("skeleton " + dataFile + " refused: " + why);
        return nullptr;
    }
    return createWithAssets(std::move(assets));
}

SkeletonNode* SkeletonNode::createWithAssets(std::shared_ptr<const spine::SkeletonAssets> assets)
{
    // Must be checked before construction, since the constructor reads assets->data straight away.
    if (!assets || !assets->data) return nullptr;
    return makeAutoreleased<SkeletonNode>(std::move(assets));
}

// skeleton_ and state_ are built from assets_, not from the moved-from parameter, so assets_ has
// to stay declared before them. The apply at the end gives a valid pose for drawing and bounds
// before the first update.
SkeletonNode::SkeletonNode(std::shared_ptr<const spine::SkeletonAssets> assets)
    : assets_(std::move(assets)), skeleton_(assets_->data), state_(assets_->data)
{
    setCascadeOpacityEnabled(true);
    state_.apply(skeleton_);
}

// Scheduled only while on a running scene: the scheduler retains what it drives, and a node
// made only to preload its files must go when it is dropped.
void SkeletonNode::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonNode::onExit()
{
    unscheduleUpdate();
    Node::onExit();
}

spine::TrackEntryPtr SkeletonNode::setAnimation(int track, const std::string& name, bool loop)
{
    // state_ can call a listener that drops the last reference to this node; without this hold the
    // apply below would touch freed members.
    RefPtr<SkeletonNode> keep(this);
    spine::TrackEntryPtr entry = state_.setAnimation(track, name, loop);
    // Poses at once, so a caller that asks for corners or bounds right after the call doesn't see
    // the previous animation.
    state_.apply(skeleton_);
    return entry;
}

spine::TrackEntryPtr SkeletonNode::addAnimation(int track, const std::string& name, bool loop, float delay)
{
    RefPtr<SkeletonNode> keep(this);
    spine::TrackEntryPtr entry = state_.addAnimation(track, name, loop, delay);
    state_.apply(skeleton_);
    return entry;
}

void SkeletonNode::clearTrack(int track)
{
    RefPtr<SkeletonNode> keep(this);
    state_.clearTrack(track);
    state_.apply(skeleton_);
}

void SkeletonNode::clearTracks()
{
    RefPtr<SkeletonNode> keep(this);
    state_.clearTracks();
    state_.apply(skeleton_);
}

bool SkeletonNode::setSkin(const std::string& name)
{
    // An unknown skin returns before the apply, leaving the pose as it was.
    if (!skeleton_.setSkin(name)) return false;
    state_.apply(skeleton_);
    return true;
}

void SkeletonNode::setAttachmentTexture(const std::string& attachmentName, Texture* texture)
{
    // Keyed by attachment name, with no check that the name exists, so one entry serves all slots
    // showing an attachment so named. The map holds a reference to the texture.
    if (texture) attachmentTextures_[attachmentName] = texture;
    else attachmentTextures_.erase(attachmentName);
}

bool SkeletonNode::setSlotImage(const std::string& slotName, SpriteFrame* frame)
{
    const int slot = skeleton_.data().findSlot(slotName);
    if (slot < 0) return false;
    // A frame without a texture counts as none and removes the override, which lets pictureFor use
    // a stored frame without testing it. The result is false only for an unknown slot.
    if (frame && frame->texture()) slotImages_[slot] = frame;
    else slotImages_.erase(slot);
    return true;
}

void SkeletonNode::update(float dt)
{
    RefPtr<SkeletonNode> keep(this);
    // A time scale of 0.5 turns a step of 0.016 into 0.008; at 0 the tracks stand still but the
    // pose is still applied.
    state_.update(dt * timeScale_);
    state_.apply(skeleton_);
}

// Looks for a picture in order of precedence: a texture set for the attachment's name, an image
// set for the slot, then the atlas region. Each branch fills in only the fields it needs, so
// callers pass a fresh Picture. Overrides leave region null and premultiplied false, so they are
// not trimmed and blend as straight alpha.
bool SkeletonNode::pictureFor(int slot, const spine::AttachmentData& attachment, Picture& picture) const
{
    if (auto it = attachmentTextures_.find(attachment.name); it != attachmentTextures_.end()) {
        picture.texture = it->second.get();
        picture.wholeTexture = true;
        return true;
    }
    if (auto it = slotImages_.find(slot); it != slotImages_.end()) {
        const SpriteFrame* frame = it->second.get();
        picture.texture = frame->texture();
        picture.rect = frame->rect();
        picture.rotated = frame->isRotated();
        picture.clockwise = true;
        return true;
    }
    // The atlas is searched by path, while the override above goes by name. The page index is
    // checked against the loaded pages and then also indexes atlas.pages, so the two lists must
    // run in parallel.
    const spine::AtlasRegion* region = assets_->atlas.find(attachment.path);
    if (!region || region->page < 0 || static_cast<size_t>(region->page) >= assets_->pages.size()) return false;
    picture.texture = assets_->pages[static_cast<size_t>(region->page)].get();
    if (!picture.texture) return false;
    picture.rect = Rect(float(region->x), float(region->y), float(region->width), float(region->height));
    picture.rotated = region->rotated;
    picture.region = region;
    picture.premultiplied = assets_->atlas.pages[static_cast<size_t>(region->page)].premultipliedAlpha;
    return true;
}

std::vector<Vec2> SkeletonNode::corners(const spine::Bone& bone, const spine::AttachmentData& a, const Picture& picture) const
{
    // The untrimmed rectangle is centred on the attachment's own origin. A negative scale swaps
    // left and right, which mirrors the picture.
    float left = -a.width / 2 * a.scaleX, bottom = -a.height / 2 * a.scaleY;
    float right = -left, top = -bottom;
    // A trimmed picture covers only its part of the original rectangle.
    if (const spine::AtlasRegion* r = picture.region; r && r->originalWidth > 0 && r->originalHeight > 0) {
        // Units per original pixel. With width 100, originalWidth 50 and scaleX 1, sx is 2; an
        // offsetX of 5 and a region width of 40 then give left = -50 + 10 = -40 and right = 40.
        const float sx = a.width / float(r->originalWidth) * a.scaleX;
        const float sy = a.height / float(r->originalHeight) * a.scaleY;
        left += float(r->offsetX) * sx;
        bottom += float(r->offsetY) * sy;
        right = left + float(r->width) * sx;
        top = bottom + float(r->height) * sy;
    }
    const float cosine = std::cos(a.rotation * kDegrees), sine = std::sin(a.rotation * kDegrees);
    std::vector<Vec2> result;
    // Rotation and offset within the bone come first, then the bone itself. draw() pairs this
    // corner order with its vertex and texture coordinate tables, so all three must change
    // together.
    for (Vec2 p : {Vec2{left, bottom}, Vec2{right, bottom}, Vec2{left, top}, Vec2{right, top}})
        result.push_back(toSkeleton(bone, {cosine * p.x - sine * p.y + a.x, sine * p.x + cosine * p.y + a.y}));
    return result;
}

std::vector<Vec2> SkeletonNode::regionCorners(const std::string& slotName) const
{
    const int slot = skeleton_.data().findSlot(slotName);
    if (slot < 0) return {};
    const spine::Slot& s = skeleton_.slots()[static_cast<size_t>(slot)];
    if (!s.attachment || s.attachment->kind != spine::AttachmentData::Kind::Region) return {};
    Picture picture;
    // The result isn't needed: when no picture is found, region stays null and corners() gives the
    // full, untrimmed rectangle.
    pictureFor(slot, *s.attachment, picture);
    const int bone = skeleton_.data().slots[static_cast<size_t>(slot)].bone;
    return corners(skeleton_.bones()[static_cast<size_t>(bone)], *s.attachment, picture);
}

Rect SkeletonNode::contentBounds() const
{
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t slot = 0; slot < skeleton_.slots().size(); ++slot) {
        const spine::AttachmentData* a = skeleton_.slots()[slot].attachment;
        if (!a || a->kind != spine::AttachmentData::Kind::Region) continue;
        Picture picture;
        pictureFor(static_cast<int>(slot), *a, picture);
        const int bone = skeleton_.data().slots[slot].bone;
        for (Vec2 p : corners(skeleton_.bones()[static_cast<size_t>(bone)], *a, picture)) {
            // The first corner seeds both extremes. Starting from the zeros would pull the origin
            // in, so a region spanning x 100 to 200 would report 0 to 200.
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            }
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    }
    return any ? Rect(minX, minY, maxX - minX, maxY - minY) : Node::contentBounds();
}

void SkeletonNode::draw(Renderer& renderer, const Transform& world)
{
    const float opacity = float(displayedOpacity()) / 255.0f;
    const Color3B tint = color();
    std::vector<Vertex> meshVertices;
    for (int slotIndex : skeleton_.drawOrder()) {
        const spine::Slot& slot = skeleton_.slots()[static_cast<size_t>(slotIndex)];
        const spine::AttachmentData* a = slot.attachment;
        if (!a) continue;
        Picture picture;
        // The size test also protects the divisions by texture width and height below.
        if (!pictureFor(slotIndex, *a, picture) || picture.texture->pixelWidth() <= 0 || picture.texture->pixelHeight() <= 0)
            continue;

        const float alpha = slot.color.a * a->color.a * opacity;
        if (alpha <= 0) continue;
        // Premultiplied pictures need the vertex colour scaled by alpha too: at alpha 0.5, white
        // becomes 128 in each channel instead of 255.
        const float shade = picture.premultiplied ? alpha : 1;
        Vertex base;
        base.r = channel(float(tint.r) / 255.0f * slot.color.r * a->color.r * shade);
        base.g = channel(float(tint.g) / 255.0f * slot.color.g * a->color.g * shade);
        base.b = channel(float(tint.b) / 255.0f * slot.color.b * a->color.b * shade);
        base.a = channel(alpha);
        DrawState state;
        state.texture = picture.texture;
        state.blend = blendFor(skeleton_.data().slots[static_cast<size_t>(slotIndex)].blend, picture.premultiplied);

        // The picture's corners in texture coordinates, y down.
        float u = 0, v = 0, u2 = 1, v2 = 1;
        if (!picture.wholeTexture) {
            const float tw = float(picture.texture->pixelWidth()), th = float(picture.texture->pixelHeight());
            // rect.size is that of the upright picture, so a turned one swaps its sides in the
            // texture: 40 by 20 occupies an area 20 wide and 40 high.
            const float areaW = picture.rotated ? picture.rect.size.height : picture.rect.size.width;
            const float areaH = picture.rotated ? picture.rect.size.width : picture.rect.size.height;
            u = picture.rect.origin.x / tw, v = picture.rect.origin.y / th;
            u2 = (picture.rect.origin.x + areaW) / tw, v2 = (picture.rect.origin.y + areaH) / th;
        }
        // Maps (s, t) of the upright picture (t down) to the texture. Atlases store turned
        // pictures counter-clockwise (top edge on the left), sprite frames clockwise.
        auto texel = [&](float s, float t, float& tu, float& tv) {
            float ps = s, pt = t;
            if (picture.rotated) {
                // Counter-clockwise, the upright top-left (0, 0) is read at (0, 1) and the
                // top-right (1, 0) at (0, 0). Clockwise, they are read at (1, 0) and (1, 1).
                ps = picture.clockwise ? 1 - t : t;
                pt = picture.clockwise ? s : 1 - s;
            }
            tu = u + ps * (u2 - u);
            tv = v + pt * (v2 - v);
            // The flip comes last because everything before it counts v downwards from the top
            // row.
            if (picture.texture->rowsBottomUp()) tv = 1 - tv;
        };

        const int boneIndex = skeleton_.data().slots[static_cast<size_t>(slotIndex)].bone;
        const spine::Bone& bone = skeleton_.bones()[static_cast<size_t>(boneIndex)];
        if (a->kind == spine::AttachmentData::Kind::Region) {
            const std::vector<Vec2> c = corners(bone, *a, picture);
            Quad quad;
            Vertex* vertices[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
            const float st[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                *vertices[i] = base;
                const Vec2 p = world.apply(c[static_cast<size_t>(i)]);
                vertices[i]->x = p.x, vertices[i]->y = p.y;
                texel(st[i][0], st[i][1], vertices[i]->u, vertices[i]->v);
            }
            renderer.drawQuad(quad, state);
            continue;
        }

        meshVertices.assign(a->vertexCount(), base);
        // Weighted vertices vary in length, so a running cursor replaces indexing by i. Each is a
        // bone count followed by that many groups of bone index, x, y and weight; a vertex on two
        // bones takes 9 floats.
        size_t cursor = 0;
        for (size_t i = 0; i < a->vertexCount(); ++i) {
            Vec2 p;
            if (!a->weighted) {
                p = toSkeleton(bone, {a->vertices[i * 2], a->vertices[i * 2 + 1]});
            } else {
                const size_t count = static_cast<size_t>(a->vertices[cursor++]);
                for (size_t k = 0; k < count; ++k, cursor += 4) {
                    const spine::Bone& b = skeleton_.bones()[static_cast<size_t>(a->vertices[cursor])];
                    const Vec2 q = toSkeleton(b, {a->vertices[cursor + 1], a->vertices[cursor + 2]});
                    const float weight = a->vertices[cursor + 3];
                    // Blends the positions each bone would give: x of 10 at weight 0.75 and 20 at
                    // 0.25 make 12.5. Nothing is normalised here, so weights should add up to 1.
                    p.x += q.x * weight;
                    p.y += q.y * weight;
                }
            }
            p = world.apply(p);
            meshVertices[i].x = p.x, meshVertices[i].y = p.y;
            // Mesh coordinates are relative to the upright picture, so the same mapping serves
            // atlas regions and overrides.
            texel(a->uvs[i * 2], a->uvs[i * 2 + 1], meshVertices[i].u, meshVertices[i].v);
        }
        renderer.drawTriangles(meshVertices.data(), meshVertices.size(), a->triangles.data(), a->triangles.size(), state);
    }
}

} // namespace engine
