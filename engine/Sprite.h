#pragma once

#include "engine/Node.h"
#include "engine/render/Renderer.h"

#include <string>

namespace engine {

class Program;
class SpriteFrame;
class Texture;

// A textured quad. Makers return none when the file or frame cannot be found, so callers can
// fall back. Anchored at its centre by default.
class Sprite : public Node {
public:
    Sprite();
    ~Sprite() override;

    // An empty sprite that shows nothing until it gets a texture.
    static Sprite* create();
    // An image file through the search paths or a full path.
    static Sprite* create(const std::string& file);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // The whole texture, or a rectangle of it (texture pixels).
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect, bool rotated = false);

    bool initWithFile(const std::string& file);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithTexture(Texture* texture, const Rect& rect, bool rotated = false);

    // Keeps the current rectangle; with no rectangle yet the whole texture is shown.
    void setTexture(Texture* texture);
    Texture* texture() const { return texture_.get(); }
    // A zero rectangle shows nothing. The content size becomes the rectangle's size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& textureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }

    void setSpriteFrame(SpriteFrame* frame);
    // False when the frame is unknown; the sprite is then unchanged.
    bool setSpriteFrame(const std::string& frameName);
    void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    bool isFrameDisplayed(const SpriteFrame* frame) const;
    SpriteFrame* displayFrame() const { return frame_.get(); }

    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& blendFunc() const { return blend_; }
    // None = the standard program.
    void setProgram(Program* program);
    Program* program() const { return program_.get(); }
    // Bound on texture unit 1 for programs that sample u_overlayTexture.
    void setOverlayTexture(Texture* texture);
    Texture* overlayTexture() const { return overlay_.get(); }

    // The quad in node space, with the colour and opacity of the last draw.
    const Quad& quad() const { return quad_; }
    // The quad in world space with the current colour and displayed opacity.
    Quad worldQuad(const Transform& world) const;
    // Texture (unit 0), overlay (unit 1), program and blend of the next draw. Kinds whose
    // program samples other textures than the one that sized the quad override it.
    virtual DrawState drawState() const;

    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "Sprite"; }
    std::string displayedImageName() const override;

protected:
    void updateQuad();
    // The vertex colour; kinds that bake their colour into the texture draw white.
    virtual Color3B drawColor() const { return color(); }
    // Name shown in scene dumps when no frame name applies.
    void setImageName(std::string name) { imageName_ = std::move(name); }

private:
    RefPtr<Texture> texture_;
    RefPtr<Texture> overlay_;
    RefPtr<SpriteFrame> frame_;
    RefPtr<Program> program_;
    Rect rect_;
    bool rectRotated_ = false;
    Vec2 offset_;
    bool flipX_ = false;
    bool flipY_ = false;
    BlendFunc blend_;
    Quad quad_;
    std::string imageName_;
};

} // namespace engine
