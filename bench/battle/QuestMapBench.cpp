// One frame of the quest map while the player drags it: a 200-area map (every area open, each
// linked to the one before, rows alternating so most links are three segments), the leader and
// the raid header with its running trap clock. Each iteration is one 1/60 s logic step plus the
// traversal that draws the scene, with the finger moving the plane back and forth. The time to
// build that map (file read, parse, blocks, lines) is reported once. Needs a GL context for
// drawing (SDL_VIDEODRIVER=offscreen); without one only the logic step is measured.

#include "battle/PageBattle.h"
#include "bench/support/FrameHarness.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Touch.h"
#include "engine/Value.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/ScrollNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kAreas = 200;

std::string benchMap()
{
    std::string map = R"({"eventData": ["Bench", "ベンチ", "raid", 1, 3, 123456, 0, "", [], [], 0, 0, 2, 1])";
    for (int i = 0; i < kAreas; ++i) {
        const std::string id = "Bench_" + std::to_string(1000 + i);
        map += ",\"" + id + R"(": {"areaId": ")" + id + R"(", "type": ")" + (i % 3 ? "battle" : "story") +
               R"(", "eventId": "", "x": )" + std::to_string(i) + R"(, "y": )" + std::to_string(i % 2 ? 4 : -2) +
               R"(, "mission": [["allcorrect"], ["turnlimit", 5], ["nodead"]], "battle": true)";
        if (i) map += R"(, "previousAreaId": ["Bench_)" + std::to_string(999 + i) + "\"]";
        map += "}";
    }
    return map + "}";
}

struct Stage {
    std::unique_ptr<benchsupport::FrameHarness> harness;
    RefPtr<PageBattle> page;
    double buildMs = 0;
    int frame = 0;

    Stage()
    {
        const fs::path sample = GDT_SAMPLE_DIR;
        const fs::path root = fs::temp_directory_path() / "gdt-bench-quest-map";
        fs::remove_all(root);
        fs::create_directories(root / "library" / "GDT");
        for (const auto& entry : fs::directory_iterator(sample / "serve" / "GDT"))
            fs::create_symlink(entry.path(), root / "library" / "GDT" / entry.path().filename());
        std::ofstream(root / "library" / "GDT" / "story_Bench.dat", std::ios::binary) << benchMap();
        harness = std::make_unique<benchsupport::FrameHarness>(root / "client", root / "library", sample / "app");

        GlobalConfig* config = GlobalConfig::sharedObject();
        for (const char* seen : {"firstStory", "ringTraining", "firstBattleMap", "eventraid_trap"})
            config->tutorialFlg->setBool(seen, true);
        config->lastUseTrap = static_cast<int>(config->now());
        for (int i = 0; i < kAreas; ++i) config->clearFlg->setBool("Bench_Bench_" + std::to_string(1000 + i) + "_clear", true);
        bool ok = false;
        const std::string master = FileUtils::readFileAt((sample / "serve" / "GDT" / "GDT_avator.json").string(), &ok);
        rapidjson::Document doc;
        if (ok && TKSutil::parseJson(master, doc) && doc.IsObject() && doc.MemberBegin() != doc.MemberEnd()) {
            config->avators = Array::create();
            config->avators->add(TKSutil::json2array(doc.MemberBegin()->value));
            Array* ids = Array::create();
            ids->add(config->avators->at<Array>(0)->at(0));
            config->party = Array::create();
            config->party->add(ids);
            config->mainParty = 0;
        }
        config->lastAreaId->setString("Bench", "Bench_1100");

        Scene* scene = Scene::create();
        Director::shared().runWithScene(scene);
        // The common atlas the title loads holds the block frames.
        SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
        const auto start = std::chrono::steady_clock::now();
        page = PageBattle::create("Bench");
        buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (page) scene->addChild(page.get());
        Director::shared().step(benchsupport::kFrame);
    }

    // The finger: down, 60 frames to the left, 60 back, up; then again.
    void drag()
    {
        ScrollNode* plane = page->plane();
        const int phase = frame % 122;
        static RefPtr<Touch> touch;
        if (phase == 0) {
            touch = RefPtr<Touch>(makeAutoreleased<Touch>(1, Vec2{600, 320}));
            plane->touchesBegan({touch.get()});
            page->touchesBegan({touch.get()});
        } else if (phase <= 120) {
            const float dx = phase <= 60 ? -6.0f : 6.0f;
            touch->moveTo(touch->location() + Vec2{dx, phase % 2 ? 7.0f : -7.0f});
            plane->touchesMoved({touch.get()});
            page->touchesMoved({touch.get()});
        } else {
            plane->touchesEnded({touch.get()});
            page->touchesEnded({touch.get()});
        }
        ++frame;
    }

    void step(bool draw)
    {
        drag();
        harness->frame(draw);
    }
};

Stage& stage()
{
    static Stage instance;
    return instance;
}

// Argument 1: the logic step and the drawing traversal; 0: the logic step alone.
void BM_QuestMapDragFrame(benchmark::State& state)
{
    const bool draw = state.range(0) != 0;
    Stage& s = stage();
    if (!s.page || s.page->areas().size() != kAreas) {
        state.SkipWithError("no sample content or the map did not build");
        return;
    }
    for (auto _ : state) s.step(draw);
    state.counters["build_ms"] = s.buildMs;
    state.counters["segments"] = static_cast<double>(s.page->lineSegments());
    state.counters["leader"] = s.page->leader() ? 1 : 0;
    state.counters["drawn"] = draw && s.harness->drawing() ? 1 : 0;
}
BENCHMARK(BM_QuestMapDragFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
