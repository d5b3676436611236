/*
 * Launches the application through its delegate and checks the state it leaves in the shared
 * Director, then walks the first scene for its visible texts.
 */
#include "app/AppDelegate.h"

#include "ScreenFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "state/GlobalConfig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Collects depth first, a node before its children, so the order of the result follows the scene
// tree.
void collectTexts(engine::Node* node, std::vector<std::string>& out)
{
    if (!node->displayedText().empty()) out.push_back(node->displayedText());
    for (engine::Node* child : node->children()) collectTexts(child, out);
}

} // namespace

TEST(Launch, SetsUpTheDirectorAndRunsTheFirstScene)
{
    ASSERT_TRUE(engine::FileUtils::shared().setWritablePath(testClientDir().string()));
    GlobalConfig::sharedObject()->userId.clear();
    auto& director = engine::Director::shared();
    // Stats and interval start with values the launch must replace; otherwise the checks below
    // could pass without it doing anything.
    director.setDisplayStats(true);
    director.setAnimationInterval(0.5);
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director.designResolution().width, 960);
    EXPECT_EQ(director.designResolution().height, 640);
    EXPECT_FALSE(director.isDisplayStats());
    EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);
    ASSERT_NE(director.runningScene(), nullptr);
    std::vector<std::string> texts;
    collectTexts(director.runningScene(), texts);
    // The title for a player without an account: no "ID:" line.
    EXPECT_EQ(texts, (std::vector<std::string>{"ver:1.1.0"}));
    director.end();
}
