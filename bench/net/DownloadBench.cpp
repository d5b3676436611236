// Brings a generated set of 2,000 files (50 MB) up to date from empty and re-checks it
// unchanged, against `curl --parallel --parallel-max 5` fetching the same files and a plain
// read of them from disk. Prints the two ratios at the end.
#include "NetFixture.h"

#include "engine/NotificationCenter.h"
#include "engine/Value.h"
#include "net/GDTDownloader.h"
#include "script/util/TKSutil.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr int kFiles = 2000;
// 50 * 1,048,576 = 52,428,800 bytes.
constexpr size_t kTotalBytes = 50u << 20;

// Content, local copy and curl output all live under dir, which is declared first and so is
// destroyed last, after the engine and the server.
struct World {
    nettest::TempDir dir;
    std::optional<nettest::ServerProcess> server;
    std::optional<nettest::EngineHarness> engine;
    fs::path localSet;
    fs::path curlOut;
    fs::path curlConfig;
    std::vector<std::string> names;
    std::map<std::string, double> seconds;  // mean wall time per benchmark

    World()
    {
        setenv("GDT_BINARY_DIR", GDT_BINARY_DIR_DEFAULT, 0);
        server.emplace(dir.path());
        const fs::path set = server->contentDir() / "BENCH";
        // A fixed seed gives the same file contents, and so the same checksums, on every run.
        std::mt19937 random(7);
        std::string files, sums, sizes;
        // Integer division gives 26,214 bytes. The loop moves that by at most 96 * 64 = 6,144
        // either way, so sizes run from 20,070 to 32,358: file 1 has 26,278 bytes, file 2 has
        // 26,086.
        const size_t each = kTotalBytes / kFiles;
        for (int i = 0; i < kFiles; ++i) {
            // Spreads the files over 20 folders; number 45 becomes d5/file_45.bin.
            const std::string name = "d" + std::to_string(i % 20) + "/file_" + std::to_string(i) + ".bin";
            // Sizes vary around the mean; the total stays 50 MB.
            const size_t size = each + (i % 2 ? 1 : -1) * static_cast<long>(i % 97) * 64;
            std::string bytes(size, '\0');
            for (auto& b : bytes) b = static_cast<char>(random());
            nettest::writeFile(set / name, bytes);
            names.push_back(name);
            const char* sep = i ? ", " : "";
            // The inner parentheses build a std::string first; without them two character pointers
            // would be added, which does not compile.
            files += sep + ("\"" + name + "\"");
            sums += sep + ("\"" + name + "\": " + std::to_string(TKSutil::checkSum(bytes)));
            sizes += sep + ("\"" + name + "\": " + std::to_string(size));
        }
        // The manifest lists the same names three times: as an array, as keys to checksums and as
        // keys to sizes. A change to how files are generated has to reach all three.
        nettest::writeFile(set / "version.dat", "{\"version\": 1, \"files\": [" + files + "], \"checksum\": {" + sums +
                                                    "}, \"fileSize\": {" + sizes + "}}");
        engine.emplace(dir.path());
        // The set name given to the downloader, this folder and the server's BENCH folder have to
        // agree, because the re-check and the plain read look for the files here.
        localSet = dir.path() / "library" / "BENCH";
        curlOut = dir.path() / "curl";
        curlConfig = dir.path() / "curl.cfg";
        // Pairs each url with its output path for curl's -K option. The stream is local, so it is
        // flushed and closed when the constructor ends, before curl can read it.
        std::ofstream config(curlConfig);
        for (const auto& name : names)
            config << "url = \"" << server->url("/content/BENCH/" + name) << "\"\noutput = \"" << (curlOut / name).string()
                   << "\"\n";
    }

    // `longestFrame` (if given) receives the longest frame step of the run, in seconds.
    double runDownloader(int currentVersion, double* longestFrame = nullptr)
    {
        // Stays empty until a Double arrives; other payloads are ignored. The lambda refers to
        // this local, so the observer is removed before the function returns.
        std::optional<double> result;
        RefPtr<Node> listener = Node::create();
        NotificationCenter::shared().addObserver(listener.get(), [&](Ref* object) {
            if (auto* value = dynamic_cast<Double*>(object)) result = value->value();
        }, GDTDownloader::kNotification);
        GDTDownloader* downloader = GDTDownloader::create();
        downloader->setSetName("BENCH");
        downloader->setBaseUrl(server->url("/content/BENCH/"));
        downloader->setCurrentVersion(currentVersion);
        downloader->startDownload();
        // The gaps between checks are frame steps plus the harness's fixed 2 ms pause.
        auto last = std::chrono::steady_clock::now();
        // Starts at 0, so a gap shorter than the pause, which comes out negative, is never
        // reported. A gap of 12 ms counts as 10 ms. The clock starts after startDownload(), so
        // work done inside that call is left out.
        double longest = 0;
        engine->runUntil([&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count() - 0.002);
            last = now;
            return result.has_value();
        }, 600);
        if (longestFrame) *longestFrame = longest;
        NotificationCenter::shared().removeAllObservers(listener.get());
        // -2 stands for no result within the limit. Callers accept only 1.0, so it counts as a
        // failed run.
        return result.value_or(-2);
    }
};

