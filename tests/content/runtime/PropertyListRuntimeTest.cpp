/*
 * Parses the generated .plist files with the engine's own reader and compares atlases with the
 * frame names in the plan's catalog, and four particle files with the values they need. The
 * dictionaries are not released one by one; the autorelease pool is drained once, at the end.
 */
#include "tests/content/GeneratedContent.h"

#include "engine/Dictionary.h"
#include "engine/Plist.h"
#include "engine/Ref.h"

#include <gtest/gtest.h>

namespace {

// Returns null both when parsing fails and when the root is not a dictionary, so callers must
// check the result before use.
engine::Dictionary* readPlist(const GeneratedContent& g, const std::string& path)
{
    std::string error;
    engine::Ref* root = engine::parsePlist(g.text(path), &error);
    EXPECT_NE(root, nullptr) << path << ": " << error;
    return dynamic_cast<engine::Dictionary*>(root);
}

} // namespace

// The atlases and particle systems read back through the engine's property-list reader with the
// keys the sprite-frame cache and the particle system look up.
TEST(PropertyListRuntime, AtlasesAndParticlesReadBackThroughTheEngine)
{
    const GeneratedContent& g = GeneratedContent::shared();
    for (auto& [atlas, frames] : g.plan.catalog().atlasFrames) {
        SCOPED_TRACE(atlas);
        engine::Dictionary* root = readPlist(g, "app/" + atlas + ".plist");
        ASSERT_NE(root, nullptr);
        engine::Dictionary* meta = root->getDictionary("metadata");
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->getInt("format"), 3);
        EXPECT_EQ(meta->getString("textureFileName"), atlas + ".png");
        engine::Dictionary* listed = root->getDictionary("frames");
        ASSERT_NE(listed, nullptr);
        // Together with the lookups below, this rules out extra frames as well as missing ones.
        EXPECT_EQ(listed->count(), frames.size());
        for (const std::string& name : frames) {
            engine::Dictionary* f = listed->getDictionary(name);
            ASSERT_NE(f, nullptr) << name;
            EXPECT_FALSE(f->getString("frame").empty());
            // The default is true, so a frame without the key fails as well.
            EXPECT_FALSE(f->getBool("rotated", true));
        }
    }
    for (const char* particle : {"SP_skill.plist", "UnLock.plist", "LockSpark.plist", "gacha_particle.plist"}) {
        SCOPED_TRACE(particle);
        engine::Dictionary* root = readPlist(g, std::string("app/") + particle);
        ASSERT_NE(root, nullptr);
        EXPECT_GT(root->getInt("maxParticles"), 0);
        EXPECT_GT(root->getNumber("particleLifespan"), 0);
        EXPECT_TRUE(g.files.count("app/" + root->getString("textureFileName"))) << root->getString("textureFileName");
    }
    // Comes last, after the final use of the parsed dictionaries.
    engine::AutoreleasePool::drain();
}
