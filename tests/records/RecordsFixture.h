#pragma once

#include "tests/engine/FrameStep.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Value.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/render/Texture.h"
#include "engine/spine/SkeletonCache.h"
#include "records/PlayerRecords.h"
#include "script/util/TKSutil.h"
#include "tests/support/SampleContent.h"

#include <initializer_list>
#include <string>

inline engine::Array* parseArray(const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_TRUE(doc.IsArray()) << json;
    // A failed EXPECT does not stop the test, so text that is not an array gives an empty one
    // instead of being passed on to the converter.
    return doc.IsArray() ? TKSutil::json2array(doc) : engine::Array::create();
}

inline engine::Dictionary* parseObject(const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_TRUE(doc.IsObject()) << json;
    return doc.IsObject() ? TKSutil::json2dict(doc) : engine::Dictionary::create();
}

// The player's owned lists as the records see them.
class FakePlayer : public PlayerRecords {
public:
    engine::Array* ownedAvators() const override { return avators.get(); }
    engine::Array* ownedWeapons() const override { return weapons.get(); }
    float currentBattleSpeed() const override { return speed; }

    // RefPtr keeps both lists alive when a test drains the pool, as the getters hand out bare
    // pointers without a reference.
    engine::RefPtr<engine::Array> avators = engine::Array::create();
    engine::RefPtr<engine::Array> weapons = engine::Array::create();
    float speed = 1;
};

// A running stage, a registered player, and the generated sample content as the downloaded
// main set.
class RecordFixture : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Registers a bare pointer to a member of this fixture, so it has to be unregistered in
        // TearDown before the fixture is destroyed.
        PlayerRecords::setShared(&player);
        engine::FileUtils::shared().setLibraryPath((testsupport::sampleContentDir() / "serve").string());
        engine::FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
    }

    void TearDown() override
    {
        FrameTest::TearDown();
        PlayerRecords::setShared(nullptr);
        engine::SpriteFrameCache::shared().removeAllSpriteFrames();
        engine::TextureCache::shared().removeAllTextures();
        engine::spine::SkeletonCache::shared().removeAll();
        engine::FileUtils::shared().reset();
        // Comes last, so that objects the earlier steps may have left in the pool go within the
        // same test.
        engine::AutoreleasePool::drain();
    }

    // Frames that name themselves in scene dumps, without loading any atlas.
    static void addFrames(std::initializer_list<std::string> names)
    {
        // The size-only texture is enough because the tests compare names and positions, not
        // pixels.
        for (const std::string& name : names)
            engine::SpriteFrameCache::shared().addSpriteFrame(
                engine::SpriteFrame::create(engine::Texture::createSizeOnly(8, 8), engine::Rect(0, 0, 8, 8)), name);
    }

    static std::string sampleFile(const std::string& name)
    {
        return TKSutil::getFileText((testsupport::sampleContentDir() / name).string());
    }

    // GoogleTest builds a new fixture for each test, so the lists start empty every time.
    FakePlayer player;
};
