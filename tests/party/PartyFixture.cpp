/*
 * Prepares a player for the party tests and gives them their basic steps. SetUp writes the starter
 * kit to a file, starts the main scene, logs in through the test server and copies the reply into
 * GlobalConfig, so page and server begin with equal data. The other methods send commands, open
 * pages and let the scene come to rest.
 */
#include "PartyFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "main/MainLayer.h"
#include "party/PartyPages.h"
#include "state/GlobalConfig.h"
#include "tests/app/GameCommand.h"

#include <fstream>

using namespace engine;

namespace {

const char* const kGrowthKit = R"({
    "avators": [1, 3, {"baseId": 2, "level": 60, "maxLevel": 60, "exp": 30000}, {"baseId": 4, "exp": 5},
                {"baseId": 5, "awakeCount": 4}],
    "weapons": [101, {"baseId": 104, "awakeCount": 2}],
    "equip": {"1": 101},
    "ring": 1000, "ringRainbow": 100, "key": 100})";

} // namespace

std::string PartyPageTest::starterKit() const { return kGrowthKit; }

void PartyPageTest::SetUp()
{
    static int serial = 0;
    // Process id and counter keep file names apart between parallel runs and between tests of one
    // run.
    starterFile = std::filesystem::temp_directory_path() / ("party-kit-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".json");
    // The stream is a temporary, closed at the end of this statement, so the kit is complete on
    // disk before the base SetUp runs.
    std::ofstream(starterFile) << starterKit();
    MainSceneTest::SetUp();
    registerPartyPages();
    rapidjson::Document login = command("login", R"("token": "", "osType": "Android")");
    ASSERT_TRUE(login.IsObject() && login["success"].IsTrue());
    userId = login["userId"].GetString();
    for (const auto& a : login["avators"].GetArray()) avatorIds.push_back(a[0].GetInt());
    for (const auto& w : login["weapons"].GetArray()) weaponIds.push_back(w[0].GetInt());
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId = userId;
    config->userName = "テスト";
    config->updateUserInfo(login);
}

void PartyPageTest::TearDown()
{
    MainSceneTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove(starterFile, ignored);
}

rapidjson::Document PartyPageTest::command(const std::string& mode, const std::string& fields)
{
    // A login goes out with an empty user id; other commands need the id that SetUp stored.
    const std::string who = mode == "login" ? "" : userId;
    const std::string text = callServer(*server, R"({"mode": ")" + mode + R"(", "userId": ")" + who + "\"" +
                                                     (fields.empty() ? "" : ", " + fields) + "}");
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError()) doc.SetNull();
    return doc;
}

Node* PartyPageTest::openPage(int number)
{
    MainLayer* layer = openMain(number);
    if (!layer) return nullptr;
    EXPECT_TRUE(playUntil([&] { return layer->getMenuContents() != nullptr && !layer->isChanging(); })) << driver.describeScreen();
    settle();
    return layer->getMenuContents();
}

Vec2 PartyPageTest::centreOf(const Node& node)
{
    return node.convertToWorldSpace({node.contentSize().width / 2, node.contentSize().height / 2});
}

void PartyPageTest::settle(double seconds)
{
    std::string failure;
    // Waits again after the frames, since they may start another transfer.
    driver.waitIdle(failure);
    driver.advanceTime(seconds);
    driver.waitIdle(failure);
}
