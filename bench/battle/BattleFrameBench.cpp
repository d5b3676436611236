// One frame of a quiz battle: five party members against five enemies, all animating, with
// the question clock and typewriter running, the party's blows and their hit effects, the
// enemies' strikes, plates and damage numbers. Each iteration is one 1/60 s logic step plus
// the traversal that draws the scene; a scripted player answers every question right after
// half a second, so the measured frames cover choosing, answering and attacking. The enemies
// cannot fall, so the battle never ends. Two variants add the bout window (slide-in, title,
// the tally counting up, the result) and a party member's skill cut-in (particles, picture,
// running copy) over the same battle, started again whenever they end. Needs a GL context for
// drawing (SDL_VIDEODRIVER=offscreen); without one only the logic step is measured.

#include "battle/BattleLayer.h"
#include "battle/BoutWindow.h"
#include "battle/SkillCutIn.h"
#include "bench/support/FrameHarness.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Touch.h"
#include "engine/Value.h"
#include "records/Majority.h"
#include "records/PlayerRecords.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace engine;

namespace {

std::string reply()
{
    std::string enemies;
    const char* looks[] = {"en_slime_001", "en_goblin_001", "en_gargoyle_001", "en_dragon_001", "en_slime_001"};
    for (int i = 0; i < 5; ++i) {
        if (i) enemies += ", ";
        // Weak blows, endless hit points, a strike every other turn.
        enemies += "[" + std::to_string(9001 + i) + R"(, "敵", 1, 2000000000, 2000000000, ")" + looks[i] + R"(", 1, 2, "", [], "none", 0, 0, 0])";
    }
    std::string quiz;
    for (int i = 0; i < 200; ++i) {
        if (i) quiz += ", ";
        quiz += R"({"quizId": )" + std::to_string(1000 + i) +
                R"(, "genre": "雑学", "type": "normal", "question": "ベンチマークの問題です。正しい答えを選んでください。", "attribute": 15, "answer": ["正解", "誤答A", "誤答B", "誤答C"]})";
    }
    return R"({"success": true, "battleId": 1, "battleDat": {"bgImage": "bg_battle_001.jpg", "bgmFile": "none.mp3", "enemies": [[)" +
           enemies + R"(]], "dropData": []}, "quizData": [)" + quiz + R"(], "hardQuiz": [], "majority": []})";
}

struct Stage {
    const std::filesystem::path sample = GDT_SAMPLE_DIR;
    benchsupport::FrameHarness harness{std::filesystem::temp_directory_path() / "gdt-bench-battle", sample / "serve", sample / "app"};
    RefPtr<BattleLayer> layer;
    int framesInState = 0;
    int lastState = -1;

    Stage()
    {
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->battleSpeed = 1;
        config->tutorialFlg->setBool("firstBattle", true);
        config->tutorialFlg->setBool("skillMax", true);
        bool ok = false;
        const std::string master = FileUtils::readFileAt((sample / "serve" / "GDT" / "GDT_avator.json").string(), &ok);
        rapidjson::Document doc;
        if (!ok || !TKSutil::parseJson(master, doc) || !doc.IsObject()) return;
        config->avators = Array::create();
        Array* ids = Array::create();
        for (auto& entry : doc.GetObject()) {
            if (!entry.value.IsArray() || ids->count() >= 5) continue;
            RefPtr<Array> master(TKSutil::json2array(entry.value));
            // Master entries carry no status of their own; an owned character would.
            Array* character = Array::create();
            for (size_t i = 0; i < master->count(); ++i)
                character->add(i == 4 ? Integer::create(60) : i == 5 ? Integer::create(100000) : master->at(i));
            config->avators->add(character);
            ids->add(master->at(0));
        }
        config->party = Array::create();
        config->party->add(ids);

        RefPtr<Dictionary> params(Dictionary::create());
        params->setInt("partyIdx", 0);
        params->setString("areaId", "Bench_0001");
        Scene* scene = BattleLayer::scene(params.get());
        for (Node* child : scene->children())
            if (auto* battle = dynamic_cast<BattleLayer*>(child)) layer = battle;
        layer->startWithReply(reply());
        // The scripted player never meets a bout of its own; the overlay variant shows one.
        layer->setBoutChance(0);
        Director::shared().runWithScene(scene);
    }

