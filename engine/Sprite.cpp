/*
 * Turns a texture, a pixel rectangle and optional frame data into a quad and hands it to the
 * renderer. The makers and setters lead to updateQuad, which recomputes corners and texture
 * coordinates from the rectangle, offset, flips, content size and texture size. The result stays
 * in node space; draw takes a copy through worldQuad, which places and colours it, and pairs it
 * with drawState. Code that changes one of those inputs must call updateQuad afterwards, or the
 * old quad is drawn.
 */
#include "engine/Sprite.h"

#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/render/Program.h"
#include "engine/render/Texture.h"

#include <utility>

namespace engine {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }
Sprite::~Sprite() = default;

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& file)
{
    auto* sprite = makeAutoreleased<Sprite>();
    return sprite->initWithFile(file) ? sprite : nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name)
{
    // A null frame passes straight through and comes back as a null sprite.
    return createWithSpriteFrame(SpriteFrameCache::shared().spriteFrameByName(name));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) return nullptr;
    auto* sprite = makeAutoreleased<Sprite>();
    return sprite->initWithSpriteFrame(frame) ? sprite : nullptr;
}

Sprite* Sprite::createWithTexture(Texture* texture)
{
    if (!texture) return nullptr;
    return createWithTexture(texture, Rect(0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())));
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect, bool rotated)
{
    if (!texture) return nullptr;
    auto* sprite = makeAutoreleased<Sprite>();
    return sprite->initWithTexture(texture, rect, rotated) ? sprite : nullptr;
}

bool Sprite::initWithFile(const std::string& file)
{
    Texture* texture = TextureCache::shared().addImage(file);
    if (!texture) return false;
    // Remembered only once the texture has loaded; displayedImageName uses it when no frame name
    // applies.
    imageName_ = file;
    return initWithTexture(texture, Rect(0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    // A frame without a texture is refused here, whereas setSpriteFrame would accept it.
    if (!frame || !frame->texture()) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect, bool rotated)
{
    if (!texture) return false;
    texture_ = texture;
    setTextureRect(rect, rotated, rect.size);
    return true;
}

void Sprite::setTexture(Texture* texture)
{
    texture_ = texture;
    // A sprite that already has a rectangle or a content size keeps it. The quad still has to be
    // rebuilt, because texture coordinates are fractions of the new texture's size.
    if (texture && rect_.size.width == 0 && rect_.size.height == 0 && contentSize() == Size())
        setTextureRect(Rect(0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())));
    else
        updateQuad();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    rect_ = rect;
    rectRotated_ = rotated;
    // Set before updateQuad, which centres the rectangle within the content size.
    setContentSize(untrimmedSize);
    updateQuad();
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame) return;
    // Texture and offset must be in place before setTextureRect, which builds the quad from them.
    frame_ = frame;
    texture_ = frame->texture();
    offset_ = frame->offset();
    setTextureRect(frame->rect(), frame->isRotated(), frame->originalSize());
}

