/*
 * Queues quads and triangles in CPU arrays and sends each run with equal state as one indexed
 * draw. The draw methods append to the open batch or start another through beginBatch(), which
 * flushes the old one; flush() sets the matrix, binds the textures, uploads the arrays and draws.
 * Pushing or popping a target or clip flushes first, so queued geometry is drawn under the state
 * it was queued with. The batch holds plain pointers, so its textures and program must outlive the
 * next flush. The target stack keeps a bottom entry, on which projection() and its neighbours
 * rely.
 */
#include "engine/render/Renderer.h"

#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Program.h"
#include "engine/render/ShaderNames.h"
#include "engine/render/Texture.h"

#include <cstddef>

namespace engine {

namespace {

// Design x from 0 to w maps to -1 to 1: with w = 800, x = 600 gives 600 * 2 / 800 - 1 = 0.5. A
// side that is not positive counts as 1 to avoid dividing by zero.
std::array<float, 16> ortho(Size design)
{
    float w = design.width > 0 ? design.width : 1;
    float h = design.height > 0 ? design.height : 1;
    // Column-major; z in [-1024, 1024] leaves room for vertex z values.
    return {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
}

// Index data is 16-bit: a batch is sent before it would address more vertices.
constexpr size_t kMaxBatchVertices = 65532;

Renderer* g_active = nullptr;

} // namespace

// Uniform values live in the program, so quads already batched with it must be drawn before a
// value changes under them.
void flushBeforeProgramChange(const Program* program)
{
    if (g_active) g_active->flushIfUsing(program);
}

Renderer* Renderer::active() { return g_active; }

void Renderer::flushIfUsing(const Program* program)
{
    // flush() sets the matrix uniform, which leads back here; `flushing_` stops it from calling
    // itself again.
    if (!flushing_ && batchOpen_ && batch_.program == program && !indices_.empty()) flush();
}

Renderer::Renderer()
{
    GLuint buffers[2] = {};
    gl::GenBuffers(2, buffers);
    vertexBuffer_ = buffers[0];
    indexBuffer_ = buffers[1];
    standard_ = Program::standard();
    auto* white = Image::createWithPixels(1, 1, {255, 255, 255, 255});
    white_ = Texture::createWithImage(white);
    vertices_.reserve(4096);
    indices_.reserve(6144);
    targets_.push_back({});
    g_active = this;
}

Renderer::~Renderer()
{
    if (g_active == this) g_active = nullptr;
    if (gl::available()) {
        GLuint buffers[2] = {vertexBuffer_, indexBuffer_};
        gl::DeleteBuffers(2, buffers);
    }
}

void Renderer::beginFrame(Size pixels, Size design, Color4F clearColor)
{
    lastFrameDrawCalls_ = drawCalls_;
    drawCalls_ = 0;
    // Anything still queued is dropped, not drawn. Closing the batch also keeps its old pointers
    // from being matched against new draws.
    vertices_.clear();
    indices_.clear();
    batchOpen_ = false;
    targets_.clear();
    Target window;
    window.pixels = pixels;
    window.design = design;
    window.projection = ortho(design);
    targets_.push_back(window);
    applyTarget(window);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_STENCIL_TEST);
    gl::Enable(GL_BLEND);
    clear(clearColor);
}

void Renderer::endFrame()
{
    flush();
    while (targets_.size() > 1) popTarget();
    lastFrameDrawCalls_ = drawCalls_;
}

void Renderer::applyTarget(const Target& target)
{
    gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Render textures may be drawn before the first frame set any state.
    gl::Enable(GL_BLEND);
    gl::Viewport(0, 0, GLsizei(target.pixels.width), GLsizei(target.pixels.height));
    if (target.clipDepth > 0) {
        gl::Enable(GL_STENCIL_TEST);
        // A target keeps its own clip depth, so returning to it restores the test its clips had
        // set.
        gl::StencilFunc(GL_EQUAL, target.clipDepth, 0xFF);
        gl::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        gl::Disable(GL_STENCIL_TEST);
    }
}

void Renderer::clear(Color4F color)
{
    flush();
    gl::ClearColor(color.r, color.g, color.b, color.a);
    gl::ClearStencil(0);
    gl::StencilMask(0xFF);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool Renderer::sameBatch(const DrawState& state) const
{
    Program* program = state.program ? state.program : standard_.get();
    const Texture* texture = state.texture ? state.texture : white_.get();
    // Missing textures and programs are replaced as in beginBatch(), so no texture and an explicit
    // white one match. A changed generation means a uniform was set since the batch began.
    return batchOpen_ && batch_.texture == texture && batch_.overlay == state.overlay && batch_.program == program
        && batch_.blend == state.blend && program->generation() == batchProgramGeneration_;
}

void Renderer::beginBatch(const DrawState& state)
{
    flush();
    batch_ = state;
    if (!batch_.program) batch_.program = standard_.get();
    if (!batch_.texture) batch_.texture = white_.get();
    batchProgramGeneration_ = batch_.program->generation();
    batchOpen_ = true;
}

void Renderer::drawQuad(const Quad& quad, const DrawState& state)
{
    // A full batch is sent even if the state is equal. The limit is 16383 quads, so the last base
    // is 65528 and its highest index, 65531, fits 16 bits.
    if (!sameBatch(state) || vertices_.size() + 4 > kMaxBatchVertices) beginBatch(state);
    // Read after beginBatch(), which may have emptied the array. With 8 vertices queued the quad
    // gets indices 8, 9, 10, 10, 9, 11.
    auto base = uint16_t(vertices_.size());
    vertices_.push_back(quad.bl);
    vertices_.push_back(quad.br);
    vertices_.push_back(quad.tl);
    vertices_.push_back(quad.tr);
    const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t i : order) indices_.push_back(uint16_t(base + i));
}

void Renderer::drawTriangles(const Vertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                             const DrawState& state)
{
    // A mesh too big for one batch is dropped whole, not split.
    if (vertexCount == 0 || indexCount == 0 || vertexCount > kMaxBatchVertices) return;
    if (!sameBatch(state) || vertices_.size() + vertexCount > kMaxBatchVertices) beginBatch(state);
    auto base = uint16_t(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) continue;
        indices_.push_back(uint16_t(base + indices[i]));
    }
}

