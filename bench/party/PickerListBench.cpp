// Rebuilding the character picker's grid for a large collection: every record is read from the
// player state, filtered, sorted and given a medal with its three number plates. The picker
// rebuilds it when it opens, after a tab tap and after the sort dialog.
#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/ScrollNode.h"
#include "windows/AvatorSelect.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <string>

using namespace engine;

namespace {

std::string characters(int count)
{
    std::string json = "[";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        json += std::string(i > 1 ? "," : "") + "[" + n + "," + std::to_string(1 + i % 5) + ",0," + std::to_string(1 + i % 60) +
                ",20,50,0," + std::to_string(1 + i % 5) + ",\"sd_pellunor_001\",\"キャラ" + n + "\",\"\"," + std::to_string(i % 16) +
                ",120,45,\"\",60,\"attack\",5,150,1,-1,[],[],\"normal\",\"ribbon\",[],0]";
    }
    return json + "]";
}

void setUp(int count)
{
    static bool done = false;
    if (done) return;
    done = true;
    const std::filesystem::path client = std::filesystem::temp_directory_path() / "gdt-bench-party";
    auto& files = FileUtils::shared();
    files.setWritablePath(client.string());
    files.setLibraryPath((client / "library").string());
    files.setResourceRoot(std::string(GDT_BINARY_DIR_DEFAULT) + "/tests/support/sample-content/app");
    auto& director = Director::shared();
    director.setFrameSize({960, 640});
    director.setDesignResolution(960, 640);
    director.runWithScene(Scene::create());
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    rapidjson::Document doc;
    doc.Parse(characters(count).c_str());
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->avators = TKSutil::json2array(doc);
    config->sortType = 1002; // level: many ties, so the stable order matters
}

void BM_PickerLoadList(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    setUp(count);
    RefPtr<AvatorSelect> picker(AvatorSelect::create({}));
    picker->setMode(1, true, {});
    for (auto _ : state) {
        picker->loadList();
        benchmark::DoNotOptimize(picker->list()->childCount());
        AutoreleasePool::drain();
    }
    state.counters["medals"] = static_cast<double>(picker->list()->childCount());
}

BENCHMARK(BM_PickerLoadList)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
