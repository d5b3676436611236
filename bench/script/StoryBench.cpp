// Expansion and skip-mode stepping of generated scenes of 1,000 to 100,000 lines (messages,
// params, long if branches, a choice at the end). Reports the cost per line; a cost that grows
// with the scene length would show quadratic work in cutting or expanding.
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "script/ScriptLauncher.h"
#include "script/util/TKSutil.h"
#include "bench/script/GeneratedScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Measures ScriptLauncher by itself, without a director or a scene. A benchmark writes an archive
// of the wanted length, opens a launcher on it and either requests the script again and again or
// steps it by hand to its choice. The launcher is a plain counted pointer, so each benchmark stops
// it, releases it and then drains the pool.
const std::string kSample = GDT_SAMPLE_DIR;

struct Archive {
    std::filesystem::path dir;
    // Counted from the newlines of the finished text, because the generator only comes near the
    // requested number; the cost per line is worked out from this one.
    int lines = 0;
};

Archive writeArchive(int lines)
{
    Archive archive;
    // The name depends on the length alone, so both benchmarks of one length write to the same
    // folder and overwrite its files with the same content.
    archive.dir = std::filesystem::temp_directory_path() / ("gdt-bench-story-" + std::to_string(lines));
    std::filesystem::create_directories(archive.dir);
    std::string scene = benchscene::makeScene(lines);
    for (char c : scene) archive.lines += c == '\n';
    std::filesystem::copy_file(kSample + "/serve/story_sample/system.dat", archive.dir / "system.dat",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(archive.dir / "scriptDatas.dat", std::ios::binary) << scene;
    // Both offsets are inclusive, so the second is the size less one.
    std::ofstream(archive.dir / "scriptPoints.dat") << "{\"big\":[0," << scene.size() - 1 << "]}";
    return archive;
}

// The caller owns the reference that `new` creates and has to release it. A missing stage file
// ends the whole process, so the result needs no null check.
ScriptLauncher* makeLauncher(const Archive& archive)
{
    engine::FileUtils::shared().setResourceRoot(kSample + "/app");
    ScriptLauncher* launcher = new ScriptLauncher();
    launcher->setDataDir(archive.dir.string());
    if (!launcher->loadSystemDat("system.dat")) {
        std::fprintf(stderr, "no stage: build the sample content first\n");
        std::exit(1);
    }
    return launcher;
}

void BM_Expand(benchmark::State& state)
{
    Archive archive = writeArchive(static_cast<int>(state.range(0)));
    ScriptLauncher* launcher = makeLauncher(archive);
    for (auto _ : state) {
        launcher->requestScript("big");
        // Uses the expanded text, so the compiler cannot drop the work as having no effect.
        benchmark::DoNotOptimize(launcher->getSceneText().size());
    }
    // The rate is lines times iterations over time, and the inversion makes it seconds per line.
    // For 1,000 lines, 10 iterations in 1 ms give 1e-7, which the console prints as 100n.
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(archive.lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    launcher->stopLauncher();
    launcher->release();
    engine::AutoreleasePool::drain();
}

void BM_StepSkipping(benchmark::State& state)
{
    Archive archive = writeArchive(static_cast<int>(state.range(0)));
    ScriptLauncher* launcher = makeLauncher(archive);
    long steps = 0;
    for (auto _ : state) {
        // Puts the launcher back to its start off the clock. The script is requested in here too,
        // so expanding it is not part of the stepping cost.
        state.PauseTiming();
        launcher->setSkipMode(false);
        launcher->setState(ScriptLauncher::Ready);
        launcher->requestScript("big");
        launcher->setSkipMode(true);
        state.ResumeTiming();
        // What the skip timer does once a frame.
        while (launcher->getState() != ScriptLauncher::Choosing && launcher->getState() != ScriptLauncher::Finished) {
            launcher->skipModeUpdate(1.0f / 60);
            // The rest of a frame: the scheduler drops what was unscheduled, the pool drains.
            engine::Scheduler::shared().update(0);
            engine::AutoreleasePool::drain();
            ++steps;
        }
        state.PauseTiming();
        // Takes away the choices of the run just finished, so they do not pile up over the
        // iterations.
        launcher->getSelectionLabels()->clear();
        engine::AutoreleasePool::drain();
        state.ResumeTiming();
    }
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(archive.lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] = static_cast<double>(steps) / state.iterations();
    launcher->stopLauncher();
    launcher->release();
    engine::AutoreleasePool::drain();
}

} // namespace

// The lengths are a factor of ten apart: with linear work the cost per line stays level from one
// to the next.
BENCHMARK(BM_Expand)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepSkipping)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
