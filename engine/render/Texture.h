#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Image;

// A GL texture and its size in pixels. Without GL (runs with rendering off) the object still
// exists and keeps its size, so layout that reads texture sizes behaves the same.
class Texture : public Ref {
public:
    Texture() = default;
    static Texture* createWithImage(const Image* image);
    // Keeps only the size: what a run without GL makes instead of uploading pixels.
    static Texture* createSizeOnly(int width, int height);
    // Transparent, for render targets.
    static Texture* createEmpty(int width, int height);
    ~Texture() override;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    Size contentSize() const { return {float(width_), float(height_)}; }
    // 0 without GL.
    unsigned glName() const { return name_; }

    // Nearest ("aliased") or linear sampling.
    void setAliasTexParameters();
    void setAntiAliasTexParameters();
    bool isAliased() const { return aliased_; }

    // Render targets hold their rows bottom-up (GL's order); sprites showing them flip their
    // texture coordinates so every texture appears upright.
    bool rowsBottomUp() const { return rowsBottomUp_; }
    void setRowsBottomUp(bool value) { rowsBottomUp_ = value; }

    // Replaces the pixels; the size follows the image.
    void updateWithImage(const Image* image);

private:
    void upload(const unsigned char* rgba);
    void applyFilter();

    unsigned name_ = 0;
    unsigned contextGeneration_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool aliased_ = false;
    bool rowsBottomUp_ = false;
};

} // namespace engine
