#include "MainSceneFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/TouchDispatcher.h"
#include "main/ErrorRestart.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "main/PageRegistry.h"
#include "net/GdtHttpRequest.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <curl/curl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

namespace {

std::string readAll(const std::filesystem::path& file)
{
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

} // namespace

std::filesystem::path mainSampleDir()
{
    return GDT_MAIN_SAMPLE;
}

ServerChild::ServerChild(const std::filesystem::path& dataDir)
{
    const char* bin = std::getenv("GDT_BINARY_DIR");
    const std::string binary = (std::filesystem::path(bin ? bin : ".") / "bin" / "gdt-server").string();
    const std::string data = (dataDir / "server").string();
    const std::string content = (mainSampleDir() / "serve").string();
    // Output to a file: a pipe nobody drains could block the server.
    const std::filesystem::path log = dataDir / "server.log";
    child_ = ::fork();
    if (child_ == 0) {
        if (FILE* out = std::freopen(log.c_str(), "w", stdout)) (void)out;
        ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data", data.c_str(), "--content",
                content.c_str(), "--test-control", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child_ < 0) {
        error_ = "fork failed";
        return;
    }
    for (int i = 0; i < 1000; ++i) {
        if (std::sscanf(readAll(log).c_str(), "listening 127.0.0.1:%d", &port_) == 1) return;
        port_ = 0;
        if (::waitpid(child_, nullptr, WNOHANG) == child_) {
            child_ = -1;
            break;
        }
        ::usleep(10000);
    }
    error_ = "no port from " + binary + ": " + readAll(log);
}

ServerChild::~ServerChild()
{
    if (child_ <= 0) return;
    ::kill(child_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(child_, nullptr, WNOHANG) == child_) return;
        ::usleep(10000);
    }
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
}

std::string ServerChild::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool ServerChild::fault(const std::string& mode, int count, const std::string& path) const
{
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    const std::string address = url("/_fault");
    const std::string body = "mode=" + mode + "&count=" + std::to_string(count) + "&path=" + path;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return code == CURLE_OK && status == 200;
}

ProbePage* ProbePage::create(int number, Dictionary* params)
{
    auto* page = makeAutoreleased<ProbePage>();
    page->number = number;
    page->params = params;
    return page;
}

void ProbePage::onEnter()
{
    GDTPageBase::onEnter();
    if (onEnterHook) onEnterHook(this);
}

void MainSceneTest::SetUp()
{
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() / ("main-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    auto& files = FileUtils::shared();
    // The player's state is one object for the process: its folder stays the first one.
    static const std::filesystem::path client = std::filesystem::temp_directory_path() / "main-client";
    ASSERT_TRUE(files.setWritablePath(client.string()));
    ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
    files.setResourceRoot((mainSampleDir() / "app").string());

    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId.clear();
    config->catalogVersion = 0;
    config->downloadCompleteFlg->clear();
    config->tutorialFlg->clear();
    config->pageParams = Dictionary::create();
    config->storyBlock = nullptr;
    config->showInfo = false;

    server = std::make_unique<ServerChild>(dir);
    ASSERT_TRUE(server->running()) << server->error();
    Settings::shared().apiUrl = server->url("/gdt");
    Settings::shared().contentUrl = server->url("/content/");

    auto& director = Director::shared();
    director.setFrameSize({960, 640});
    director.setDesignResolution(960, 640);
    director.runWithScene(Scene::create());
    driver.advanceFrames(1);
}

void MainSceneTest::TearDown()
{
    GDTAlert::close();
    Director::shared().end();
    TouchDispatcher::shared().removeAllDelegates();
    AutoreleasePool::drain();
    for (int i = 0; i < 1000 && GdtHttpRequest::activeWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PageRegistry::restoreBuiltPages();
    ErrorRestart::setTitleSceneMaker({});
    server.reset();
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
    driver.advanceFrames(1);
    MainLayer* layer = MainLayer::sharedObject();
    if (waitForMenu) {
        EXPECT_TRUE(playUntil([&] { return layer->menu() != nullptr; })) << "no menu bar";
    }
    return layer;
}

bool MainSceneTest::playUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        driver.advanceFrames(1);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

Node* MainSceneTest::findKind(Node* root, const std::string& kind)
{
    if (!root) return nullptr;
    if (root->kindName() == kind) return root;
    for (Node* child : root->children())
        if (Node* found = findKind(child, kind)) return found;
    return nullptr;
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
