/*
 * Gives each test a game client wired to a server process of its own, and opens main scenes on it.
 * SetUp sets the folders, resets the shared player state, starts the server, points Settings at it
 * and then sets up the scene. TearDown takes the scene down first and the server and its folder
 * last. The helpers look up the current MainLayer on each call, so they follow scene changes.
 */
#include "MainSceneFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "main/PageRegistry.h"
#include "net/GdtHttpRequest.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <chrono>
#include <unistd.h>
#include <thread>

using namespace engine;

ProbePage* ProbePage::create(int number, Dictionary* params)
{
    auto* page = makeAutoreleased<ProbePage>();
    page->number = number;
    page->params = params;
    return page;
}

void ProbePage::onEnter()
{
    // The base enters first, so the hook sees a page that is already entered.
    GDTPageBase::onEnter();
    if (onEnterHook) onEnterHook(this);
}

void MainSceneTest::SetUp()
{
    static int serial = 0;
    // Each test case runs in a process of its own, several at once: the process id keeps their
    // servers' folders apart.
    dir = std::filesystem::temp_directory_path() /
          ("main-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    auto& files = FileUtils::shared();
    // The player's state is one object for the process: its folder stays the first one.
    static const std::filesystem::path client = std::filesystem::temp_directory_path() / "main-client";
    ASSERT_TRUE(files.setWritablePath(client.string()));
    ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
    files.setResourceRoot((mainSampleDir() / "app").string());

    GlobalConfig* config = GlobalConfig::sharedObject();
    // An id left by an earlier test would be unknown to this new server; with none, the first
    // login makes an account.
    config->userId.clear();
    config->catalogVersion = 0;
    config->downloadCompleteFlg->clear();
    config->tutorialFlg->clear();
    config->pageParams = Dictionary::create();
    config->storyBlock = nullptr;
    config->showInfo = false;

    testsupport::ServerProcess::Options options;
    options.dataDir = dir / "server";
    options.contentDir = mainSampleDir() / "serve";
    options.starterFile = starterFile;
    options.seed = serverSeed;
    server = std::make_unique<testsupport::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->error();
    Settings::shared().apiUrl = server->url("/gdt");
    Settings::shared().contentUrl = server->url("/content/");

    SceneTest::SetUp();
}

void MainSceneTest::TearDown()
{
    GDTAlert::close();
    SceneTest::TearDown();
    // Waits at most 1000 × 10 ms, about 10 seconds, so that requests in flight can end while the
    // server still runs.
    for (int i = 0; i < 1000 && GdtHttpRequest::activeWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Page makers and the title maker outlast a test, and their lambdas may refer to its local
    // variables.
    PageRegistry::restoreBuiltPages();
    ErrorRestart::setTitleSceneMaker({});
    server.reset();
    // With an error code remove_all reports failure instead of throwing, so a leftover folder
    // fails no test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void MainSceneTest::registerProbes(std::initializer_list<int> numbers)
{
    for (int number : numbers)
        PageRegistry::registerPage(number, [number](Dictionary* params) -> Node* { return ProbePage::create(number, params); });
}

MainLayer* MainSceneTest::openMain(int startTarget, bool waitForMenu)
{
    Director::shared().replaceScene(MainLayer::scene(startTarget));
    // The new scene takes over on the next frame; before it, sharedObject() could not give the new
    // layer.
    driver.advanceFrames(1);
    MainLayer* layer = MainLayer::sharedObject();
    if (waitForMenu) {
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(playUntil([&] { return layer->menu() != nullptr; })) << "no menu bar";
    }
    return layer;
}

ProbePage* MainSceneTest::page() const
{
    MainLayer* layer = MainLayer::sharedObject();
    return layer ? dynamic_cast<ProbePage*>(layer->getMenuContents()) : nullptr;
}

MainMenu* MainSceneTest::menu() const
{
    MainLayer* layer = MainLayer::sharedObject();
    return layer ? layer->menu() : nullptr;
}
