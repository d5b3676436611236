// Picture, transition, effect and sound commands of scenes of 1,000 to 100,000 lines stepped in
// skip mode (cost per line; it should not grow with the length), and the frame time of the
// stage under each shader transition against the same stage with a plain sprite over it.
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "script/ScriptLauncher.h"
#include "script/TKSAlphaMaskSprite.h"
#include "script/TKSBlindSprite.h"
#include "script/TKSColortransformSprite.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Measures the stage in two separate ways. The first steps a launcher in skip mode through a long
// scene of picture and sound commands, with no drawing, until its last message appears. The second
// draws frames of a full-stage picture with a transition sprite on top, using a hidden graphics
// context that is made on first use and then shared by the runs.
const std::string kSample = GDT_SAMPLE_DIR;
const std::string kStory = kSample + "/serve/story_sample";

// Lines cycling through every picture, transition, effect and sound command of the sample.
std::string makeScene(int lines)
{
    // The order matters, because commands with an id refer back to one another: effect "e" comes
    // before its effectcommand, sound "c" before its sestop, and "rain" with a file before "rain"
    // without one. Keep such partners together when adding lines.
    static const char* const kLines[] = {
        "@@image{\"file\":\"bg_sky.png\",\"target\":\"back\"}\n",
        "@@image{\"file\":\"chara_left.png\",\"target\":\"chara1\",\"x\":300}\n",
        "@@alphafade{\"time\":500}\n",
        "@@image{\"file\":\"bg_town.png\",\"target\":\"back\"}\n",
        "@@alphamask{\"pattern\":\"mask_radial.png\",\"duration\":800}\n",
        "@@blind{\"time\":500}\n",
        "@@mosaic{\"time\":500}\n",
        "@@zoom{\"time\":300}\n",
        "@@colorflush{\"color\":16711680}\n",
        "@@screeneffect{\"target\":\"back\",\"type\":\"shake\",\"x\":5}\n",
        "@@effect{\"target\":\"chara1\",\"patterns\":[{\"pattern\":\"move\",\"time\":300,\"params\":{\"$x\":20}},{\"pattern\":\"vibration\",\"time\":300}]}\n",
        "@@effect{\"id\":\"e\",\"target\":\"chara1\",\"wait\":false,\"loop\":true,\"patterns\":[{\"pattern\":\"move\",\"time\":300,\"params\":{\"$x\":5}}]}\n",
        "@@effectcommand{\"id\":\"e\"}\n",
        "@@sound{\"file\":\"bgm_calm.mp3\",\"volume\":0.5}\n",
        "@@soundfade{\"volume\":0.4,\"time\":0}\n",
        "@@se{\"file\":\"se_chime.mp3\",\"id\":\"c\"}\n",
        "@@sestop{\"id\":\"c\"}\n",
        "@@particle{\"id\":\"rain\",\"file\":\"rain.plist\"}\n",
        "@@particle{\"id\":\"rain\"}\n",
    };
    std::string text;
    // The table has 19 entries and repeats: for 1,000 lines, 999 commands are written, which is 52
    // full rounds and the first 11 entries again. The closing text makes the count exact.
    for (int i = 0; i < lines - 1; ++i) text += kLines[i % (sizeof kLines / sizeof *kLines)];
    // BM_StageCommandsSkipping recognises the end of the scene by this text, so the two have to
    // change together.
    return text + "\tend\n";
}

std::filesystem::path writeArchive(int lines)
{
    auto dir = std::filesystem::temp_directory_path() / ("gdt-bench-stage-" + std::to_string(lines));
    std::filesystem::create_directories(dir);
    // Brings over the sample's pictures, sounds and stage file but leaves out the two files
    // generated below. Subfolders are not descended into.
    for (auto& entry : std::filesystem::directory_iterator(kStory))
        if (entry.path().filename() != "scriptDatas.dat" && entry.path().filename() != "scriptPoints.dat")
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename(), std::filesystem::copy_options::overwrite_existing);
    std::string scene = makeScene(lines);
    std::ofstream(dir / "scriptDatas.dat", std::ios::binary) << scene;
    // The second number is the offset of the scene's last byte, hence the size less one.
    std::ofstream(dir / "scriptPoints.dat") << "{\"big\":[0," << scene.size() - 1 << "]}";
    return dir;
}

void BM_StageCommandsSkipping(benchmark::State& state)
{
    int lines = int(state.range(0));
    auto dir = writeArchive(lines);
    engine::FileUtils::shared().setResourceRoot(kSample + "/app");
    engine::RefPtr<ScriptLauncher> launcher(new ScriptLauncher());
    // Drops the reference that came from `new`; the RefPtr holds its own, so the launcher is let
    // go on every way out of the function, the early return included.
    launcher->release();
    launcher->setDataDir(dir.string());
    if (!launcher->loadSystemDat("system.dat")) {
        state.SkipWithError("no stage: build the sample content first");
        return;
    }
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Skip mode is off and the state is Ready while the script is requested, so each iteration
        // starts alike; the request itself is not timed.
        launcher->setSkipMode(false);
        launcher->setState(ScriptLauncher::Ready);
        launcher->requestScript("big");
        launcher->setSkipMode(true);
        state.ResumeTiming();
        // This scene has no choice to stop at, so the loop watches for the closing text as well as
        // for the finished state.
        while (launcher->getState() != ScriptLauncher::Finished && launcher->getLastMessage() != "end\n") {
            launcher->skipModeUpdate(1.0f / 60);
            // A full frame's time is passed on, so whatever is scheduled moves forward as it would
            // in a running game.
            engine::Scheduler::shared().update(1.0f / 60);
            engine::AutoreleasePool::drain();
            ++frames;
        }
        state.PauseTiming();
        // Without this the next iteration could still find "end\n" as the last message and stop
        // before its first step.
        launcher->setLastMessage("");
        state.ResumeTiming();
    }
    state.counters["ns_per_line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] = double(frames) / double(state.iterations());
    launcher->stopLauncher();
}

