/*
 * Owns one GL texture name together with its size and filter choice. The factories and
 * updateWithImage record the size first and then go through upload, which creates the name on
 * demand and ends in applyFilter. Each GL step is skipped when GL is unavailable, while size and
 * flags are still kept. A name counts only within the context generation it was created in.
 */
#include "engine/render/Texture.h"

#include "engine/render/GL.h"
#include "engine/render/Image.h"

namespace engine {

Texture* Texture::createWithImage(const Image* image)
{
    if (!image || image->empty()) return nullptr;
    Texture* texture = makeAutoreleased<Texture>();
    texture->width_ = image->width();
    texture->height_ = image->height();
    texture->upload(image->pixels().data());
    return texture;
}

Texture* Texture::createSizeOnly(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    Texture* texture = makeAutoreleased<Texture>();
    texture->width_ = width;
    texture->height_ = height;
    return texture;
}

Texture* Texture::createEmpty(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    Texture* texture = makeAutoreleased<Texture>();
    texture->width_ = width;
    texture->height_ = height;
    texture->upload(nullptr);
    return texture;
}

Texture::~Texture()
{
    // After a context change the old number may belong to a different texture, so only a name from
    // the current generation is deleted.
    if (name_ && gl::available() && contextGeneration_ == gl::contextGeneration()) {
        GLuint name = name_;
        gl::DeleteTextures(1, &name);
    }
}

void Texture::upload(const unsigned char* rgba)
{
    if (!gl::available()) return;
    // An existing name is reused, so replacing the pixels keeps glName() unchanged within one
    // context.
    if (!name_ || contextGeneration_ != gl::contextGeneration()) {
        GLuint name = 0;
        gl::GenTextures(1, &name);
        name_ = name;
        contextGeneration_ = gl::contextGeneration();
    }
    gl::BindTexture(GL_TEXTURE_2D, name_);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter expects mipmaps, and only level 0 is uploaded, so the texture
    // could not be sampled properly without this.
    applyFilter();
}

void Texture::applyFilter()
{
    if (!name_ || !gl::available()) return;
    gl::BindTexture(GL_TEXTURE_2D, name_);
    GLint filter = aliased_ ? GL_NEAREST : GL_LINEAR;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture::setAliasTexParameters()
{
    aliased_ = true;
    applyFilter();
}

void Texture::setAntiAliasTexParameters()
{
    aliased_ = false;
    applyFilter();
}

void Texture::updateWithImage(const Image* image)
{
    if (!image || image->empty()) return;
    width_ = image->width();
    height_ = image->height();
    // Image rows run top-down, so a flag left from use as a render target must be cleared.
    rowsBottomUp_ = false;
    upload(image->pixels().data());
}

} // namespace engine
