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

engine::Array* parseArray(const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    return doc.IsArray() ? TKSutil::json2array(doc) : Array::create();
}

void collect(const Node& node, const std::string& prefix, std::vector<std::pair<float, char>>& digits)
{
    if (!node.isVisible()) return;
    const std::string image = std::filesystem::path(node.displayedImageName()).filename().string();
    if (image.size() == prefix.size() + 5 && image.compare(0, prefix.size(), prefix) == 0 && image.ends_with(".png"))
        digits.emplace_back(node.convertToWorldSpace({0, 0}).x, image[prefix.size()]);
    for (const Node* child : node.children()) collect(*child, prefix, digits);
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

std::string WindowTest::readFrames(const Node& root, const std::string& prefix)
{
    std::vector<std::pair<float, char>> digits;
    collect(root, prefix, digits);
    std::sort(digits.begin(), digits.end());
    std::string text;
    for (const auto& [x, c] : digits) text += c;
    return text;
}

std::string character(int id, int level, int attribute, const std::string& name, int rarity, int exp, const std::string& weapon,
                      int maxLevel, int overLimit, int awakeCount, int hpGrowth, int baseId, const std::string& image)
{
    const std::string n = std::to_string(id);
    return "[" + n + "," + std::to_string(baseId) + "," + std::to_string(exp) + "," + std::to_string(level) + ",20,50," +
           std::to_string(overLimit) + "," + std::to_string(rarity) + ",\"" + image + "\",\"" + name + "\",\"\"," +
           std::to_string(attribute) + "," + std::to_string(hpGrowth) + ",45,\"\"," + std::to_string(maxLevel) +
           ",\"attack\",5,150,1,-1,[],"
           + weapon + ",\"normal\",\"ribbon\",[]," + std::to_string(awakeCount) + "]";
}

std::string weaponRecord(int id, int equippedBy, const std::string& name, int passives, int awakeCount, int level, int rarity)
{
    std::string skills = "[";
    for (int i = 0; i < passives; ++i) skills += std::string(i ? "," : "") + "[\"combo\"," + std::to_string(3 + i) + ",\"damegeUp\",10]";
    skills += passives < 4 ? std::string(passives ? "," : "") + "null]" : "]";
    return "[" + std::to_string(id) + ",101,0," + std::to_string(level) + ",30,20,0," + std::to_string(rarity) +
           ",\"wp_sword_001\",\"" + name + "\",10,15,\"attack_slash_01\",\"move\",0,0,40," + std::to_string(equippedBy) +
           ",2,[]," + skills + ",\"se_melee_chop_1.mp3\"," + std::to_string(awakeCount) + "]";
}