// The order of the members matters: they are destroyed from the last to the first, so the texture
// and the renderer go while the context still exists.
struct World {
    std::unique_ptr<engine::GraphicsContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    engine::RefPtr<engine::Texture> picture;
};

World& world()
{
    // Built once, on the first call, so a run that selects only the stage commands needs no
    // graphics context. Failing to get a context ends the process.
    static World w = [] {
        World out;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        engine::GraphicsOptions options;
        options.width = 960;
        options.height = 640;
        options.hidden = true;
        // With vsync on, the frame time would show the wait for the display instead of the cost of
        // drawing.
        options.vsync = false;
        std::string error;
        out.context = engine::GraphicsContext::create(options, &error);
        if (!out.context) {
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
            std::exit(1);
        }
        out.renderer = std::make_unique<engine::Renderer>();
        engine::FileUtils::shared().setResourceRoot(kSample + "/app");
        engine::FileUtils::shared().addSearchPath(kStory, true);
        engine::RefPtr<engine::Image> image(engine::Image::createWithFile(kStory + "/bg_sky.png"));
        out.picture = engine::Texture::createWithImage(image.get());
        return out;
    }();
    return w;
}

// The values serve as benchmark arguments and as indexes into kPrograms. A new kind needs a
// program at the same index, and a place between Plain and ColorMatrix, or a wider range in the
// registration.
enum Kind { Plain, AlphaMask, Blind, Mosaic, ColorMatrix };

// One frame of a full-stage picture with the transition sprite (or a plain sprite) over it.
void BM_TransitionFrame(benchmark::State& state)
{
    World& w = world();
    auto kind = Kind(state.range(0));
    engine::RefPtr<engine::Node> stage(engine::Node::create());
    engine::Sprite* back = engine::Sprite::createWithTexture(w.picture.get());
    back->setAnchorPoint({0, 0});
    stage->addChild(back);
    // Four rows of five: red, green, blue and alpha out of the four inputs and a constant. The
    // first three rows are equal and their weights add up to 1, so pure red becomes 0.3 in all
    // three channels and white stays white; the last row keeps alpha.
    static const float kGrey[20] = {0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0, 0, 0, 1, 0};
    engine::Sprite* over = nullptr;
    TKSShaderSprite* shader = nullptr;
    switch (kind) {
    case Plain: over = engine::Sprite::createWithTexture(w.picture.get()); break;
    case AlphaMask: shader = TKSAlphaMaskSprite::createSprite("mask_radial.png", w.picture.get(), 1e6f); break;
    // Both kinds use the same sprite class and differ only in the fragment program loaded below.
    case Blind:
    case Mosaic: shader = TKSBlindSprite::createSprite(w.picture.get(), 1e6f, 20.0f / 960); break;
    case ColorMatrix: shader = TKSColortransformSprite::createSprite(w.picture.get(), 1e6f, kGrey); break;
    }
    if (!over && !shader) {
        state.SkipWithError("the transition sprite cannot be made");
        return;
    }
    if (shader) {
        over = shader;
        // The slot for Plain is there to keep the indexes in step; it is not read, since `shader`
        // stays null for that kind.
        static const char* const kPrograms[] = {"", "shader/MaskPositive.fsh", "shader/ShaderBlind.fsh", "shader/ShaderMosaic.fsh",
                                                "shader/ColorTransform.fsh"};
        stage->addChild(shader);
        if (!shader->loadShaderProgram(kPrograms[kind])) {
            state.SkipWithError("the fragment program does not build");
            return;
        }
        // `over` and `shader` are the same node here, so it has to leave the stage before the
        // shared addChild below puts it back.
        shader->removeFromParent();
    }
    over->setAnchorPoint({0, 0});
    stage->addChild(over);
    for (auto _ : state) {
        w.renderer->beginFrame({960, 640}, {960, 640});
        stage->visit(*w.renderer, engine::Transform{});
        w.renderer->endFrame();
        // Sits inside the timed loop, so the time spent in it counts towards the frame that was
        // just drawn.
        w.renderer->finish();
    }
}

} // namespace

BENCHMARK(BM_StageCommandsSkipping)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
// Runs every kind from Plain to ColorMatrix; the cost of a transition is its time less that of
// Plain.
BENCHMARK(BM_TransitionFrame)->DenseRange(Plain, ColorMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
