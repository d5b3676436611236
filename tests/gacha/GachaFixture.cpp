/*
 * Runs the game client against a server process and drives it by simulated taps and frames.
 * SetUp() resets the player state, startServer() points the client at the server and logs in
 * through command(), and openGacha() relies on that login. The finders look up the page, result or
 * shop afresh on each call and give null when it is absent, so the waiting helpers can poll them.
 */
#include "GachaFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "gacha/GachaPages.h"
#include "gacha/GachaResult.h"
#include "gacha/PageGacha.h"
#include "gacha/PageShop.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "main/WindowPresenters.h"
#include "net/GdtHttpRequest.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "tests/support/TempDir.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

#include <unistd.h>

#include <chrono>
#include <thread>

using namespace engine;

// The serial number gives each test its own server folder, but the client folder and GlobalConfig
// are shared by all tests of the process, so what an earlier test left in the player state is
// reset by hand.
void GachaSceneTest::SetUp()
{
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() / ("gacha-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    auto& files = FileUtils::shared();
    static const std::filesystem::path client = std::filesystem::temp_directory_path() / ("gacha-client-" + std::to_string(::getpid()));
    ASSERT_TRUE(files.setWritablePath(client.string()));
    ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
    files.setResourceRoot((testsupport::sampleContentDir() / "app").string());
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId.clear();
    config->catalogVersion = 0;
    config->downloadCompleteFlg->clear();
    config->tutorialFlg->clear();
    // The first visit's tutorials are other tests' business.
    for (const char* seen : {"start", "firstGacha", "gachaGet"}) config->tutorialFlg->setBool(seen, true);
    config->pageParams = Dictionary::create();
    config->showInfo = false;
    installWindowPresenters(*config);
    gacha::install();
    SceneTest::SetUp();
}

void GachaSceneTest::TearDown()
{
    GDTAlert::close();
    SceneTest::TearDown();
    // Waits up to ten seconds (1000 × 10 ms) for running requests, so that workers are not still
    // talking to the server when it is stopped below. Its data folder goes last because the server
    // uses it.
    for (int i = 0; i < 1000 && GdtHttpRequest::activeWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PageRegistry::restoreBuiltPages();
    ErrorRestart::setTitleSceneMaker({});
    server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void GachaSceneTest::startServer(const std::string& starterJson)
{
    testsupport::ServerProcess::Options options;
    options.dataDir = dir / "server";
    options.contentDir = testsupport::sampleContentDir() / "serve";
    options.seed = "19";
    if (!starterJson.empty()) {
        options.starterFile = dir / "starter.json";
        testsupport::writeFile(options.starterFile, starterJson);
    }
    server = std::make_unique<testsupport::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->error();
    Settings::shared().apiUrl = server->url("/gdt");
    Settings::shared().contentUrl = server->url("/content/");

    GlobalConfig* config = GlobalConfig::sharedObject();
    rapidjson::Document reply;
    // Login goes out with an empty userId; updateUserInfo() stores the one from the reply, which
    // nameChange then sends.
    ASSERT_TRUE(command("login", R"("token": "", "osType": "Android")", reply));
    config->updateUserInfo(reply);
    ASSERT_FALSE(config->userId.empty());
    ASSERT_TRUE(command("nameChange", R"("name": "テスター")", reply));
    config->updateUserInfo(reply);
}

// Posts the request and plays frames until the answer arrives. True needs an answer in time whose
// element 1 is text that parses to an object with success set to true; a refusal by the server
// gives false with reply filled.
bool GachaSceneTest::command(const std::string& mode, const std::string& extraJson, rapidjson::Document& reply)
{
    rapidjson::Document request;
    // extraJson holds bare members without braces or a leading comma and is inserted unescaped:
    // login with "token": "" becomes {"mode": "login", "userId": "", "token": ""}.
    const std::string json = R"({"mode": ")" + mode + R"(", "userId": ")" + GlobalConfig::sharedObject()->userId + "\"" +
                             (extraJson.empty() ? "" : ", " + extraJson) + "}";
    if (!TKSutil::parseJson(json, request)) return false;
    RefPtr<Dictionary> dict(TKSutil::json2dict(request));
    Node* owner = Node::create();
    // A request starts in the running scene: the main scene once a page is open.
    Scene* running = Director::shared().runningScene();
    (running ? running : scene)->addChild(owner);
    RefPtr<Ref> delivered;
    NotificationCenter::shared().addObserver(owner, [&delivered](Ref* note) { delivered = note; }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(owner, Settings::shared().apiUrl, dict.get());
    const bool arrived = playUntil([&] { return delivered.get() != nullptr; });
    // The observer writes to the local variable delivered, so it must be gone before this function
    // returns, even when no answer came.
    NotificationCenter::shared().removeAllObservers(owner);
    owner->removeFromParent();
    auto* answer = dynamic_cast<Array*>(delivered.get());
    auto* text = answer ? answer->at<String>(1) : nullptr;
    return arrived && text && TKSutil::parseJson(text->value(), reply) && reply.IsObject() && reply["success"].IsTrue();
}

PageGacha* GachaSceneTest::gachaPage() const
{
    MainLayer* layer = MainLayer::sharedObject();
    return layer ? dynamic_cast<PageGacha*>(layer->getMenuContents()) : nullptr;
}

PageGacha* GachaSceneTest::openGacha()
{
    Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageHome));
    driver.advanceFrames(1);
    MainLayer* layer = MainLayer::sharedObject();
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; callers check the
    // returned pointer instead.
    EXPECT_TRUE(playUntil([&] { return layer->menu() != nullptr && layer->getMenuContents() != nullptr; })) << driver.describeScreen();
    std::string failure;
    EXPECT_TRUE(driver.waitIdle(failure)) << failure;
    driver.advanceTime(0.5);
    EXPECT_TRUE(driver.tapFrame("GDT_menu_gacha.png")) << driver.describeScreen();
    EXPECT_TRUE(playUntil([&] { return gachaPage() && gachaPage()->touchState() == PageGacha::kTapsAccepted; })) << driver.describeScreen();
    EXPECT_TRUE(driver.waitIdle(failure)) << failure;
    driver.advanceTime(0.5);
    return gachaPage();
}

GachaResult* GachaSceneTest::result() const
{
    return dynamic_cast<GachaResult*>(findKind(Director::shared().runningScene(), "GachaResult"));
}

PageShop* GachaSceneTest::shop() const
{
    return dynamic_cast<PageShop*>(findKind(Director::shared().runningScene(), "PageShop"));
}

void GachaSceneTest::tapNode(Node* node)
{
    const Rect box = node->contentBounds();
    driver.tap(node->convertToWorldSpace({(box.minX() + box.maxX()) / 2, (box.minY() + box.maxY()) / 2}));
}

// False means no open page, no such lottery among those shown, or no such child on its banner.
// True says only that a tap was sent.
bool GachaSceneTest::tapBannerButton(const std::string& lottery, int childTag)
{
    PageGacha* page = gachaPage();
    if (!page) return false;
    for (const auto& dat : page->shownLotteries()) {
        if (dat->gachaName != lottery) continue;
        Node* banner = page->list()->childByTag(dat->bannerTag);
        Node* button = banner ? banner->childByTag(childTag) : nullptr;
        if (!button) return false;
        for (int attempt = 0; attempt < 12; ++attempt) {
            const float y = button->convertToWorldSpace({0, button->contentSize().height / 2}).y;
            if (y > 40 && y < 600) break;
            // Drag the list a banner's height at a time towards the button, then let it settle.
            const float dy = y < 40 ? 500.0f : -500.0f;
            // A button at y = -120 is below the range, so the finger goes from 70 up to 570; at y
            // = 700 it goes from 570 down to 70. The next round measures again, so the glide has
            // to end first.
            driver.drag({300, dy > 0 ? 70.0f : 570.0f}, {300, dy > 0 ? 570.0f : 70.0f}, 1.0);
            playUntil([&] { return !page->list()->isGliding(); }, 5);
            driver.advanceFrames(2);
        }
        tapNode(button);
        return true;
    }
    return false;
}

// Until the presentation exists result() is null, which counts as not there yet, so the wait can
// start early.
bool GachaSceneTest::untilState(int state, double seconds)
{
    return playUntil([&] { return result() && result()->state() == state; }, seconds);
}

// Reads the key count from the player state, not from what the menu displays.
int GachaSceneTest::menuKeys() const
{
    return GlobalConfig::sharedObject()->key;
}
