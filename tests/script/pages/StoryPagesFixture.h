#pragma once

#include "tests/main/MainSceneFixture.h"

#include "engine/Dictionary.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <string>

class PageStory;
class ScriptLayer;
class StoryBlock;

// The main scene with the story page and routes installed, probe pages standing for home (500),
// the quest map (700), formation (1100) and the album (2400), and a fresh library folder, so
// every test downloads the script set from its own server.
class StoryPagesTest : public MainSceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The area of the sample map "Bras" as the quest map reads it.
    static engine::RefPtr<engine::Dictionary> sampleArea(const std::string& areaId);
    // The block of that area, chosen the way the quest map chooses it (its clone in storyBlock).
    StoryBlock* chooseArea(const std::string& areaId);

    PageStory* openStoryList();
    // Runs the scene through the route table and waits for the launcher (false when it never
    // came, e.g. after a failed download).
    ScriptLayer* openScene(engine::Scene* storyScene);
    bool waitForLauncher(ScriptLayer* layer, double seconds = 30);
    ScriptLayer* storyLayer() const;
    // Taps the stage until the text shows; false after `taps` taps.
    bool tapUntilText(const std::string& text, int taps = 20);
    // Frames until the probe page of that number is current.
    ProbePage* waitForPage(int number, double seconds = 30);

    static constexpr engine::Vec2 kStage{480, 320};
    int titleScenes = 0;
    std::filesystem::path library;
};