World& world()
{
    static World instance;
    return instance;
}

// Times `body` alone; `prepare` (emptying the target folder) runs before each run, untimed.
template <class Prepare, class Fn>
void timed(benchmark::State& state, const std::string& key, Prepare&& prepare, Fn&& body)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        // Two clocks are kept: the library's, paused here, feeds the table, and the one started
        // after prepare() feeds the ratios in main(). Both leave the preparation out.
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!body()) state.SkipWithError("run failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    world().seconds[key] = runs ? total / runs : 0;
    // Uses the nominal total for every benchmark, including the re-check, so the table's
    // throughput is the size of the set divided by the time and not the bytes sent.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void DownloadFromEmpty(benchmark::State& state)
{
    // Version 0 with an emptied folder makes the downloader fetch the whole set. The folder is
    // cleared before a run and not after, so the last run leaves its files for the two benchmarks
    // further down.
    timed(state, "download", [] { fs::remove_all(world().localSet); }, [] { return world().runDownloader(0) == 1.0; });
}

void CurlParallel5(benchmark::State& state)
{
    timed(state, "curl", [] { fs::remove_all(world().curlOut); }, [] {
        // The time includes starting the shell and curl. --fail turns HTTP errors into failures,
        // and --create-dirs is needed because the output folder has just been removed.
        const std::string command = "curl --silent --fail --create-dirs --parallel --parallel-max 5 -K " +
                                    world().curlConfig.string();
        return std::system(command.c_str()) == 0;
    });
}

void RecheckUnchanged(benchmark::State& state)
{
    if (!fs::exists(world().localSet / world().names.back())) world().runDownloader(0);
    // A device at −1 checks every file against its checksum.
    double longest = 0;
    timed(state, "recheck", [] {}, [&] {
        double frame = 0;
        const bool ok = world().runDownloader(-1, &frame) == 1.0;
        longest = std::max(longest, frame);
        return ok;
    });
    // Unlike the other entries this is a maximum over all iterations, not a mean; main() prints it
    // in milliseconds.
    world().seconds["recheck-frame"] = longest;
    state.counters["longest_frame_ms"] = longest * 1000;
}

void ReadFromDisk(benchmark::State& state)
{
    timed(state, "read", [] {}, [] {
        size_t bytes = 0;
        std::vector<char> buffer(1 << 16);
        for (const auto& name : world().names) {
            FILE* file = std::fopen((world().localSet / name).c_str(), "rb");
            // A missing file fails the run, so an earlier benchmark must have filled localSet.
            if (!file) return false;
            size_t got;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) bytes += got;
            std::fclose(file);
        }
        benchmark::DoNotOptimize(bytes);
        return bytes > 0;
    });
}

} // namespace

// Benchmarks run in the order they are registered here, and the re-check and the plain read build
// on the files of the first. Keep the download ahead of them.
BENCHMARK(DownloadFromEmpty)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CurlParallel5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RecheckUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ReadFromDisk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& s = world().seconds;
    if (s.count("download") && s.count("curl") && s["curl"] > 0)
        std::printf("download from empty / curl --parallel-max 5: %.2fx (%.3f s / %.3f s)\n", s["download"] / s["curl"],
                    s["download"], s["curl"]);
    // Either key may be absent after a filtered run, so each line is printed only when its own
    // inputs exist.
    if (s.count("recheck") && s.count("read") && s["read"] > 0)
        std::printf("re-check unchanged / plain read: %.2fx (%.3f s / %.3f s)\n", s["recheck"] / s["read"], s["recheck"],
                    s["read"]);
    if (s.count("recheck-frame"))
        std::printf("longest frame during the re-check: %.1f ms\n", s["recheck-frame"] * 1000);
    benchmark::Shutdown();
    return 0;
}
