#pragma once

#include "script/ScriptLauncher.h"
#include "shell/StoryHost.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace storytest {

// A compact stage: image layers "back" and "chara1"; text layers "msg" (name label, face,
// icons) and "t2"; a "default" icon of two frames every 30 frames.
extern const char* const kSystemDat;

// A picture of one colour (0xRRGGBBAA) in the archive's folder.
void writePicture(const testsupport::TempDir& dir, const std::string& name, int width, int height, uint32_t rgba);
// Copies a generated skeleton (json, atlas, page) of the sample content into the folder.
void copySkeleton(const testsupport::TempDir& dir, const std::string& name);

// Writes an archive of the given scenes (name -> text), in map order.
void writeArchive(const testsupport::TempDir& dir, const std::map<std::string, std::string>& scenes,
                  const std::string& systemDat = kSystemDat);

// A running scene with the plain story host on an archive of its own.
class StoryTest : public testsupport::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the archive and starts `scene` in a fresh host; false when the host refused it.
    // `before` runs on the launcher before the scene starts.
    using Before = std::function<void(ScriptLauncher*)>;
    bool start(const std::map<std::string, std::string>& scenes, const std::string& scene = "s1",
               const std::string& systemDat = kSystemDat, const Before& before = {});
    bool start(const std::map<std::string, std::string>& scenes, const Before& before)
    {
        return start(scenes, "s1", kSystemDat, before);
    }
    // Starts a scene of the generated sample story.
    bool startSample(const std::string& scene, const Before& before = {});

    ScriptLauncher* launcher() const { return host->launcher(); }
    std::string message(const std::string& layer = "msg") const;
    void tapCentre() { driver.tap({480, 320}); }
    // Frames pass until the scene ends; false after `frames`.
    bool runToEnd(int frames = 600);

    std::unique_ptr<testsupport::TempDir> dir;
    StoryHost* host = nullptr;
};

} // namespace storytest
