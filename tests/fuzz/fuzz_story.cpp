// Story archives from outside: the bytes are system.dat, scriptDatas.dat and scriptPoints.dat
// separated by NUL bytes. The first scene plays in skip mode for a bounded number of frames,
// taking the first choice of the first few choices shown.
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "script/IScriptLauncherDelegate.h"
#include "script/ScriptLauncher.h"
#include "script/commands/TKSselectlabel.h"
#include "script/util/TKSutil.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Splits the input into three data files, writes them to a folder of this process and lets a
// ScriptLauncher play them in a scene driven by Director. The frame loop ends at the frame limit,
// at the step limit or when the launcher is Finished. File names and the engine's shared objects
// are reused by later runs, so each run drops cached files before loading and tears the scene down
// afterwards.
constexpr int kFrames = 240;
constexpr int kChoicesTaken = 8;
// A jump loop never ends by design (it only spreads over frames); stop it after this many steps.
constexpr long kSteps = 50000;

// The frame loop compares the count with kSteps between frames, so a single frame can run past the
// limit.
struct StepCounter : IScriptLauncherDelegate {
    long steps = 0;
    void scriptStep(ITKSScript*) override { ++steps; }
    void autoSave() override {}
    void showSelect() override {}
    void scriptComplete() override {}
};

std::string resourceRoot()
{
    if (const char* dir = std::getenv("GDT_FUZZ_RESOURCES")) return dir;
    std::string build = std::getenv("GDT_BINARY_DIR") ? std::getenv("GDT_BINARY_DIR") : ".";
    return build + "/tests/support/sample-content/app";
}

// The static initialiser runs once per process and also sets the resource root and screen size, so
// the first call must come before a scene is made.
const std::filesystem::path& workDir()
{
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("gdt-fuzz-story-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        engine::FileUtils::shared().setResourceRoot(resourceRoot());
        auto& director = engine::Director::shared();
        director.setFrameSize({960, 640});
        director.setDesignResolution(960, 640);
        return path;
    }();
    return dir;
}

void writeFile(const std::string& name, std::string_view bytes)
{
    std::ofstream(workDir() / name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes the first member name in text order: {"s1": 1, "s2": 2} gives s1. Anything but a non-empty
// JSON object gives an empty name, which is still requested.
std::string firstScene(std::string_view points)
{
    rapidjson::Document document;
    if (!TKSutil::parseJson(points, document) || !document.IsObject() || document.MemberCount() == 0) return {};
    const auto& name = document.MemberBegin()->name;
    return std::string(name.GetString(), name.GetStringLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t a = input.find('\0');
    size_t b = a == std::string_view::npos ? a : input.find('\0', a + 1);
    std::string_view system = input.substr(0, a);
    // For A, NUL, B, NUL, C, a is 1 and b is 3, and later NULs stay in the last part. With no NUL,
    // a + 1 would wrap to 0 and pass the whole input as scripts, hence the check.
    std::string_view scripts = a == std::string_view::npos ? std::string_view() : input.substr(a + 1, b == std::string_view::npos ? b : b - a - 1);
    std::string_view points = b == std::string_view::npos ? std::string_view() : input.substr(b + 1);
    const std::filesystem::path& dir = workDir();
    writeFile("system.dat", system);
    writeFile("scriptDatas.dat", scripts);
    writeFile("scriptPoints.dat", points);
    engine::FileUtils::shared().purgeCachedEntries();

    auto& director = engine::Director::shared();
    engine::Scene* scene = engine::Scene::create();
    director.runWithScene(scene);
    director.step(1.0f / 60);
    {
        StepCounter counter;
        engine::RefPtr<ScriptLauncher> launcher(ScriptLauncher::create());
        launcher->setDelegate(&counter);
        launcher->setDataDir(dir.string());
        if (launcher->loadSystemDat("system.dat")) {
            launcher->setPosition({480, 320});
            scene->addChild(launcher.get());
            launcher->requestScript(firstScene(points));
            launcher->setSkipMode(true);
            launcher->playNext();
            int choices = 0;
            for (int frame = 0; frame < kFrames && launcher->getState() != ScriptLauncher::Finished && counter.steps < kSteps;
                 ++frame) {
                // choices++ runs only while labels are offered. After eight picks the loop keeps
                // stepping without choosing until a limit ends it.
                if (launcher->getState() == ScriptLauncher::Choosing && !launcher->getSelectionLabels()->empty() &&
                    choices++ < kChoicesTaken)
                    launcher->selectCallback(launcher->getSelectionLabels()->at<TKSselectlabel>(0));
                director.step(1.0f / 60);
                engine::AutoreleasePool::drain();
            }
        }
        launcher->stopLauncher();
        // The counter lives on this block's stack, so the launcher must let go of it here in case
        // another reference keeps the launcher alive.
        launcher->setDelegate(nullptr);
        launcher->removeFromParent();
    }
    director.end();
    engine::TouchDispatcher::shared().removeAllDelegates();
    engine::Scheduler::shared().unscheduleAll();
    engine::NotificationCenter::shared().clear();
    engine::AutoreleasePool::drain();
    return 0;
}
