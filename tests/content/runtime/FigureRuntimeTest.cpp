/*
 * Takes each .atlas under serve/GDT/ as one figure and loads it, with the .json of the same base
 * name, through the engine's Spine loaders. The prefix of the figure's name then decides which
 * animations, slot and skin it must have.
 */
#include "tests/content/GeneratedContent.h"

#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/SkeletonJson.h"

#include <gtest/gtest.h>

// Every generated skeleton and atlas must load in the runtime the game draws them with, with the
// animations, the hit events and the weapon slot the battle asks for.
TEST(FigureRuntime, GeneratedSkeletonsLoadInTheGameRuntime)
{
    const GeneratedContent& g = GeneratedContent::shared();
    int loaded = 0;
    for (auto& [path, bytes] : g.files) {
        // The slash after GDT keeps the files of serve/GDT_script/ out.
        if (path.rfind("serve/GDT/", 0) != 0 || path.size() < 6 || path.compare(path.size() - 6, 6, ".atlas") != 0)
            continue;
        std::string base = path.substr(0, path.size() - 6);
        SCOPED_TRACE(base);
        std::string error;
        auto atlas = engine::spine::Atlas::parse(g.text(path), &error);
        ASSERT_TRUE(atlas) << error;
        ASSERT_EQ(atlas->pages.size(), 1u);
        EXPECT_TRUE(g.files.count("serve/GDT/" + atlas->pages[0].name)) << atlas->pages[0].name;
        auto data = engine::spine::loadSkeletonJson(g.text(base + ".json"), &error);
        ASSERT_TRUE(data) << error;
        for (const auto& skin : data->skins)
            EXPECT_FALSE(skin.name.empty());
        // Cuts off the ten characters of "serve/GDT/", so serve/GDT/EF_normal becomes EF_normal.
        std::string name = base.substr(10);
        // sd_bras_001 must load like the others but is exempt from this list of animations.
        if (name.rfind("sd_", 0) == 0 && name != "sd_bras_001") {
            for (const char* animation : {"idle", "run", "win", "damege", "dead", "attack_slash_01"})
                EXPECT_NE(data->findAnimation(animation), nullptr) << animation;
            const auto* attack = data->findAnimation("attack_slash_01");
            ASSERT_NE(attack, nullptr);
            EXPECT_EQ(attack->events.size(), 1u);
            // findSlot gives an index, so 0 is a valid find.
            EXPECT_GE(data->findSlot("weapon"), 0);
            EXPECT_NE(data->findSkin("normal"), nullptr);
        }
        if (name.rfind("Home_", 0) == 0) {
            EXPECT_NE(data->findAnimation("body_normal"), nullptr);
        }
        if (name.rfind("acc_", 0) == 0) {
            EXPECT_NE(data->findAnimation("idle"), nullptr);
        }
        if (name.rfind("EF_", 0) == 0) {
            EXPECT_NE(data->findAnimation("effect"), nullptr);
        }
        ++loaded;
    }
    // Without a minimum the test would pass when no path matched.
    EXPECT_GE(loaded, 20);
}
