#pragma once

#include "engine/Node.h"

#include <string>

namespace engine {

class Image;
class Renderer;
class Sprite;
class Texture;

// An offscreen picture of w × h units (one pixel a unit) that subtrees can be drawn into, and
// a node that shows it through its sprite. The node's position is the picture's centre, so
// scaling it zooms about the centre.
//
// Drawing goes through the active renderer, also outside the frame. Without GL the node, its
// sprite and the texture size still exist; drawing does nothing and read-backs are transparent.
class RenderTexture : public Node {
public:
    RenderTexture();
    ~RenderTexture() override;
    // None for a non-positive size.
    static RenderTexture* create(int width, int height);

    // Starts drawing into the picture (keeping what it holds); false without a renderer.
    bool begin();
    bool beginWithClear(const Color4F& color);
    // Draws a subtree as if the picture were the screen, moved by `shift`.
    void drawNode(Node* node, const Vec2& shift = {});
    void end();
    // Outside begin/end: sets every pixel ("fill" with an opaque colour, clear with a
    // transparent one).
    void clear(const Color4F& color);

    Sprite* sprite() const { return sprite_.get(); }
    Texture* texture() const { return texture_.get(); }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }

    // The picture with its rows top-down.
    Image* newImage() const;
    bool saveToFile(const std::string& path) const;

    std::string kindName() const override { return "RenderTexture"; }

private:
    bool init(int width, int height);

    RefPtr<Texture> texture_;
    RefPtr<Sprite> sprite_;
    unsigned framebuffer_ = 0;
    unsigned stencil_ = 0;
    unsigned contextGeneration_ = 0;
    int width_ = 0;
    int height_ = 0;
    Renderer* drawing_ = nullptr;
};

} // namespace engine
