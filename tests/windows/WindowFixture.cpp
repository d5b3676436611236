/*
 * Gives window tests a known start: file paths in a temporary folder, the sample pictures, fixed
 * settings, and then the scene. Player data comes later, when a test calls setPlayer(), which
 * replaces all three lists in the shared configuration.
 */
#include "WindowFixture.h"

#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "tests/support/SampleContent.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>

using namespace engine;

namespace {

// A text that does not parse fails the test but still yields an empty array, so callers get no
// null. Valid JSON of another kind, such as an object, becomes an empty array without a failure.
engine::Array* parseArray(const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    return doc.IsArray() ? TKSutil::json2array(doc) : Array::create();
}

} // namespace

void WindowTest::SetUp()
{
    auto& files = FileUtils::shared();
    static const std::filesystem::path client = std::filesystem::temp_directory_path() / "windows-client";
    ASSERT_TRUE(files.setWritablePath(client.string()));
    ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
    files.setResourceRoot((testsupport::sampleContentDir() / "app").string());
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    // This object outlives a single test, so settings changed by one would otherwise reach the
    // next.
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->sortAttribute = 15;
    config->sortType = 1000;
    config->sortOrder = 1;
    config->showStatus = 11;
    config->tutorialFlg->clear();
    SceneTest::SetUp();
}

void WindowTest::TearDown()
{
    // While a dialog counts as open, show() returns it instead of building another.
    GDTAlert::close();
    SceneTest::TearDown();
}

void WindowTest::setPlayer(const std::string& avators, const std::string& weapons, const std::string& party)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->avators = parseArray(avators);
    config->weapons = parseArray(weapons);
    config->party = parseArray(party);
}

Vec2 WindowTest::centreOf(const Node& node)
{
    return node.convertToWorldSpace({node.contentSize().width / 2, node.contentSize().height / 2});
}


