#include "app/TitleLayer.h"

#include "ScreenFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Settings.h"
#include "widgets/ErrorRestart.h"
#include "main/GDTPageBase.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "net/FileFetch.h"
#include "net/GdtHttpRequest.h"
#include "state/GlobalConfig.h"
#include "tests/support/HostileServer.h"
#include "tests/support/ProcessMemory.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"
#include "widgets/ServerText.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace engine;
using testsupport::HostileServer;

namespace {

constexpr const char* kNetworkError = "ネットワーク接続エラーが発生しました。";
constexpr int64_t kListedSize = 1000;
constexpr int64_t kTwoGiB = int64_t(2) << 30;
// Loopback socket buffers and libcurl's own buffer: what a server gets to send before a
// client that stopped reading is noticed.
constexpr int64_t kSocketSlack = 16 << 20;

// The home page stands in for every page: it only says that it opened.
class HomeStandIn : public GDTPageBase {
public:
    std::string kindName() const override { return "HomeStandIn"; }
};

std::string fileBytes() { return std::string(size_t(kListedSize), 'x'); }

// The set as a sound server lists it; `version` is the JSON text of "version".
std::string versionFile(const std::string& version = "7")
{
    // Each byte counts as a signed value: 'x' is 120.
    return R"({"version": )" + version + R"(, "files": ["a.bin"], "fileSize": {"a.bin": 1000}, "checksum": {"a.bin": 120000}})";
}

// A player with an account who accepted the terms, started from the title against a content
// server that is not to be trusted.
class HostileContentTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(hostile.running());
        auto& settings = Settings::shared();
        settings.contentUrl = hostile.url("/content/");
        settings.apiUrl = hostile.url("/gdt");
        settings.requestTimeoutSeconds = 10;
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->userId = "u-hostile";
        config->tutorialFlg->setBool("policyAccept", true);
        std::filesystem::remove_all(setDir());
        PageRegistry::registerPage(MainLayer::kPageHome, [](Dictionary*) -> Node* { return makeAutoreleased<HomeStandIn>(); });
        ErrorRestart::setTitleSceneMaker([] { return TitleLayer::scene(); });
        serveGoodSet();
        Director::shared().runWithScene(TitleLayer::scene());
        driver.advanceFrames(1);
    }
    void TearDown() override
    {
        ErrorRestart::setTitleSceneMaker({});
        PageRegistry::restoreBuiltPages();
        GDTAlert::close();
        Director::shared().end();
        driver.advanceFrames(1);
        for (int i = 0; i < 1000 && activeFetchWorkers() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hostile.stop();
        Settings::shared().requestTimeoutSeconds = 30;
        ScreenTest::TearDown();
    }

    static std::filesystem::path setDir() { return testClientDir() / "library" / "GDT"; }

    void serveGoodSet()
    {
        hostile.serve("/content/info.dat", R"({"maintenance": "", "version": 1})");
        hostile.serve("/content/GDT/version.dat", versionFile());
        hostile.serve("/content/GDT/a.bin", fileBytes());
    }

    // Taps start on the title and plays until `outcome`, watching the set's file and its part
    // file grow.
    bool start(const std::function<bool()>& outcome)
    {
        if (!sceneShows("TitleLayer")) {
            Director::shared().replaceScene(TitleLayer::scene());
            driver.advanceFrames(2);
        }
        if (!driver.tapFrame("main_start.png")) return false;
        return playUntil([&] {
            for (const char* name : {"a.bin", "a.bin.part"}) {
                std::error_code error;
                const auto size = std::filesystem::file_size(setDir() / name, error);
                if (!error) largestFile = std::max(largestFile, int64_t(size));
            }
            return outcome();
        }, 60);
    }
    bool errorShown() const { return GDTAlert::isDisplayed() && driver.isTextVisible(kNetworkError); }
    static bool onTitle() { return sceneShows("TitleLayer") && !Director::shared().isInTransition(); }
    static bool homeOpened() { return sceneShows("HomeStandIn"); }

    // The error's button leads to the title; a start against a sound server then brings the
    // file and opens the home page.
    // `setFailed`: the set's download ran and failed (an info file that fails stops before it).
    void expectTheNextStartDownloadsAgain(bool setFailed = true)
    {
        settle();
        ASSERT_TRUE(driver.tapText("ＯＫ"));
        // An error on the title closes over the same title: its start button takes touches again
        // once the dialog has gone.
        ASSERT_TRUE(playUntil([] { return onTitle() && !GDTAlert::isDisplayed(); })) << driver.describeScreen();
        settle();
        if (setFailed) {
            EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, 4294967295u);
        }
        serveGoodSet();
        hostile.resetCounts();
        ASSERT_TRUE(start([] { return homeOpened(); })) << driver.describeScreen();
        EXPECT_EQ(hostile.requests("/content/GDT/a.bin"), 1);
        EXPECT_EQ(FileUtils::readFileAt((setDir() / "a.bin").string()), fileBytes());
        EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, 7);
    }

    HostileServer hostile;
    int64_t largestFile = 0;
};

} // namespace

