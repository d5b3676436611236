// Frame time of N sprites through the engine's scene graph and renderer, against a minimal
// batched GL loop that uploads and draws the same quads in one call. Both wait for the GPU
// each frame, so the times compare whole frames. Prints the ratio per N at the end.
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderNames.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr float kWidth = 960, kHeight = 640;

// The renderer and the texture depend on the GL context. It is declared first so that it would be
// destroyed last; main() releases all three by hand in the same order of dependence.
struct World {
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Renderer> renderer;
    RefPtr<Texture> texture;
};

World& world()
{
    static World w = [] {
        World out;
        // The hint has to be set before SDL starts its video driver, so it precedes the creation
        // of the context.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        GraphicsOptions options;
        options.width = int(kWidth);
        options.height = int(kHeight);
        options.hidden = true;
        // Waiting for vertical sync would round frame times up to the display's refresh and hide
        // the difference being measured.
        options.vsync = false;
        std::string error;
        out.context = GraphicsContext::create(options, &error);
        if (!out.context) {
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
            std::exit(1);
        }
        out.renderer = std::make_unique<Renderer>();
        // A small gradient: 31 * 8 = 248, so both colour ramps fit in a byte. The image can be
        // local because the texture is made from it before the lambda returns.
        Image image(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) image.setRgbaAt(x, y, rgba(uint8_t(x * 8), uint8_t(y * 8), 200, 255));
        out.texture = Texture::createWithImage(&image);
        return out;
    }();
    return w;
}

// The fixed seed gives both benchmarks the same layout for the same n, so they cover the same
// pixels. Points lie anywhere in the view, so some quads hang over its edge.
std::vector<Vec2> positions(size_t n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight);
    std::vector<Vec2> out(n);
    for (auto& p : out) p = {x(random), y(random)};
    return out;
}

void BM_EngineSprites(benchmark::State& state)
{
    World& w = world();
    size_t n = size_t(state.range(0));
    RefPtr<Node> root = Node::create();
    for (Vec2 p : positions(n)) {
        Sprite* s = Sprite::createWithTexture(w.texture.get());
        s->setPosition(p);
        root->addChild(s);
    }
    // Drops the pool's references before timing starts; the sprites stay alive as children of
    // root.
    AutoreleasePool::drain();
    Size pixels = w.context->drawableSize();
    for (auto _ : state) {
        w.renderer->beginFrame(pixels, {kWidth, kHeight});
        root->visit(*w.renderer, Transform());
        w.renderer->endFrame();
        // Waits for the GPU, as gl::Finish() does in the other loop. Without it only the
        // submission of commands would be timed.
        w.renderer->finish();
    }
    // Read after the loop, so it describes the last frame. The other benchmark's fixed value of 1
    // is the figure to compare it with.
    state.counters["draw_calls"] = double(w.renderer->lastFrameDrawCalls());
}

