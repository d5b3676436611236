// Story save files from outside: the bytes are a save file. A record that loads is resumed in
// a launcher of a small fixed archive, which runs its preload script (pictures, fade, music)
// and the scene from the saved line in skip mode for a bounded number of frames.
#include "engine/Base64.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "script/SaveObject.h"
#include "script/ScriptLauncher.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Two seconds at the 1/60 step used below; a scene that never reaches Finished stops here.
constexpr int kFrames = 120;

// Written to system.dat. The layer id "back" is the target of the image command in kScene.
const char* const kSystem = R"({"width": 960, "height": 640, "imageLayer": [{"id": "back"}, {"id": "chara1"}],
 "textLayer": [{"id": "msg", "fontName": "f", "x": 40, "y": 440, "layerWidth": 880, "layerHeight": 190, "width": 800,
   "height": 120, "fontSize": 26, "fontColor": "ffffff", "borderColor": "000000", "alreadyFontColor": "a0a0ff",
   "paddingLeft": 40, "paddingTop": 56, "background": {"image": ""},
   "label": {"width": 300, "height": 36, "fontSize": 24, "fontColor": "ffe080", "borderColor": "000000", "paddingLeft": 30, "paddingTop": 10},
   "face": {"id": "face", "width": 120, "height": 120, "x": 0, "y": -130}, "icon": {"x": 830, "y": 150}}],
 "icon": [{"id": "default", "interval": 30, "images": []}], "select": {"fontSize": 26, "fontColor": "202040"}})";
// The select label calls "s1", the only key workDir writes to scriptPoints.dat, so the choice
// names this same scene.
const char* const kScene = "\tone\n@@image{\"file\":\"bg.png\",\"target\":\"back\"}\n@@alphafade\n\ttwo\n@@select\n"
                           "@@selectlabel{\"label\":\"A\",\"call\":\"s1\"}\n@@endselect\n";

// GDT_FUZZ_RESOURCES is used as it stands; otherwise the sample content is looked for under
// GDT_BINARY_DIR, or under the current directory when that is unset too.
std::string resourceRoot()
{
    if (const char* dir = std::getenv("GDT_FUZZ_RESOURCES")) return dir;
    std::string build = std::getenv("GDT_BINARY_DIR") ? std::getenv("GDT_BINARY_DIR") : ".";
    return build + "/tests/support/sample-content/app";
}

// The first call writes the archive and sets up the shared engine objects; later calls only return
// the path. The process id in the name keeps parallel fuzzers out of each other's files.
const std::filesystem::path& workDir()
{
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("gdt-fuzz-save-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::string scene = kScene;
        // The pair holds the offsets of the scene's first and last byte: kScene is 123 bytes long,
        // which gives [0,122]. It is computed, so editing the scene keeps it right.
        std::string points = "{\"s1\":[0," + std::to_string(scene.size() - 1) + "]}";
        std::ofstream(path / "system.dat") << kSystem;
        std::ofstream(path / "scriptDatas.dat") << scene;
        std::ofstream(path / "scriptPoints.dat") << points;
        engine::FileUtils::shared().setResourceRoot(resourceRoot());
        auto& director = engine::Director::shared();
        director.setFrameSize({960, 640});
        director.setDesignResolution(960, 640);
        return path;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& dir = workDir();
    engine::RefPtr<SaveObject> save(SaveObject::loadFromText(std::string_view(reinterpret_cast<const char*>(data), size)));
    // Refused saves leave before a scene is made, so there is nothing to tear down.
    if (!save) return 0;
    auto& director = engine::Director::shared();
    engine::Scene* scene = engine::Scene::create();
    director.runWithScene(scene);
    director.step(1.0f / 60);
    {
        // The RefPtr keeps the launcher alive past removeFromParent, and the enclosing block
        // releases it before the director ends.
        engine::RefPtr<ScriptLauncher> launcher(ScriptLauncher::create());
        launcher->setDataDir(dir.string());
        if (launcher->loadSystemDat("system.dat")) {
            launcher->setPosition({480, 320});
            scene->addChild(launcher.get());
            launcher->setSkipMode(true);
            launcher->loadData(save.get());
            // Draining after each step stands in for the frame loop, so autoreleased objects don't
            // pile up over the run.
            for (int frame = 0; frame < kFrames && launcher->getState() != ScriptLauncher::Finished; ++frame) {
                director.step(1.0f / 60);
                engine::AutoreleasePool::drain();
            }
            // Saving again must give a record that loads.
            engine::RefPtr<SaveObject> again(launcher->saveData("again"));
            // loadFromText takes the Base64 form of a save, so the JSON text is encoded first.
            if (!SaveObject::loadFromText(engine::base64Encode(again->jsonText()))) std::abort();
        }
        // Also reached when system.dat was refused and the launcher never joined the scene.
        launcher->stopLauncher();
        launcher->removeFromParent();
    }
    director.end();
    // These singletons outlive the input: delegates, timers or observers left in them would carry
    // over into the next run. The pool is drained last, once they have let go of their entries.
    engine::TouchDispatcher::shared().removeAllDelegates();
    engine::Scheduler::shared().unscheduleAll();
    engine::NotificationCenter::shared().clear();
    engine::AutoreleasePool::drain();
    return 0;
}