    // The player: picks the first card at once and answers right after half a second.
    void play()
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
    }

    void frame(bool draw)
    {
        play();
        harness.frame(draw);
    }

    // A bout over the battle: a new one once the last has gone, its guess taken as soon as
    // it is asked. True while its tally counts up.
    bool bout()
    {
        if (!boutWindow || !boutWindow->parent()) {
            RefPtr<Majority> q(makeAutoreleased<Majority>());
            q->quizId = 1;
            q->leftCount = 49;
            q->rightCount = 50;
            q->totalCount = 99;
            q->question = "ベンチマークの勝負です。多かったのはどちら？";
            q->leftAnswer = "左の答え";
            q->rightAnswer = "右の答え";
            boutWindow = BoutWindow::create(nullptr, nullptr, q.get());
            layer->topLayer()->addChild(boutWindow.get());
        }
        if (boutWindow->phase() == BoutWindow::kWaiting) {
            Node* button = boutWindow->answerButton(0);
            RefPtr<Touch> touch(makeAutoreleased<Touch>(2, button->convertToWorldSpace({10, 10})));
            boutWindow->touchBegan(touch.get());
        }
        return boutWindow->phase() == BoutWindow::kCounting;
    }

    // A party member's cut-in over the battle, started again when it ends.
    void cutIn()
    {
        if (cutInRunning || layer->party().empty()) return;
        cutInRunning = true;
        layer->topLayer()->addChild(SkillCutIn::create(layer->party()[0].get(), [this](Avator*) { cutInRunning = false; }));
    }

    RefPtr<BoutWindow> boutWindow;
    bool cutInRunning = false;
};

Stage& stage()
{
    static Stage instance;
    return instance;
}

// First argument 1: the logic step and the drawing traversal; 0: the logic step alone.
// Second argument: what runs over the battle: 0 nothing, 1 the bout window ("counting" is the
// share of frames in which its tally counts up), 2 a party member's skill cut-in.
void BM_BattleFrame(benchmark::State& state)
{
    const bool draw = state.range(0) != 0;
    const int overlay = static_cast<int>(state.range(1));
    Stage& s = stage();
    if (!s.layer) {
        state.SkipWithError("no sample content");
        return;
    }
    // Into the battle: the wave title and the walk-in.
    for (int i = 0; i < 300; ++i) s.frame(draw);
    int answering = 0, attacking = 0, counting = 0, cutIns = 0;
    for (auto _ : state) {
        if (overlay == 1) counting += s.bout();
        if (overlay == 2) {
            cutIns += !s.cutInRunning;
            s.cutIn();
        }
        s.frame(draw);
        const int battleState = s.layer->state();
        answering += battleState == BattleLayer::kAnswering;
        attacking += battleState == BattleLayer::kPartyAttack || battleState == BattleLayer::kEnemyAttack;
    }
    if (s.boutWindow) s.boutWindow->removeFromParent();
    state.counters["answering"] = benchmark::Counter(answering, benchmark::Counter::kAvgIterations);
    state.counters["attacking"] = benchmark::Counter(attacking, benchmark::Counter::kAvgIterations);
    if (overlay == 1) state.counters["counting"] = benchmark::Counter(counting, benchmark::Counter::kAvgIterations);
    if (overlay == 2) state.counters["cut_ins"] = cutIns;
    state.counters["drawn"] = draw && s.harness.drawing() ? 1 : 0;
}
BENCHMARK(BM_BattleFrame)
    ->ArgNames({"draw", "overlay"})
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
