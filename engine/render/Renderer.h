#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

class Image;
class Program;
class Texture;

// One vertex of the standard program: design-space position, colour (not premultiplied)
// and texture coordinates.
struct Vertex {
    float x = 0, y = 0, z = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// Four corners in triangle-strip order.
struct Quad {
    Vertex bl, br, tl, tr;
};

// What a batch shares. Consecutive draws with equal states go into one draw call.
struct DrawState {
    const Texture* texture = nullptr;  // none = plain white
    const Texture* overlay = nullptr;  // texture unit 1, for programs that sample u_overlayTexture
    Program* program = nullptr;        // none = the standard program
    BlendFunc blend;
};

// Batches textured, coloured triangles in design space and draws them through GL. Owns the
// frame's render target stack (window, then render textures) and the stencil levels of
// clipping nodes. Requires a current GL context.
class Renderer {
public:
    Renderer();
    ~Renderer();
    // The renderer of the running program; none in runs without GL. Render textures draw
    // through it outside the frame too.
    static Renderer* active();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts a frame on the window's framebuffer: `pixels` is the framebuffer size and
    // `design` the visible design size that maps onto it.
    void beginFrame(Size pixels, Size design, Color4F clear = {0, 0, 0, 1});
    void endFrame();

    void drawQuad(const Quad& quad, const DrawState& state);
    void drawTriangles(const Vertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                       const DrawState& state);
    // Sends what is batched. Callers that issue GL themselves flush first.
    void flush();
    // Flushes and waits until the GPU has drawn everything (benchmarks, read-backs).
    void finish();

    // Draw calls issued since the frame began, and in the last finished frame.
    unsigned drawCalls() const { return drawCalls_; }
    unsigned lastFrameDrawCalls() const { return lastFrameDrawCalls_; }

    // Render targets: an offscreen framebuffer of `pixels` onto which `design` maps.
    void pushTarget(unsigned framebuffer, Size pixels, Size design);
    void popTarget();
    // Clears the current target (colour and stencil).
    void clear(Color4F color);

    // Children drawn between these show only inside the quadrilateral (design space);
    // nested calls intersect. Each push must be matched by a pop with the same corners.
    void pushClip(const std::array<Vec2, 4>& corners);
    void popClip(const std::array<Vec2, 4>& corners);
    int clipDepth() const;

    // Pixels of the current target, in target pixels with (0, 0) at the bottom left; the
    // image has its rows top-down.
    Image* readPixels(int x, int y, int width, int height);

    const std::array<float, 16>& projection() const;
    Size designSize() const;
    unsigned currentFramebuffer() const { return targets_.back().framebuffer; }
    Texture* whiteTexture() const { return white_.get(); }
    void flushIfUsing(const Program* program);

private:
    struct Target {
        unsigned framebuffer = 0;
        Size pixels;
        Size design;
        std::array<float, 16> projection{};
        int clipDepth = 0;
    };
    void applyTarget(const Target& target);
    bool sameBatch(const DrawState& state) const;
    void beginBatch(const DrawState& state);
    void drawClipShape(const std::array<Vec2, 4>& corners);

    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    DrawState batch_;
    unsigned batchProgramGeneration_ = 0;
    bool batchOpen_ = false;
    bool flushing_ = false;
    std::vector<Target> targets_;
    RefPtr<Texture> white_;
    RefPtr<Program> standard_;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    unsigned drawCalls_ = 0;
    unsigned lastFrameDrawCalls_ = 0;
};

} // namespace engine
