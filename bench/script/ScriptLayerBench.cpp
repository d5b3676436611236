// The story scene on loopback: from ScriptLayer::sceneWithKey to the first typed character, with
// the set already on the device (version re-check only) and from an empty folder; and a long
// scene stepped in skip mode through the story scene against the plain host, frame by frame
// through the director. The per-line costs of the two should stay within 10 % of each other.
#include "battle/StoryBlock.h"
#include "bench/script/GeneratedScene.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/MenuItem.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "script/ScriptLauncher.h"
#include "script/TextPlayer.h"
#include "script/util/TKSutil.h"
#include "shell/StoryHost.h"
#include "state/GlobalConfig.h"
#include "script/ScriptLayer.h"
#include "tests/support/ServerProcess.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Drives story scenes through the director and times them: how long until text appears, and how
// long skip mode takes to bring a long scene to its choice. setUp has to run before the
// benchmarks, since it writes the script sets under kRoot, starts the server for them and leaves
// the story block in GlobalConfig. A benchmark then clears the stage off the clock, puts up a new
// scene and steps frames until a condition holds. Both skip benchmarks go through stepToTheChoice,
// so the same loop times the story scene and the plain host.
const std::string kSample = GDT_SAMPLE_DIR;
// The process id in the name keeps two runs at the same time out of each other's folder; main
// deletes the whole tree at the end.
const fs::path kRoot = fs::temp_directory_path() / ("gdt-bench-story-scene-" + std::to_string(getpid()));
// Filled by setUp and reset by main before kRoot is deleted, because the server's data and content
// folders lie inside it.
std::unique_ptr<testsupport::ServerProcess> server;

void frame()
{
    // The step is fixed at 1/60 s however much real time has passed, so the time handed to the
    // scene depends on the number of frames and not on the speed of the machine.
    Director::shared().step(1.0f / 60);
}

