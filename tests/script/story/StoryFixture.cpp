/*
 * Builds throwaway story archives on disk, plays them in a scene and reads back what they show. A
 * test hands scene texts to start(), which writes the archive files, creates a host on them,
 * applies the caller's settings and only then adds the host to the scene. message() and runToEnd()
 * work on that host, so start() or startSample() has to succeed first. Teardown removes the host,
 * clears the shared scheduler and notification center so that nothing reaches the next test, and
 * gives up the temporary directory last.
 */
#include "tests/script/story/StoryFixture.h"

#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scheduler.h"
#include "engine/render/Image.h"
#include "script/TextPlayer.h"
#include "tests/support/SampleContent.h"

#include <filesystem>

namespace storytest {

// Tests lean on these exact characters: BrokenSystem replaces pieces of the text, spaces included,
// and StoryDrawing takes its pixel area from the position and padding of msg.
const char* const kSystemDat = R"({
  "width": 960, "height": 640,
  "imageLayer": [{"id": "back"}, {"id": "chara1"}],
  "textLayer": [
    {"id": "msg", "fontName": "f", "x": 40, "y": 440, "layerWidth": 880, "layerHeight": 190,
     "width": 800, "height": 120, "fontSize": 26, "fontColor": "ffffff", "border": 1, "borderColor": "000000",
     "alreadyFontColor": "a0a0ff", "paddingLeft": 40, "paddingTop": 56, "background": {"image": ""},
     "label": {"width": 300, "height": 36, "fontSize": 24, "fontColor": "ffe080", "borderColor": "000000",
               "paddingLeft": 30, "paddingTop": 10},
     "face": {"id": "face", "width": 120, "height": 120, "x": 0, "y": -130}, "icon": {"x": 830, "y": 150}},
    {"id": "t2", "fontName": "f", "x": 80, "y": 40, "layerWidth": 800, "layerHeight": 120,
     "width": 760, "height": 100, "fontSize": 30, "fontColor": "ffffff", "borderColor": "000000",
     "alreadyFontColor": "c0c0c0", "paddingLeft": 20, "paddingTop": 10, "background": {"image": ""},
     "label": {"width": 200, "height": 30, "fontSize": 20, "fontColor": "ffffff", "borderColor": "000000",
               "paddingLeft": 0, "paddingTop": 0},
     "face": {"id": "face2", "width": 0, "height": 0, "x": 0, "y": 0}, "icon": {"x": 760, "y": 80}}
  ],
  "icon": [{"id": "default", "interval": 30, "images": ["w1.png", "w2.png"]}, {"id": "none", "interval": 5, "images": []}],
  "select": {"image": "button.png", "fontSize": 26, "fontColor": "0x202040"}
})";

void writePicture(const testsupport::TempDir& dir, const std::string& name, int width, int height, uint32_t rgba)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // rgba holds red in its high byte and alpha in its low byte, so 0xff0000ff fills the picture
    // with opaque red.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(rgba >> 24);
        pixels[i + 1] = uint8_t(rgba >> 16);
        pixels[i + 2] = uint8_t(rgba >> 8);
        pixels[i + 3] = uint8_t(rgba);
    }
    engine::RefPtr<engine::Image> image(engine::Image::createWithPixels(width, height, std::move(pixels)));
    image->saveToFile(dir.file(name));
}

void copySkeleton(const testsupport::TempDir& dir, const std::string& name)
{
    std::filesystem::path from = testsupport::sampleContentDir() / "serve" / "GDT";
    for (const char* ext : {".json", ".atlas", ".png"})
        std::filesystem::copy_file(from / (name + ext), dir.path() / (name + ext), std::filesystem::copy_options::overwrite_existing);
}

void writeArchive(const testsupport::TempDir& dir, const std::map<std::string, std::string>& scenes, const std::string& systemDat)
{
    std::string data, points = "{";
    for (const auto& [name, text] : scenes) {
        if (points.size() > 1) points += ",";
        // Each entry holds the first and the last byte of the scene in the joined data, both
        // included: texts of 3 and 2 bytes get [0,2] and [3,4]. A text therefore needs at least
        // one byte, and lengths count bytes, not characters.
        points += "\"" + name + "\":[" + std::to_string(data.size()) + "," + std::to_string(data.size() + text.size() - 1) + "]";
        data += text;
    }
    dir.write("system.dat", systemDat);
    dir.write("scriptDatas.dat", data);
    dir.write("scriptPoints.dat", points + "}");
}

void StoryTest::SetUp()
{
    engine::FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
    dir = std::make_unique<testsupport::TempDir>("story");
    testsupport::SceneTest::SetUp();
}

void StoryTest::TearDown()
{
    // host is null when start() failed or was not called.
    if (host) host->removeFromParent();
    host = nullptr;
    testsupport::SceneTest::TearDown();
    engine::Scheduler::shared().unscheduleAll();
    engine::NotificationCenter::shared().clear();
    dir.reset();
}

bool StoryTest::start(const std::map<std::string, std::string>& scenes, const std::string& scene, const std::string& systemDat,
                      const Before& before)
{
    writeArchive(*dir, scenes, systemDat);
    host = StoryHost::create(dir->path().string(), scene);
    if (!host) return false;
    // Runs before addChild(), so that text speed or skip mode hold from the first command on.
    if (before) before(host->launcher());
    this->scene->addChild(host);
    return true;
}

bool StoryTest::startSample(const std::string& scene, const Before& before)
{
    host = StoryHost::create((testsupport::sampleContentDir() / "serve" / "story_sample").string(), scene);
    if (!host) return false;
    if (before) before(host->launcher());
    this->scene->addChild(host);
    return true;
}

std::string StoryTest::message(const std::string& layer) const
{
    auto* player = dynamic_cast<TextPlayer*>(launcher()->findLayer(layer));
    // The marker tells a missing layer from an empty message, which gives an empty string.
    return player && player->getTextField() ? player->getTextField()->string() : "<no layer>";
}

bool StoryTest::runToEnd(int frames)
{
    // A scene that is already complete uses no frames; one still running at the limit gives false.
    for (int i = 0; i < frames && !host->completed(); ++i) driver.advanceFrames(1);
    return host->completed();
}

} // namespace storytest
