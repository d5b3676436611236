// The title's atlas from file to GL texture (PNG decode and upload), the bulk of a cold start
// to the first title frame. Reads the sample content of this build unless GDT_BENCH_ATLAS
// names another PNG (to compare two generations of the content).
#include "engine/Ref.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace engine;

namespace {

std::string atlasPath()
{
    if (const char* path = std::getenv("GDT_BENCH_ATLAS"))
        return path;
    return std::string(GDT_BINARY_DIR_DEFAULT) + "/tests/support/sample-content/app/GDT_images.png";
}

GraphicsContext& context()
{
    static std::unique_ptr<GraphicsContext> context = [] {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        GraphicsOptions options;
        options.hidden = true;
        options.vsync = false;
        std::string error;
        auto created = GraphicsContext::create(options, &error);
        if (!created) {
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
            std::exit(1);
        }
        return created;
    }();
    return *context;
}

void BM_TitleAtlasLoad(benchmark::State& state)
{
    context();
    const std::string path = atlasPath();
    int width = 0, height = 0;
    for (auto _ : state) {
        RefPtr<Image> image(Image::createWithFile(path));
        if (!image) {
            state.SkipWithError(("cannot read " + path).c_str());
            return;
        }
        RefPtr<Texture> texture(Texture::createWithImage(image.get()));
        benchmark::DoNotOptimize(texture.get());
        width = image->width();
        height = image->height();
        texture = nullptr;
        image = nullptr;
        AutoreleasePool::drain();
    }
    state.counters["pixels"] = double(width) * height;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

} // namespace

BENCHMARK(BM_TitleAtlasLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