// Frames until `done`, real time passing for the transfers; false after 60 seconds.
bool framesUntil(const std::function<bool()>& done)
{
    // The limit is real time, not frame time. `done` is asked after a frame, so one frame is
    // stepped even when the condition already holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        frame();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A script set of one generated scene "big", served beside the sample sets.
int writeSet(const fs::path& content, const std::string& key, int lines)
{
    fs::path set = content / key;
    fs::create_directories(set);
    std::string scene = benchscene::makeScene(lines);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file; the loop below depends on that when it reads the bytes back.
    std::ofstream(set / "scriptDatas.dat", std::ios::binary) << scene;
    // The second number is the offset of the last byte, not the length: a scene of 500 bytes is
    // written as [0,499].
    std::ofstream(set / "scriptPoints.dat", std::ios::binary) << "{\"big\":[0," << scene.size() - 1 << "]}";
    fs::copy_file(kSample + "/serve/story_sample/system.dat", set / "system.dat", fs::copy_options::overwrite_existing);
    std::string checksum, sizes;
    for (const char* name : {"system.dat", "scriptDatas.dat", "scriptPoints.dat"}) {
        std::string bytes = readFile(set / name);
        // The comma goes in front of every entry but the first, so the finished list has none at
        // its end and stays valid JSON.
        checksum += std::string(checksum.empty() ? "" : ",") + "\"" + name + "\":" + std::to_string(TKSutil::checkSum(bytes));
        sizes += std::string(sizes.empty() ? "" : ",") + "\"" + name + "\":" + std::to_string(bytes.size());
    }
    // Written last because it carries the checksums and sizes of the other three files; a change
    // to one of them after this point would no longer match.
    std::ofstream(set / "version.dat", std::ios::binary)
        << "{\"version\":1,\"unique\":[\"system.dat\",\"scriptDatas.dat\",\"scriptPoints.dat\"],\"require\":{},"
        << "\"checksum\":{" << checksum << "},\"fileSize\":{" << sizes << "}}";
    int count = 0;
    for (char c : scene) count += c == '\n';
    return count;
}

// Builds what the benchmarks share, in an order that matters: the content is complete before the
// server starts, and the server runs before its address goes into Settings. Ends the process with
// status 1 when the server or the story block cannot be had.
void setUp()
{
    auto& director = Director::shared();
    director.setFrameSize({960, 640});
    director.setDesignResolution(960, 640);
    director.runWithScene(Scene::create());
    auto& files = FileUtils::shared();
    files.setWritablePath((kRoot / "client").string());
    // BM_FirstCharacter deletes its script folder below this path to get its empty case, so the
    // two paths have to change together.
    files.setLibraryPath((kRoot / "client" / "library").string());
    files.setResourceRoot(kSample + "/app");
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");

    fs::path content = kRoot / "content";
    // The sample is copied so that the generated sets can be added beside it without writing into
    // the sample folder.
    fs::copy(kSample + "/serve", content, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    writeSet(content, "BENCH10000", 10000);
    // The skip benchmarks rebuild this key from their argument, 100000 giving "BENCH100000", so a
    // new argument there needs a set written here.
    writeSet(content, "BENCH100000", 100000);
    testsupport::ServerProcess::Options options;
    options.dataDir = kRoot / "server";
    options.contentDir = content;
    server = std::make_unique<testsupport::ServerProcess>(options);
    if (!server->running()) {
        std::fprintf(stderr, "no server: %s\n", server->error().c_str());
        std::exit(1);
    }
    Settings::shared().contentUrl = server->url("/content/");

    // The quest area whose story is played: the sample map's battle area with a story.
    rapidjson::Document map;
    std::string text = readFile(content / "GDT" / "story_Bras.dat");
    map.Parse(text.c_str());
    RefPtr<Dictionary> area(TKSutil::json2dict(map["Bras_0002"]));
    RefPtr<StoryBlock> block(StoryBlock::create(*area));
    if (!block) {
        std::fprintf(stderr, "no block: build the sample content first\n");
        std::exit(1);
    }
    GlobalConfig::sharedObject()->storyBlock = block->clone();
}

// The scene before goes first: a launcher stopped while the next one runs would unschedule
// the next one's typing.
void clearStage()
{
    Director::shared().replaceScene(Scene::create());
    // The callers have the benchmark clock paused here, so taking down the old scene is not
    // charged to the new one.
    frame();
    frame();
    AutoreleasePool::drain();
}

// Looks through the direct children of the running scene and gives null while there is no scene or
// no such layer in it. Callers that wait for the layer must therefore test the result on every
// frame.
ScriptLayer* runningLayer()
{
    Scene* scene = Director::shared().runningScene();
    if (!scene) return nullptr;
    for (Node* child : scene->children())
        if (auto* layer = dynamic_cast<ScriptLayer*>(child)) return layer;
    return nullptr;
}

// The launcher, its message and the text field may each be absent in the first frames; that counts
// as nothing typed yet, not as a failure.
bool typed(ScriptLauncher* launcher)
{
    TextPlayer* message = launcher ? launcher->getDefaultMessage() : nullptr;
    return message && message->getTextField() && !message->getTextField()->string().empty();
}

// Argument 0 deletes the local script folder before each iteration, off the clock; argument 1
// leaves the folder as it stands.
void BM_FirstCharacter(benchmark::State& state)
{
    const bool empty = state.range(0) == 0;
    const fs::path local = kRoot / "client" / "library" / "GDT_script";
    for (auto _ : state) {
        state.PauseTiming();
        if (empty) fs::remove_all(local);
        clearStage();
        state.ResumeTiming();
        // The clock is already running here, so creating the scene is part of the measured time.
        Director::shared().replaceScene(ScriptLayer::sceneWithKey("GDT_script"));
        if (!framesUntil([] {
                ScriptLayer* layer = runningLayer();
                return layer && typed(layer->launcher());
            })) {
            state.SkipWithError("no character typed");
            return;
        }
    }
    state.SetLabel(empty ? "empty folder" : "set current");
}

// Frames in skip mode until the generated scene reaches its choice.
double stepToTheChoice(ScriptLauncher* launcher, long& frames)
{
    // `frames` is added to, not reset, so the caller gets the sum over its iterations. The state
    // is tested before each step: a launcher already at its choice costs no frame.
    const auto start = std::chrono::steady_clock::now();
    // Bounded: a scene that stops short of its choice ends the run instead of hanging it.
    for (long i = 0; i < 10000000 && launcher->getState() != ScriptLauncher::Choosing &&
                     launcher->getState() != ScriptLauncher::Finished;
         ++i) {
        frame();
        ++frames;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SkipThroughStoryScene(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string key = "BENCH" + std::to_string(lines);
    long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearStage();
        Director::shared().replaceScene(ScriptLayer::sceneWithAlbum(key, "big", 0));
        // Waiting for the ready flag happens before the timed part, so fetching and loading the
        // set do not count towards the cost per line.
        if (!framesUntil([] { ScriptLayer* layer = runningLayer(); return layer && layer->readyFlag() == 1; })) {
            state.SkipWithError("the scene did not start");
            return;
        }
        ScriptLayer* layer = runningLayer();
        // The player taps skip.
        Touch touch(1, layer->skipButton()->convertToWorldSpace({10, 10}));
        // The point (10, 10) is taken in the button's own space and converted, so the tap follows
        // the button wherever the layer puts it. Skip mode is entered by touch here, where the
        // plain host has it set directly.
        layer->touchBegan(&touch);
        state.ResumeTiming();
        double took = stepToTheChoice(layer->launcher(), frames);
        seconds += took;
        // The benchmark is registered with manual time, so this value is what gets reported;
        // pausing and resuming the clock does not change it.
        state.SetIterationTime(took);
    }
    // Microseconds per requested line, averaged over the iterations: 0.5 s summed over 5 runs of
    // 10,000 lines is 500,000 / 10,000 / 5 = 10.
    state.counters["us_per_line"] = seconds * 1e6 / static_cast<double>(lines) / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

// The baseline: the same generated set, read straight from the content folder instead of through
// the server, and stepped by the same loop.
void BM_SkipThroughPlainHost(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string key = "BENCH" + std::to_string(lines);
    const std::string dir = (kRoot / "content" / key).string() + "/";
    long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearStage();
        Scene* scene = Scene::create();
        StoryHost* host = StoryHost::create(dir, "big");
        if (!host) {
            state.SkipWithError("no stage");
            return;
        }
        scene->addChild(host);
        Director::shared().replaceScene(scene);
        // One untimed frame is stepped with the new scene before skip mode goes on and the
        // measured loop begins.
        frame();
        host->launcher()->setSkipMode(true);
        state.ResumeTiming();
        double took = stepToTheChoice(host->launcher(), frames);
        seconds += took;
        state.SetIterationTime(took);
    }
    state.counters["us_per_line"] = seconds * 1e6 / static_cast<double>(lines) / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

} // namespace

// Real time is needed because the wait sleeps between frames, and CPU time would leave those
// pauses out.
BENCHMARK(BM_FirstCharacter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// The count is fixed at 5, so the library does not repeat these long runs to find a suitable
// number of iterations.
BENCHMARK(BM_SkipThroughStoryScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SkipThroughPlainHost)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    // The last argument 0 keeps a value that is already in the environment, so both variables can
    // be set from outside.
    setenv("GDT_BINARY_DIR", GDT_BINARY_DIR, 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Director::shared().end();
    // The server has to stop before its folders are deleted below. The error code overload keeps a
    // failed deletion from throwing at the end of a finished run.
    server.reset();
    std::error_code ignored;
    fs::remove_all(kRoot, ignored);
    return 0;
}
