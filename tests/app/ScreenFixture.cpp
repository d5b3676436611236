/*
 * Builds and takes down the surroundings of a screen test: folders, player state, a server
 * process, shared settings and the Director. SetUp resets the process-wide objects, since they
 * outlive a single test, and points the settings at the new server. TearDown works in the opposite
 * direction, and the server goes last, after the request workers had time to end. TitleScreenTest
 * adds the title scene on top.
 */
#include "ScreenFixture.h"

#include "app/TitleLayer.h"

#include "tests/support/SampleContent.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "net/GdtHttpRequest.h"
#include "platform/SystemOpener.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <chrono>
#include <thread>

using namespace engine;

std::filesystem::path testClientDir()
{
    static const std::filesystem::path client = std::filesystem::temp_directory_path() / "client";
    return client;
}

void ScreenTest::SetUp()
{
    // Counts the tests of this process, so each gets its own server data folder: screen-1,
    // screen-2 and so on.
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() / ("screen-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    auto& files = FileUtils::shared();
    const std::filesystem::path client = testClientDir();
    ASSERT_TRUE(files.setWritablePath(client.string()));
    ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
    files.setResourceRoot((testsupport::sampleContentDir() / "app").string());

    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId.clear();
    config->tutorialFlg->clear();
    config->downloadCompleteFlg->clear();
    config->catalogVersion = 0;
    config->lastInfo = 0;
    config->showInfo = false;

    testsupport::ServerProcess::Options options;
    options.dataDir = dir / "server";
    options.contentDir = testsupport::sampleContentDir() / "serve";
    server = std::make_unique<testsupport::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->error();
    auto& settings = Settings::shared();
    settings.apiUrl = server->url("/gdt");
    settings.contentUrl = server->url("/content/");
    settings.supportMail = "support@example.com";
    // The launcher holds this fixture's pointer, so TearDown has to replace it before the fixture
    // is gone. Returning true reports a successful start without opening anything.
    SystemOpener::setLauncher([this](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });

    auto& director = Director::shared();
    director.setFrameSize({960, 640});
    director.setDesignResolution(960, 640);
}

void ScreenTest::TearDown()
{
    GDTAlert::close();
    SceneTest::TearDown();
    // Workers of requests cut short end on their own; none may outlive the test.
    for (int i = 0; i < 1000 && GdtHttpRequest::activeWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SystemOpener::setLauncher({});
    // The wait above lasts at most 1000 × 10 ms, about ten seconds, before the server is stopped.
    server.reset();
}

bool ScreenTest::sceneShows(const std::string& kind)
{
    return findKind(Director::shared().runningScene(), kind) != nullptr;
}

bool ScreenTest::tapDialogButton(int tag)
{
    GDTAlert* dialog = GDTAlert::openDialog();
    Node* button = dialog && dialog->window() ? dialog->window()->childByTag(tag) : nullptr;
    // No open dialog, no window and no such button all end here, without a tap.
    if (!button) return false;
    const Size size = button->contentSize();
    // The button's centre is converted from its own coordinates to world coordinates, where the
    // driver taps.
    driver.tap(button->convertToWorldSpace({size.width / 2, size.height / 2}));
    return true;
}

void TitleScreenTest::SetUp()
{
    ScreenTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be checked
    // here before a scene is started.
    if (HasFatalFailure()) return;
    engine::Director::shared().runWithScene(TitleLayer::scene());
    driver.advanceFrames(1);
}
