/*
 * Wraps a texture in a framebuffer so that nodes can be drawn into it, and shows the result
 * through a child sprite. begin pushes the framebuffer onto the active renderer and end pops it; a
 * non-null drawing_ marks the span between them. drawNode works only inside that span, while clear
 * and newImage set up the target themselves when needed. Without a framebuffer begin fails, and
 * the drawing calls do nothing.
 */
#include "engine/RenderTexture.h"

#include "engine/Sprite.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

RenderTexture::RenderTexture() { setAnchorPoint({0.5f, 0.5f}); }

RenderTexture::~RenderTexture()
{
    // Pops the target first, so the renderer is not left drawing into a framebuffer about to be
    // deleted.
    if (drawing_) end();
    // GL names belong to the context that made them. After a context change the same numbers may
    // name other objects, so they are not deleted.
    if (framebuffer_ && gl::available() && contextGeneration_ == gl::contextGeneration()) {
        GLuint fb = framebuffer_, rb = stencil_;
        gl::DeleteFramebuffers(1, &fb);
        if (rb) gl::DeleteRenderbuffers(1, &rb);
    }
}

RenderTexture* RenderTexture::create(int width, int height)
{
    auto* rt = makeAutoreleased<RenderTexture>();
    // A failed object is already in the autorelease pool, which will free it.
    return rt->init(width, height) ? rt : nullptr;
}

bool RenderTexture::init(int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    setContentSize({float(width), float(height)});
    texture_ = gl::available() ? Texture::createEmpty(width, height) : Texture::createSizeOnly(width, height);
    if (!texture_) return false;
    // GL puts the origin of a framebuffer at the lower left, so the first row in memory is the
    // bottom one.
    texture_->setRowsBottomUp(true);
    if (gl::available()) {
        GLint previous = 0;
        // The current binding is restored below, so a picture can be created while another target
        // is in use.
        gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fb = 0, rb = 0;
        gl::GenFramebuffers(1, &fb);
        gl::BindFramebuffer(GL_FRAMEBUFFER, fb);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->glName(), 0);
        // Clipping nodes drawn into the picture need a stencil buffer of their own.
        gl::GenRenderbuffers(1, &rb);
        gl::BindRenderbuffer(GL_RENDERBUFFER, rb);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        // One buffer holds both depth and stencil, so it is attached at both points.
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
        bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        // Stored before the completeness check returns, so that the destructor also frees the
        // names after a failure.
        framebuffer_ = fb;
        stencil_ = rb;
        contextGeneration_ = gl::contextGeneration();
        if (!complete) return false;
    }
    sprite_ = Sprite::createWithTexture(texture_.get());
    // Centres the sprite in the content box: a 200 by 100 picture puts it at (100, 50).
    sprite_->setPosition({width / 2.0f, height / 2.0f});
    addChild(sprite_.get());
    clear({0, 0, 0, 0});
    return true;
}

bool RenderTexture::begin()
{
    Renderer* renderer = Renderer::active();
    // Spans do not nest: a second begin before end returns false and leaves the first one open.
    if (!renderer || !framebuffer_ || drawing_) return false;
    drawing_ = renderer;
    renderer->pushTarget(framebuffer_, {float(width_), float(height_)}, {float(width_), float(height_)});
    return true;
}

bool RenderTexture::beginWithClear(const Color4F& color)
{
    if (!begin()) return false;
    drawing_->clear(color);
    return true;
}

void RenderTexture::drawNode(Node* node, const Vec2& shift)
{
    if (!drawing_ || !node) return;
    Transform moved;
    moved.tx = shift.x;
    moved.ty = shift.y;
    // The subtree is drawn as if it hung from the root: its own parents do not move it.
    node->visit(*drawing_, moved);
}

void RenderTexture::end()
{
    if (!drawing_) return;
    drawing_->popTarget();
    drawing_ = nullptr;
}

void RenderTexture::clear(const Color4F& color)
{
    // Within an open span the clear leaves it open; otherwise it opens and closes one of its own.
    bool started = drawing_ == nullptr;
    if (started && !begin()) return;
    drawing_->clear(color);
    if (started) end();
}

Image* RenderTexture::newImage() const
{
    Renderer* renderer = Renderer::active();
    if (!renderer || !framebuffer_) return Image::createWithPixels(width_, height_, std::vector<uint8_t>(size_t(width_) * size_t(height_) * 4, 0));
    // Pushes only when the picture is not already the current target, so reading also works
    // between begin and end, and the pop matches the push.
    bool pushed = renderer->currentFramebuffer() != framebuffer_;
    if (pushed) renderer->pushTarget(framebuffer_, {float(width_), float(height_)}, {float(width_), float(height_)});
    Image* image = renderer->readPixels(0, 0, width_, height_);
    if (pushed) renderer->popTarget();
    return image;
}

bool RenderTexture::saveToFile(const std::string& path) const
{
    Image* image = newImage();
    return image && image->saveToFile(path);
}

} // namespace engine