// Replies held in memory stop at the bound, downloaded files at their listed size; what passes
// either is the network error, and the part file is gone.
TEST_F(HostileContentTest, RepliesAndTransfersStayBounded)
{
    const int64_t cap = Settings::shared().maxReplyBytes;
    const struct {
        const char* name;
        const char* path;
        HostileServer::Reply reply;
        int64_t bound;  // most body bytes the client may take per request
    } cases[] = {
        {"a file listed at 1000 bytes served with 2 GiB", "/content/GDT/a.bin", {200, "x", -2, kTwoGiB}, kListedSize},
        {"a file that never ends", "/content/GDT/a.bin", {200, "x", -1, HostileServer::kMaxBodyBytes}, kListedSize},
        {"a file whose length disagrees with the list", "/content/GDT/a.bin", {200, std::string(999, 'x')}, kListedSize},
        {"a version file announcing 2 GiB", "/content/GDT/version.dat", {200, " ", -2, kTwoGiB}, cap},
        {"a version file that never ends", "/content/GDT/version.dat", {200, " ", -1, HostileServer::kMaxBodyBytes}, cap},
        {"an info file announcing 2 GiB", "/content/info.dat", {200, " ", -2, kTwoGiB}, cap},
        {"an info file that never ends", "/content/info.dat", {200, " ", -1, HostileServer::kMaxBodyBytes}, cap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(setDir());
        GlobalConfig::sharedObject()->catalogVersion = 0;
        serveGoodSet();
        hostile.serve(c.path, c.reply);
        hostile.resetCounts();
        largestFile = 0;
        testsupport::resetPeakResident();
        const int64_t before = testsupport::peakResidentBytes();

        ASSERT_TRUE(start([&] { return errorShown(); })) << driver.describeScreen();
        EXPECT_FALSE(homeOpened());
        EXPECT_LE(largestFile, kListedSize);
        EXPECT_FALSE(std::filesystem::exists(setDir() / "a.bin.part"));
        const int requests = hostile.requests(c.path);
        ASSERT_GT(requests, 0);
        EXPECT_LE(hostile.bytesSent(c.path) / requests, c.bound + kSocketSlack);
        EXPECT_LE(testsupport::peakResidentBytes() - before, cap + (64 << 20));
        expectTheNextStartDownloadsAgain(std::string_view(c.path) != "/content/info.dat");
    }
}

// Texts from the server are cut before layout: a 1 MB maintenance text shows its beginning.
TEST_F(HostileContentTest, HugeMaintenanceTextIsCut)
{
    std::string text;
    while (text.size() < (1 << 20)) text += "点検中です。";
    hostile.serve("/content/info.dat", R"({"maintenance": ")" + text + R"(", "version": 1})");
    ASSERT_TRUE(start([&] { return GDTAlert::isDisplayed() && driver.isTextVisible("メンテナンス中です"); }));
    GDTAlert* dialog = GDTAlert::openDialog();
    ASSERT_NE(dialog->scroller(), nullptr);
    auto* message = dynamic_cast<Label*>(dialog->scroller()->childByTag(GDTAlert::kMessageTag));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->string(), limitServerText(text));
    EXPECT_FALSE(homeOpened());
}

// A version file the device cannot use brings nothing and says so; −1 is stored, so the next
// start checks every file again and brings back what is missing.
TEST_F(HostileContentTest, FailedUpdateSaysSoAndTheNextStartTriesAgain)
{
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"not JSON", "<html>gateway error</html>"},
        {"nested 500,000 deep", std::string(500000, '[') + std::string(500000, ']')},
        {"a version past every integer", versionFile("1e308")},
        {"the largest 32-bit version", versionFile("2147483647")},
        {"a negative version", versionFile("-1")},
        {"a fractional version", versionFile("7.5")},
        {"a version as text", versionFile("\"7\"")},
        {"no file list", R"({"version": 7})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file already on the device that went missing since.
        std::filesystem::remove_all(setDir());
        GlobalConfig::sharedObject()->catalogVersion = 5;
        serveGoodSet();
        hostile.serve("/content/GDT/version.dat", c.body);
        hostile.resetCounts();
        ASSERT_TRUE(start([&] { return errorShown(); })) << driver.describeScreen();
        EXPECT_EQ(hostile.requests("/content/GDT/a.bin"), 0);
        EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, -1);
        expectTheNextStartDownloadsAgain();
    }
}