void Renderer::flush()
{
    if (!batchOpen_ || indices_.empty()) {
        vertices_.clear();
        indices_.clear();
        return;
    }
    Program* program = batch_.program;
    flushing_ = true;
    // The matrix comes from the target on top of the stack, so that stack must not change while
    // geometry is queued.
    program->setUniformMat4(shader::kUniformMvp, projection());
    flushing_ = false;
    program->use();
    // Setting the matrix must not split the next batch on its own.
    batchProgramGeneration_ = program->generation();

    if (batch_.overlay) {
        gl::ActiveTexture(GL_TEXTURE1);
        gl::BindTexture(GL_TEXTURE_2D, batch_.overlay->glName());
    }
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, batch_.texture->glName());
    gl::BlendFunc(batch_.blend.src, batch_.blend.dst);

    gl::BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint16_t)), indices_.data(),
                   GL_STREAM_DRAW);
    gl::EnableVertexAttribArray(shader::kLocationPosition);
    gl::EnableVertexAttribArray(shader::kLocationColor);
    gl::EnableVertexAttribArray(shader::kLocationTexCoord);
    // The pointers refer to the buffer bound to GL_ARRAY_BUFFER at this moment, so the binding
    // above must come first.
    gl::VertexAttribPointer(shader::kLocationPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl::VertexAttribPointer(shader::kLocationColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                            reinterpret_cast<void*>(offsetof(Vertex, r)));
    gl::VertexAttribPointer(shader::kLocationTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<void*>(offsetof(Vertex, u)));
    gl::DrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

void Renderer::finish()
{
    flush();
    gl::Finish();
}

void Renderer::pushTarget(unsigned framebuffer, Size pixels, Size design)
{
    flush();
    Target target;
    target.framebuffer = framebuffer;
    target.pixels = pixels;
    target.design = design;
    target.projection = ortho(design);
    targets_.push_back(target);
    applyTarget(target);
}

void Renderer::popTarget()
{
    if (targets_.size() <= 1) return;
    // projection() must still be that of the outgoing target, so the flush precedes the pop.
    flush();
    targets_.pop_back();
    applyTarget(targets_.back());
}

const std::array<float, 16>& Renderer::projection() const { return targets_.back().projection; }
Size Renderer::designSize() const { return targets_.back().design; }
int Renderer::clipDepth() const { return targets_.back().clipDepth; }

void Renderer::drawClipShape(const std::array<Vec2, 4>& c)
{
    Quad quad;
    quad.bl.x = c[0].x, quad.bl.y = c[0].y;
    quad.br.x = c[1].x, quad.br.y = c[1].y;
    // The corners run round the shape while a Quad runs in strip order, so the top two change
    // places.
    quad.tl.x = c[3].x, quad.tl.y = c[3].y;
    quad.tr.x = c[2].x, quad.tr.y = c[2].y;
    DrawState state;
    drawQuad(quad, state);
    // Drawn at once, while the caller's stencil and colour mask settings hold.
    flush();
}

// corners: bottom-left, bottom-right, top-right, top-left.
void Renderer::pushClip(const std::array<Vec2, 4>& corners)
{
    flush();
    Target& target = targets_.back();
    gl::Enable(GL_STENCIL_TEST);
    gl::StencilMask(0xFF);
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Only pixels at the current depth, inside the outer shapes, are raised. From depth 1 the
    // overlap goes to 2, while a pixel outside the outer shape stays at 0; the later EQUAL test
    // against 2 then passes just the overlap.
    gl::StencilFunc(GL_EQUAL, target.clipDepth, 0xFF);
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    drawClipShape(corners);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ++target.clipDepth;
    gl::StencilFunc(GL_EQUAL, target.clipDepth, 0xFF);
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Renderer::popClip(const std::array<Vec2, 4>& corners)
{
    flush();
    Target& target = targets_.back();
    if (target.clipDepth <= 0) return;
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::StencilFunc(GL_EQUAL, target.clipDepth, 0xFF);
    // Undoes the push: pixels at 2 go back to 1. Different corners would leave some at 2, and a
    // later clip would misread them.
    gl::StencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    drawClipShape(corners);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    --target.clipDepth;
    applyTarget(target);
}

Image* Renderer::readPixels(int x, int y, int width, int height)
{
    flush();
    if (width <= 0 || height <= 0) return nullptr;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Image* image = Image::createWithPixels(width, height, std::move(pixels));
    // GL returns the bottom row first, while Image keeps rows top-down.
    if (image) image->flipVertically();
    return image;
}

} // namespace engine