void BM_MinimalGL(benchmark::State& state)
{
    World& w = world();
    size_t n = size_t(state.range(0));
    std::vector<Vec2> where = positions(n);
    RefPtr<Program> program = Program::createWithSources(shader::kStandardVertexSource, shader::kStandardFragmentSource);
    std::vector<Vertex> vertices(n * 4);
    // Six indices per quad form two triangles that share an edge: quad 1 gives 4, 5, 6 and 6, 5,
    // 7. The uint16_t cast would wrap from 16,384 quads on (16,384 * 4 = 65,536), so larger
    // arguments need wider indices or several draws.
    std::vector<uint16_t> indices;
    // One draw call needs 16-bit indices below 65536 vertices: 5,000 quads fit.
    for (size_t i = 0; i < n; ++i)
        for (uint16_t k : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(i * 4 + k));
    GLuint buffers[2];
    gl::GenBuffers(2, buffers);
    // Column by column, hence GL_FALSE for transpose in the upload. x from 0 to 960 maps to -1 to
    // 1: 480 * 2 / 960 - 1 = 0. y does the same over 640, with the origin at the bottom left.
    float projection[16] = {2 / kWidth, 0, 0, 0, 0, 2 / kHeight, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    Size pixels = w.context->drawableSize();
    for (auto _ : state) {
        // Shares a context with the engine's renderer, so the loop sets the state it needs in
        // every frame and does not rely on what was left behind.
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::Viewport(0, 0, GLsizei(pixels.width), GLsizei(pixels.height));
        gl::ClearColor(0, 0, 0, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        gl::Enable(GL_BLEND);
        gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The quads never move, yet they are rebuilt and uploaded every frame, so that the
        // baseline also pays for filling and sending vertices.
        for (size_t i = 0; i < n; ++i) {
            // Positions are centres; half of the 32-unit size is taken off to get the lower left
            // corner.
            float x = where[i].x - 16, y = where[i].y - 16;
            // The order is x, y, z, then four colour bytes, then u, v. v is 1 at the lower edge
            // and 0 at the upper, because y grows upwards here.
            vertices[i * 4 + 0] = {x, y, 0, 255, 255, 255, 255, 0, 1};
            vertices[i * 4 + 1] = {x + 32, y, 0, 255, 255, 255, 255, 1, 1};
            vertices[i * 4 + 2] = {x, y + 32, 0, 255, 255, 255, 255, 0, 0};
            vertices[i * 4 + 3] = {x + 32, y + 32, 0, 255, 255, 255, 255, 1, 0};
        }
        gl::UseProgram(program->glName());
        // Uniforms go to the program in use, so this has to follow UseProgram.
        gl::UniformMatrix4fv(program->uniformLocation(shader::kUniformMvp), 1, GL_FALSE, projection);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, w.texture->glName());
        gl::BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // Passing the full size again replaces the buffer's storage, so the driver need not wait
        // for a frame that still reads the old data.
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STREAM_DRAW);
        for (int a : {0, 1, 2}) gl::EnableVertexAttribArray(a);
        // The last argument is a byte offset into the buffer bound to GL_ARRAY_BUFFER at this
        // moment, so the binding must come first. Slots 0, 1 and 2 are position, colour and
        // texture coordinates.
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
        // GL_TRUE scales the bytes to the range 0 to 1, so 255 reaches the shader as 1.0.
        gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
        // With an element buffer bound, the null pointer means offset 0 in it.
        gl::DrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        gl::Finish();
    }
    gl::DeleteBuffers(2, buffers);
    state.counters["draw_calls"] = 1;
}

// The arguments and UseRealTime() become part of the run's name, such as
// BM_EngineSprites/500/real_time. main() looks results up by that text, so change both together.
BENCHMARK(BM_EngineSprites)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimalGL)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time per frame so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Picks out plain runs, leaving aggregates such as means aside, then passes everything on so
    // that the usual table is still printed. Accumulated time is in seconds: 1.2 s over 400
    // iterations is stored as 0.003.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // With repetitions the last one wins; interleaving spreads machine load over both.
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
                cpuSeconds[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int n : {500, 2000, 5000}) {
        std::string engineName = "BM_EngineSprites/" + std::to_string(n) + "/real_time";
        std::string minimalName = "BM_MinimalGL/" + std::to_string(n) + "/real_time";
        // Skips a size that a filter left out; reading the maps with [] first would insert zeros.
        if (!reporter.seconds.count(engineName) || !reporter.seconds.count(minimalName)) continue;
        double engine = reporter.seconds[engineName], minimal = reporter.seconds[minimalName];
        double engineCpu = reporter.cpuSeconds[engineName], minimalCpu = reporter.cpuSeconds[minimalName];
        std::printf("sprites %5d: frame engine %.3f ms / minimal %.3f ms = %.2f (goal <= 1.20); "
                    "main-thread CPU %.3f / %.3f ms = %.2f\n",
                    n, engine * 1e3, minimal * 1e3, engine / minimal, engineCpu * 1e3, minimalCpu * 1e3,
                    engineCpu / minimalCpu);
    }
    // GL objects have to be released while their context still exists, so the context goes last.
    // Leaving this to static destruction would put it after main(), with no control over what else
    // is already gone.
    world().renderer.reset();
    world().texture = nullptr;
    Program::purgeStandard();
    world().context.reset();
    benchmark::Shutdown();
    return 0;
}
