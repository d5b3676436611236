/*
 * Shared ground for tests that need several accounts: it talks to the test server directly as any
 * player, reads and writes the database, and drives the game as one of them. newPlayer() makes an
 * account through api(), playAs() puts it into the config and enters the home page, and openPage()
 * moves on from there. The waiting helpers let requests finish before they judge the screen.
 */
#include "tests/main/AccountFixture.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "main/MainLayer.h"
#include "net/GdtHttpRequest.h"
#include "net/envelope/Envelope.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"

#include <curl/curl.h>

#include <algorithm>

using namespace engine;

namespace {

// curl takes any return value other than the number of bytes offered as a failed write and aborts
// the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

} // namespace

void AccountTest::SetUp()
{
    MainSceneTest::SetUp();
    store = server::openStore("", (dir / "server").string());
    // The return to the title shows this instead of the real title, which lives above.
    ErrorRestart::setTitleSceneMaker([] {
        Scene* scene = Scene::create();
        // Without a label the scene stays empty, and a test waiting for the title text fails
        // instead of crashing.
        if (Label* label = Label::create(kTitleText, "fonts/MTLmr3m.ttf", 30)) {
            label->setPosition({480, 320});
            scene->addChild(label);
        }
        return scene;
    });
}

void AccountTest::TearDown()
{
    // Released before the base class tears down, the reverse of the order in SetUp().
    store.reset();
    MainSceneTest::TearDown();
}

// Sends one request outside the game and blocks until it is answered, for 20 seconds at most.
// extraJson is pasted in right after the userId, so it must be empty or start with a comma, as in
// `, "name": "x"`. A failed request is recorded as a test failure and gives an empty object.
rapidjson::Document AccountTest::api(const std::string& mode, const Player& player, const std::string& extraJson)
{
    const std::string json = R"({"mode": ")" + mode + R"(", "userId": ")" + player.userId + "\"" + extraJson + "}";
    const std::string body = "data=" + envelope::encodeRequest(json);
    std::string reply;
    CURL* easy = curl_easy_init();
    const std::string url = server->url("/gdt");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // curl keeps only the pointer to these fields, so body must live until the transfer is done.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 20L);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    rapidjson::Document doc;
    auto decoded = code == CURLE_OK ? envelope::decodeReply(reply) : std::nullopt;
    // This form of Parse copies the strings, so the document can outlive the decoded text.
    if (decoded) doc.Parse(decoded->c_str());
    if (!decoded || doc.HasParseError() || !doc.IsObject()) {
        ADD_FAILURE() << mode << ": no reply";
        doc.SetObject();
    }
    return doc;
}

AccountTest::Player AccountTest::newPlayer(const std::string& name)
{
    // A login with an empty userId is what creates the account; the reply brings the new ids.
    // Without a userId in it, the caller gets an empty Player.
    auto made = api("login", Player{}, R"(, "token": "", "osType": "Android")");
    Player player;
    if (!made.HasMember("userId")) return player;
    player.userId = made["userId"].GetString();
    player.friendId = made["friendId"].GetInt64();
    player.name = name;
    EXPECT_TRUE(api("nameChange", player, R"(, "name": ")" + name + "\"")["success"].IsTrue()) << name;
    return player;
}

void AccountTest::inDatabase(const std::function<void(server::Session&)>& work)
{
    store->transact(server::Access::Write, work);
}

// The player must already have an account, since the first row of the answer is read unchecked.
int64_t AccountTest::accountRow(const Player& player)
{
    int64_t id = 0;
    inDatabase([&](server::Session& db) {
        id = db.query("SELECT id FROM accounts WHERE user_id = $1", {player.userId})[0].integer(0);
    });
    return id;
}

void AccountTest::waitIdle()
{
    std::string failure;
    EXPECT_TRUE(driver.waitIdle(failure)) << failure;
}

void AccountTest::tapNode(Node* node)
{
    // The fatal check leaves only this helper; the calling test runs on after it.
    ASSERT_NE(node, nullptr);
    driver.tap(node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2}));
}

bool AccountTest::settles(const std::function<bool()>& done, double gameSeconds)
{
    // Counts 60 frames to the second. The loop includes the last one, so 0.5 seconds gives 31
    // checks and 0 seconds still gives one.
    const int frames = static_cast<int>(gameSeconds * 60);
    for (int i = 0; i <= frames; ++i) {
        std::string failure;
        if (!driver.waitIdle(failure)) {
            ADD_FAILURE() << failure;
            return false;
        }
        if (done()) return true;
        driver.advanceFrames(1);
    }
    return false;
}

bool AccountTest::showsText(const std::string& text, double gameSeconds)
{
    if (!settles([&] { return driver.isTextVisible(text); }, gameSeconds)) return false;
    // A dialog that has just appeared is still growing and takes no taps yet.
    driver.advanceTime(0.4);
    return true;
}

void AccountTest::playAs(const Player& player)
{
    // Set before the main layer opens, so that its first requests already go out as this player.
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId = player.userId;
    config->userName = player.name;
    MainLayer* layer = openMain(MainLayer::kFromTitle);
    // The home page alone is not enough: the page change must be over and no request worker may be
    // running.
    ASSERT_TRUE(playUntil([&] {
        return layer->getMenuContents() && layer->getMenuContents()->kindName() == "PageHome" && !layer->isChanging() &&
               GdtHttpRequest::activeWorkers() == 0;
    })) << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.5);
}

Node* AccountTest::openPage(int number)
{
    MainLayer* layer = MainLayer::sharedObject();
    if (!layer) return nullptr;
    layer->menuChange(number);
    // Not fatal: on a timeout the failure is recorded and whatever page is showing is returned.
    EXPECT_TRUE(playUntil([&] { return layer->currentPageNumber() == number && !layer->isChanging(); }))
        << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.5);
    return layer->getMenuContents();
}

// Reads a number off its digit sprites. The range leaves out left and includes right, so
// neighbouring numbers can share a border without sharing a digit. No matching sprite gives an
// empty string.
std::string AccountTest::digitsOf(Node* node, const std::string& prefix, float left, float right)
{
    std::vector<Node*> sprites;
    for (Node* child : node->children()) {
        const std::string name = child->displayedImageName();
        const size_t at = name.rfind(prefix);
        // Exactly five characters may follow the prefix, one digit and ".png": with "point_",
        // point_7.png fits and point_12.png does not.
        if (at != std::string::npos && name.size() == at + prefix.size() + 5 && child->position().x > left &&
            child->position().x <= right)
            sprites.push_back(child);
    }
    // Children need not be in reading order: a 0 at x 30 added before a 2 at x 10 must still read
    // "20".
    std::sort(sprites.begin(), sprites.end(), [](Node* a, Node* b) { return a->position().x < b->position().x; });
    std::string digits;
    for (Node* sprite : sprites) {
        const std::string name = sprite->displayedImageName();
        digits += name[name.size() - 5];
    }
    return digits;
}
