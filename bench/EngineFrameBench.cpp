// One frame of the engine over a page-sized scene: 2,000 sprites in 50 container nodes.
// Every sprite runs a looping move, every container a looping turn and a per-frame update,
// so the frame step exercises the scheduler and the action manager at scale; the traversal
// computes every transform and cascaded opacity and batches every quad into the renderer.
// Needs a GL context: run with SDL_VIDEODRIVER=offscreen where there is no display.

#include "engine/ActionManager.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/actions/Actions.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr int kContainers = 50;
constexpr int kSpritesPerContainer = 40;
constexpr float kFrame = 1.0f / 60;

class CountingNode : public Node {
public:
    void update(float dt) override { elapsed += dt; }
    float elapsed = 0;
};

// The window, renderer and scene, made once for every benchmark in this file.
struct Stage {
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Renderer> renderer;
    RefPtr<Node> root;
    std::string error;

    Stage()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        GraphicsOptions options;
        options.hidden = true;
        options.vsync = false;
        options.resizable = false;
        context = GraphicsContext::create(options, &error);
        if (!context) return;
        renderer = std::make_unique<Renderer>();
        root = Node::create();
        root->setCascadeOpacityEnabled(true);
        for (int c = 0; c < kContainers; ++c) {
            auto* container = makeAutoreleased<CountingNode>();
            container->setContentSize({192, 128});
            container->setPosition({float(c % 10) * 96 + 48, float(c / 10) * 128 + 64});
            container->setAnchorPoint({0.5f, 0.5f});
            container->setCascadeOpacityEnabled(true);
            container->setOpacity(200);
            root->addChild(container, c % 3 - 1);
            for (int s = 0; s < kSpritesPerContainer; ++s) {
                Sprite* sprite = Sprite::createWithTexture(renderer->whiteTexture());
                sprite->setScale(8);
                sprite->setPosition({float(s % 8) * 24, float(s / 8) * 24});
                sprite->setColor({uint8_t(s * 6), 128, uint8_t(255 - s * 6)});
                float d = 0.5f + 0.01f * s;
                MoveBy* hop = MoveBy::create(d, {6, 3});
                sprite->runAction(RepeatForever::create(Sequence::create({hop, hop->reverse()})));
                container->addChild(sprite, s % 2);
            }
            container->runAction(RepeatForever::create(RotateBy::create(4, 360)));
            container->scheduleUpdate();
        }
        root->dispatchEnter();
        root->dispatchEnterTransitionDidFinish();
        AutoreleasePool::drain();
    }

    ~Stage()
    {
        if (root) {
            root->dispatchExit();
            root->dispatchCleanup();
            root = nullptr;
        }
        Scheduler::shared().unscheduleAll();
        ActionManager::shared().removeAllActions();
        TextureCache::shared().removeAllTextures();
        AutoreleasePool::drain();
        Program::purgeStandard();
        renderer.reset();
        context.reset();
    }

    void draw()
    {
        renderer->beginFrame(context->drawableSize(), {960, 640});
        root->visit(*renderer, Transform{});
        renderer->endFrame();
    }
};

// Made in main so that it goes before the engine's caches do.
Stage* g_stage = nullptr;

Stage& stage() { return *g_stage; }

bool ready(benchmark::State& state)
{
    if (stage().context) return true;
    state.SkipWithError(("no GL context: " + stage().error).c_str());
    return false;
}

void setCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kContainers * kSpritesPerContainer);
    state.counters["drawCalls"] = stage().renderer->lastFrameDrawCalls();
}

} // namespace

// The whole frame: scheduler step (updates, actions), traversal and drawing, pool drain.
void BM_EngineFrame(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) {
        Scheduler::shared().update(kFrame);
        stage().draw();
        AutoreleasePool::drain();
    }
    setCounters(state);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// The frame step alone: 50 per-frame updates and 2,050 running actions.
void BM_EngineFrameUpdateOnly(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) {
        Scheduler::shared().update(kFrame);
        AutoreleasePool::drain();
    }
    state.SetItemsProcessed(state.iterations() * kContainers * kSpritesPerContainer);
}
BENCHMARK(BM_EngineFrameUpdateOnly)->Unit(benchmark::kMicrosecond);

// Traversal and drawing alone.
void BM_EngineFrameDrawOnly(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) stage().draw();
    setCounters(state);
}
BENCHMARK(BM_EngineFrameDrawOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Stage instance;
    g_stage = &instance;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stage = nullptr;
    return 0;
}
