// One frame of the quest map while the player drags it: a 200-area map (every area open, each
// linked to the one before, rows alternating so most links are three segments), the leader and
// the raid header with its running trap clock. Each iteration is one 1/60 s logic step plus the
// traversal that draws the scene, with the finger moving the plane back and forth. The time to
// build that map (file read, parse, blocks, lines) is reported once. Needs a GL context for
// drawing (SDL_VIDEODRIVER=offscreen); without one only the logic step is measured.
//
// Then the battle that map starts: the page hands its chosen area, a party of four and a
// support member to the battle scene, as after the member choice; a full wave of five enemies
// that cannot fall; a scripted player answers every question right after half a second.

#include "battle/BattleLayer.h"
#include "battle/PageBattle.h"
#include "battle/StoryBlock.h"
#include "bench/support/FrameHarness.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Touch.h"
#include "engine/Value.h"
#include "records/Member.h"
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

// Five enemies with endless hit points and weak blows, and questions enough for the run.
std::string battleReply()
{
    std::string wave;
    for (int i = 0; i < 5; ++i)
        wave += std::string(i ? ", " : "") + "[" + std::to_string(9101 + i) + R"(, "敵", 1, 2000000000, 2000000000, "en_goblin_001", 1, 2, "", [], "none", 0, 0, 0])";
    std::string questions;
    for (int i = 0; i < 200; ++i)
        questions += std::string(i ? ", " : "") + R"({"quizId": )" + std::to_string(5000 + i) +
                     R"(, "genre": "雑学", "type": "normal", "question": "地図から始めた戦いの問題です。", "attribute": 15, "answer": ["正解", "誤答A", "誤答B", "誤答C"]})";
    return R"({"success": true, "battleId": 2, "battleDat": {"bgImage": "bg_battle_001.jpg", "bgmFile": "none.mp3", "enemies": [[)" +
           wave + R"(]], "dropData": []}, "quizData": [)" + questions + R"(], "hardQuiz": [], "majority": []})";
}

struct MapBattle {
    RefPtr<BattleLayer> layer;
    int framesInState = 0;
    int lastState = -1;

    explicit MapBattle(Stage& map)
    {
        if (!map.page) return;
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->battleSpeed = 1;
        for (const char* seen : {"firstBattle", "skillMax"}) config->tutorialFlg->setBool(seen, true);
        // Four owned characters at full strength, the first master entries; the fifth lends itself.
        bool ok = false;
        const std::string master =
            FileUtils::readFileAt((fs::path(GDT_SAMPLE_DIR) / "serve" / "GDT" / "GDT_avator.json").string(), &ok);
        rapidjson::Document doc;
        if (!ok || !TKSutil::parseJson(master, doc) || !doc.IsObject()) return;
        config->avators = Array::create();
        Array* ids = Array::create();
        RefPtr<Array> support;
        for (auto& entry : doc.GetObject()) {
            if (!entry.value.IsArray() || support) continue;
            RefPtr<Array> record(TKSutil::json2array(entry.value));
            Array* character = Array::create();
            for (size_t i = 0; i < record->count(); ++i)
                character->add(i == 4 ? Integer::create(60) : i == 5 ? Integer::create(100000) : record->at(i));
            if (ids->count() < 4) {
                config->avators->add(character);
                ids->add(record->at(0));
            } else {
                support = RefPtr<Array>(character);
            }
        }
        config->party = Array::create();
        config->party->add(ids);
        config->mainParty = 0;
        config->partyIdx = 0;
        Array* offered = Array::create();
        offered->add(Integer::create(1001));
        offered->add(String::create("ミナト"));
        offered->add(Integer::create(0));
        offered->add(Integer::create(180));
        offered->add(support.get());
        offered->add(Integer::create(1200));
        offered->add(Integer::create(1001));
        config->setExtraMember(Member::load(offered));

        // The battle scene as the application's route makes it, with the reply at hand.
        SceneRoutes::registerRoute(SceneRoutes::kBattle, [this](Dictionary* params) -> Scene* {
            Scene* scene = BattleLayer::scene(params);
            for (Node* child : scene->children())
                if (auto* battle = dynamic_cast<BattleLayer*>(child)) layer = battle;
            if (layer) layer->startWithReply(battleReply());
            return scene;
        });
        // The area the player chose, then the member choice's answer.
        const auto chosen = map.page->areas().find("Bench_1100");
        if (chosen == map.page->areas().end()) return;
        config->storyBlock = RefPtr<Ref>(chosen->second->clone());
        config->storyMapId = "Bench";
        map.page->memberSelectEnd(false);
    }

    void frame(Stage& map, bool draw)
    {
        const int state = layer->state();
        framesInState = state == lastState ? framesInState + 1 : 0;
        lastState = state;
        if (state == BattleLayer::kChoosing && framesInState == 1) {
            Node* card = layer->cardLayer()->children().at(0);
            RefPtr<Touch> touch(makeAutoreleased<Touch>(1, card->convertToWorldSpace({card->contentSize().width / 2, card->contentSize().height / 2})));
            layer->touchBegan(touch.get());
        } else if (state == BattleLayer::kAnswering && framesInState == 30) {
            layer->answerAction(true);
        }
        map.harness->frame(draw);
    }
};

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
    // Blocks left to draw in the last frame: the page hides those outside the window.
    int drawnBlocks = 0;
    for (const auto& [areaId, block] : s.page->areas()) drawnBlocks += block->isVisible();
    state.counters["blocks_drawn"] = drawnBlocks;
    state.counters["drawn"] = draw && s.harness->drawing() ? 1 : 0;
}
BENCHMARK(BM_QuestMapDragFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// After the map's own runs: its battle, past the cross-fade, the wave title and the walk-in.
void BM_BattleFromMapFrame(benchmark::State& state)
{
    const bool draw = state.range(0) != 0;
    Stage& map = stage();
    static MapBattle battle(map);
    if (!battle.layer) {
        state.SkipWithError("the map started no battle");
        return;
    }
    static bool entered = false;
    for (int i = 0; !entered && i < 360; ++i) battle.frame(map, draw);
    entered = true;
    int answering = 0;
    for (auto _ : state) {
        battle.frame(map, draw);
        answering += battle.layer->state() == BattleLayer::kAnswering;
    }
    state.counters["answering"] = benchmark::Counter(answering, benchmark::Counter::kAvgIterations);
    state.counters["party"] = static_cast<double>(battle.layer->party().size());
    state.counters["enemies"] = static_cast<double>(battle.layer->enemies().size());
    state.counters["drawn"] = draw && map.harness->drawing() ? 1 : 0;
}
BENCHMARK(BM_BattleFromMapFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