bool Sprite::setSpriteFrame(const std::string& frameName)
{
    SpriteFrame* frame = SpriteFrameCache::shared().spriteFrameByName(frameName);
    if (!frame) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const
{
    // Compares texture and rectangle, not the frame pointer, so two frames showing the same area
    // both count as displayed.
    return frame && frame->texture() == texture_.get() && frame->rect() == rect_;
}

void Sprite::setFlipX(bool flip)
{
    flipX_ = flip;
    updateQuad();
}

void Sprite::setFlipY(bool flip)
{
    flipY_ = flip;
    updateQuad();
}

// Program and overlay do not enter the geometry, so no quad update is needed.
void Sprite::setProgram(Program* program) { program_ = program; }
void Sprite::setOverlayTexture(Texture* texture) { overlay_ = texture; }

void Sprite::updateQuad()
{
    Size content = contentSize();
    // The offset runs from the centre of the untrimmed box and is mirrored with the image. With
    // content width 100, rectangle width 60 and offset 10, x spans 30 to 90; flipped it spans 10
    // to 70, the exact mirror.
    Vec2 relative(flipX_ ? -offset_.x : offset_.x, flipY_ ? -offset_.y : offset_.y);
    float x1 = relative.x + (content.width - rect_.size.width) / 2;
    float y1 = relative.y + (content.height - rect_.size.height) / 2;
    float x2 = x1 + rect_.size.width;
    float y2 = y1 + rect_.size.height;
    quad_.bl.x = x1, quad_.bl.y = y1;
    quad_.br.x = x2, quad_.br.y = y1;
    quad_.tl.x = x1, quad_.tl.y = y2;
    quad_.tr.x = x2, quad_.tr.y = y2;

    // A missing texture or a zero size counts as 1, which avoids dividing by zero below.
    float tw = texture_ ? float(texture_->pixelWidth()) : 1;
    float th = texture_ ? float(texture_->pixelHeight()) : 1;
    if (tw <= 0) tw = 1;
    if (th <= 0) th = 1;
    // The image lies turned clockwise in the texture, so its area is height wide and width tall. A
    // 60 by 40 rectangle at the origin of a 200 by 100 texture ends at u = 40/200 = 0.2 and v =
    // 60/100 = 0.6. The image's horizontal axis runs along v, so flipX swaps top and bottom.
    if (rectRotated_) {
        float left = rect_.origin.x / tw, right = (rect_.origin.x + rect_.size.height) / tw;
        float top = rect_.origin.y / th, bottom = (rect_.origin.y + rect_.size.width) / th;
        if (flipX_) std::swap(top, bottom);
        if (flipY_) std::swap(left, right);
        quad_.bl.u = left, quad_.bl.v = top;
        quad_.br.u = left, quad_.br.v = bottom;
        quad_.tl.u = right, quad_.tl.v = top;
        quad_.tr.u = right, quad_.tr.v = bottom;
    } else {
        float left = rect_.origin.x / tw, right = (rect_.origin.x + rect_.size.width) / tw;
        float top = rect_.origin.y / th, bottom = (rect_.origin.y + rect_.size.height) / th;
        if (flipX_) std::swap(left, right);
        if (flipY_) std::swap(top, bottom);
        // v grows downwards from the texture's top row, so the lower corners take the larger
        // value, bottom.
        quad_.bl.u = left, quad_.bl.v = bottom;
        quad_.br.u = right, quad_.br.v = bottom;
        quad_.tl.u = left, quad_.tl.v = top;
        quad_.tr.u = right, quad_.tr.v = top;
    }
    // Here v counts from the other end, so 0.25 becomes 0.75. Done last, it covers both layouts
    // and the flips.
    if (texture_ && texture_->rowsBottomUp()) {
        for (Vertex* v : {&quad_.bl, &quad_.br, &quad_.tl, &quad_.tr}) v->v = 1 - v->v;
    }
}

Quad Sprite::worldQuad(const Transform& world) const
{
    // Works on a copy, so quad_ stays in node space and the transform does not pile up from draw
    // to draw.
    Quad q = quad_;
    Color3B c = drawColor();
    uint8_t a = displayedOpacity();
    for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        Vec2 p = world.apply({v->x, v->y});
        v->x = p.x;
        v->y = p.y;
        v->r = c.r, v->g = c.g, v->b = c.b, v->a = a;
    }
    return q;
}

DrawState Sprite::drawState() const
{
    DrawState state;
    state.texture = texture_.get();
    state.overlay = overlay_.get();
    state.program = program_.get();
    state.blend = blend_;
    return state;
}

void Sprite::draw(Renderer& renderer, const Transform& world)
{
    // A missing texture or an empty rectangle draws nothing.
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    renderer.drawQuad(worldQuad(world), drawState());
}

std::string Sprite::displayedImageName() const
{
    // frame_ stays set when the texture or rectangle is changed directly, so its name counts only
    // while that frame is still what is shown.
    if (frame_ && isFrameDisplayed(frame_.get()) && !frame_->name().empty()) return frame_->name();
    if (!imageName_.empty()) return imageName_;
    if (texture_) return TextureCache::shared().keyForTexture(texture_.get());
    return {};
}

} // namespace engine
