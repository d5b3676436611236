/*
 * Runs the downloader against a local server process and compares the files it leaves on the
 * device with those served. A test writes the server's files and a version.dat describing them,
 * then run starts one downloader and waits for the notification that carries the reported version,
 * or −1 for failure. Pass count and percentage are read from the downloader afterwards. Transfers
 * work in the background, so the fixture waits for their workers before its folder goes away.
 */
#include "NetFixture.h"

#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "net/FileFetch.h"
#include "net/GDTDownloader.h"
#include "script/util/TKSutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

using namespace engine;
namespace fs = std::filesystem;
using nettest::EngineHarness;
using nettest::ServerProcess;
using nettest::TempDir;

namespace {

class Downloader : public ::testing::Test {
protected:
    // Declared first because the server and the engine are built on this folder; members are
    // destroyed in reverse order, so the folder outlives both.
    TempDir dir;
    ServerProcess server{dir.path()};
    EngineHarness engine{dir.path()};
    fs::path serverSet = server.contentDir() / "SET";
    fs::path localSet = dir.path() / "library" / "SET";
    RefPtr<Node> listener = Node::create();
    std::optional<double> result;
    // Holds the downloader after it has left the scene, so its pass count and percentage can still
    // be read.
    RefPtr<GDTDownloader> last;

    void SetUp() override
    {
        ASSERT_TRUE(server.started());
        TouchDispatcher::shared().setDispatchEvents(true);
    }
    void TearDown() override
    {
        // A worker could still be writing below the temporary folder, so the workers have to end
        // before the members are destroyed.
        EXPECT_TRUE(engine.runUntil([] { return activeFetchWorkers() == 0; }));
        NotificationCenter::shared().removeAllObservers(listener.get());
    }

    void serve(const std::string& name, const std::string& bytes) { nettest::writeFile(serverSet / name, bytes); }
    void serveVersion(const std::string& json) { serve("version.dat", json); }

    // Runs one downloader to its notification; the result is the reported version.
    std::optional<double> run(int currentVersion, const std::function<void(GDTDownloader*)>& configure = {})
    {
        // A result left from an earlier run would end the wait below at once.
        result.reset();
        // Registered before the start, so a downloader that fails straight away is heard too. The
        // observer takes itself off after one notification, so repeated runs do not gather
        // observers. A payload that is no Double leaves the result empty, and the wait fails.
        NotificationCenter::shared().addObserver(listener.get(), [this](Ref* object) {
            NotificationCenter::shared().removeObserver(listener.get(), GDTDownloader::kNotification);
            if (auto* value = dynamic_cast<Double*>(object)) result = value->value();
        }, GDTDownloader::kNotification);
        last = GDTDownloader::create();
        last->setSetName("SET");
        last->setBaseUrl(server.url("/content/SET/"));
        last->setCurrentVersion(currentVersion);
        // Comes after the defaults, so a test can replace them, as with the set name "../SET".
        if (configure) configure(last.get());
        last->startDownload();
        EXPECT_TRUE(engine.runUntil([&] { return result.has_value(); }, 30));
        EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
        EXPECT_EQ(last->parent(), nullptr);
        return result;
    }

    // No temporary file is left anywhere in the set.
    bool noPartFiles() const
    {
        // A set folder that was never made holds no leftovers, and the iterator would throw on it.
        if (!fs::exists(localSet)) return true;
        for (const auto& entry : fs::recursive_directory_iterator(localSet))
            if (entry.path().extension() == ".part") return false;
        return true;
    }
};

std::string sumOf(const std::string& bytes)
{
    return std::to_string(TKSutil::checkSum(bytes));
}

// A device at the server's version, 3, or ahead of it, 4, fetches nothing. The server's number is
// reported, so the result is 3 both times.
TEST_F(Downloader, AnUpToDateSetTouchesNoFiles)
{
    serve("a.txt", "alpha");
    serveVersion(R"({"version": 3, "files": ["a.txt"]})");
    EXPECT_EQ(run(3), 3.0);
    EXPECT_FALSE(fs::exists(localSet / "a.txt"));
    EXPECT_EQ(last->passCount(), 0);
    EXPECT_EQ(run(4), 3.0);
    EXPECT_FALSE(fs::exists(localSet / "a.txt"));
}

TEST_F(Downloader, BringsEveryFileWithProgressByBytesOrByCount)
{
    // More files than parallel transfers, a sub-folder, and names that need encoding.
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt",
                                            "sub/g.txt", "h i#j?.txt", "ü.txt"};
    // JSON pieces that grow name by name, with a comma only between entries. The size entry for
    // a.txt is 16, the length of "content of a.txt".
    std::string files, sizes;
    for (const auto& name : names) {
        serve(name, "content of " + name);
        files += (files.empty() ? "\"" : ", \"") + name + "\"";
        sizes += (sizes.empty() ? "\"" : ", \"") + name + "\": " + std::to_string(("content of " + name).size());
    }
    struct Case {
        const char* label;
        std::string sizeMember;
    };
    // Without sizes, progress goes by the number of files. An empty size table lists a total of 0
    // bytes, and progress must still end at 100.
    for (const Case& c : {Case{"bytes", ", \"fileSize\": {" + sizes + "}"}, Case{"count", ""},
                          Case{"zero sizes", ", \"fileSize\": {}"}}) {
        SCOPED_TRACE(c.label);
        // A file that is present and has no checksum is left alone, so without this the second
        // case would find nothing to fetch.
        fs::remove_all(localSet);
        serveVersion("{\"version\": 2, \"files\": [" + files + "]" + c.sizeMember + "}");
        EXPECT_EQ(run(1), 2.0);
        for (const auto& name : names) EXPECT_EQ(nettest::readFile(localSet / name), "content of " + name) << name;
        EXPECT_EQ(last->percentage(), 100);
        EXPECT_EQ(last->passCount(), 2) << "one pass fetches, the next finds all present";
        EXPECT_TRUE(noPartFiles());
    }
}

TEST_F(Downloader, ChecksumsRepairDamagedFilesAndTrustTheRest)
{
    serve("good.txt", "good");
    serve("damaged.txt", "fresh bytes");
    serve("unchecked.txt", "server copy");
    serveVersion(R"({"files": ["good.txt", "damaged.txt", "unchecked.txt"], "checksum": {"good.txt": )" +
                 sumOf("good") + R"(, "damaged.txt": )" + sumOf("fresh bytes") + "}}");
    nettest::writeFile(localSet / "good.txt", "good");
    nettest::writeFile(localSet / "damaged.txt", "stale bytes");
    nettest::writeFile(localSet / "unchecked.txt", "local copy");
    // The inode shows whether the file was replaced; its content would not, as a new download
    // brings the same bytes.
    struct stat before {};
    ASSERT_EQ(stat((localSet / "good.txt").c_str(), &before), 0);

    // No "version": everything is checked and 0 is reported.
    EXPECT_EQ(run(5), 0.0);
    EXPECT_EQ(nettest::readFile(localSet / "damaged.txt"), "fresh bytes");
    EXPECT_EQ(nettest::readFile(localSet / "unchecked.txt"), "local copy");
    struct stat after {};
    ASSERT_EQ(stat((localSet / "good.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "a good file is not fetched again";
}

TEST_F(Downloader, FilesThatNeverArriveEndInFailureAfterBoundedPasses)
{
    serve("here.txt", "here");
    serve("wrong.txt", "never matches");
    serve("long.txt", "longer than its listed size");
    struct Case {
        const char* label;
        std::string version;
        int passes;
    };
    // here.txt can arrive in all three cases. The other file is absent, has a listed sum its bytes
    // do not give, or holds 27 bytes where 3 are listed.
    for (const Case& c : {Case{"missing on the server", R"({"version": 1, "files": ["here.txt", "gone.txt"]})", 4},
                          Case{"checksum never matches",
                               R"({"version": 1, "files": ["here.txt", "wrong.txt"], "checksum": {"wrong.txt": 1}})", 5},
                          Case{"listed size is wrong",
                               R"({"version": 1, "files": ["here.txt", "long.txt"], "fileSize": {"here.txt": 4, "long.txt": 3}})",
                               4}}) {
        SCOPED_TRACE(c.label);
        fs::remove_all(localSet);
        serveVersion(c.version);
        EXPECT_EQ(run(0), -1.0);
        EXPECT_EQ(last->passCount(), c.passes);
        // Received bytes of refused files count, yet the ring never passes 100.
        EXPECT_GE(last->percentage(), 0);
        // In the size case 4 and 3 bytes are listed, 7 in all, while the files hold 4 and 27.
        // Uncapped, 31 of 7 would be far beyond 100.
        EXPECT_LE(last->percentage(), 100);
        EXPECT_FALSE(fs::exists(localSet / "long.txt"));
        EXPECT_EQ(nettest::readFile(localSet / "here.txt"), "here");
        EXPECT_TRUE(noPartFiles());
    }
    // A device left at −1 checks everything next time and completes once the file is there.
    serve("gone.txt", "arrived");
    serveVersion(R"({"version": 1, "files": ["here.txt", "gone.txt"]})");
    EXPECT_EQ(run(-1), 1.0);
    EXPECT_EQ(nettest::readFile(localSet / "gone.txt"), "arrived");
}

TEST_F(Downloader, NamesThatLeaveTheSetFolderAreRefused)
{
    serve("fine.txt", "fine");
    // Really on the server, so its absence on the device shows that the name was refused and not
    // merely missing.
    nettest::writeFile(server.contentDir() / "escape.txt", "outside");
    // After fine.txt come a parent folder, an absolute path, an empty part, a backslash, a dot
    // part and an empty name. They make the set fail, yet fine.txt is still brought.
    serveVersion(R"({"version": 1, "files": ["fine.txt", "../escape.txt", "/tmp/gdt-abs.txt", "a//b.txt",
                 "a\\b.txt", "./fine.txt", ""]})");
    EXPECT_EQ(run(0), -1.0);
    EXPECT_EQ(nettest::readFile(localSet / "fine.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir.path() / "library" / "escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/gdt-abs.txt"));
    EXPECT_EQ(last->passCount(), 2) << "refused names are not retried";

    // A set name is one folder.
    result.reset();
    EXPECT_EQ(run(0, [](GDTDownloader* d) { d->setSetName("../SET"); }), -1.0);
}

TEST_F(Downloader, ACutTransferLeavesTheOldFileAndAnUnreadableVersionFails)
{
    const std::string fresh(200000, 'n');
    serve("big.bin", fresh);
    serveVersion(R"({"version": 2, "files": ["big.bin"], "checksum": {"big.bin": )" + sumOf(fresh) +
                 R"(}, "fileSize": {"big.bin": 200000}})");
    for (const char* mode : {"truncate", "short"}) {
        SCOPED_TRACE(mode);
        // Put back for both faults. The old bytes must survive, so a download may replace the file
        // only once it is complete.
        nettest::writeFile(localSet / "big.bin", "old");
        ASSERT_TRUE(server.fault(mode, 10, "/content/SET/big.bin"));
        EXPECT_EQ(run(1), -1.0);
        EXPECT_EQ(nettest::readFile(localSet / "big.bin"), "old");
        EXPECT_TRUE(noPartFiles());
        server.fault("off", 0, "/");
    }

    // A version file that fails to arrive, or is no usable object, reports −1 at once even
    // with a previous one on the device.
    for (const char* body : {"", "<html>error</html>", "[1, 2]", R"({"version": 9})"}) {
        // Empty text, no JSON, an array, and an object without a file list: none of them starts a
        // pass.
        SCOPED_TRACE(body);
        serveVersion(body);
        EXPECT_EQ(run(1), -1.0);
        EXPECT_EQ(last->passCount(), 0);
    }
    serveVersion(R"({"version": 2, "files": ["big.bin"]})");
    ASSERT_TRUE(server.fault("404", 1, "/content/SET/version.dat"));
    EXPECT_EQ(run(1), -1.0);
    // The device keeps the version file it received last, the one from the end of the loop, but
    // the run does not fall back on it.
    EXPECT_EQ(nettest::readFile(localSet / "version.dat"), R"({"version": 9})");
}

TEST_F(Downloader, SceneModeFetchesOnlyTheSceneFiles)
{
    serve("system.dat", "sys");
    serve("bg.png", "bg");
    serve("other.png", "other");
    serveVersion(R"({"version": 1, "unique": ["system.dat"], "require": {"s1": ["bg.png"], "s2": ["other.png"]}})");
    EXPECT_EQ(run(0, [](GDTDownloader* d) { d->setDownloadScene("s1"); }), 1.0);
    EXPECT_TRUE(fs::exists(localSet / "system.dat"));
    EXPECT_TRUE(fs::exists(localSet / "bg.png"));
    EXPECT_FALSE(fs::exists(localSet / "other.png"));

    // A list already on the device finishes without asking the server.
    fs::remove(localSet / "version.dat");
    // version.dat was removed just before, so its absence afterwards shows that it was not
    // fetched; with no version known, 0 is reported.
    EXPECT_EQ(run(0, [](GDTDownloader* d) { d->setDownloadList({"system.dat", "bg.png"}); }), 0.0);
    EXPECT_FALSE(fs::exists(localSet / "version.dat"));
}

TEST_F(Downloader, ADownloaderRemovedMidTransferDeliversNothing)
{
    serve("slow.txt", "slow");
    serveVersion(R"({"version": 1, "files": ["slow.txt"]})");
    ASSERT_TRUE(server.fault("hang", 1, "/content/SET/slow.txt", 1500));
    // run cannot be used here, as it waits for a notification, and in this test a notification is
    // the failure.
    NotificationCenter::shared().addObserver(listener.get(), [this](Ref* object) { result = 0; },
                                             GDTDownloader::kNotification);
    RefPtr<GDTDownloader> downloader = GDTDownloader::create();
    downloader->setSetName("SET");
    downloader->setBaseUrl(server.url("/content/SET/"));
    downloader->startDownload();
    ASSERT_TRUE(engine.runUntil([&] { return downloader->passCount() == 1; }));
    engine.frames(3);
    EXPECT_EQ(downloader->parent(), Director::shared().runningScene());
    EXPECT_EQ(downloader->zOrder(), GDTDownloader::kZOrder);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    // Takes the downloader off the screen in mid-transfer. The RefPtr keeps the object alive, so
    // touches have to come back through the removal, not the destructor.
    Director::shared().replaceScene(Scene::create());
    engine.frames(2);
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_TRUE(engine.runUntil([] { return activeFetchWorkers() == 0; }));
    // With the workers finished, these frames give a late delivery the chance to come through
    // before its absence is checked.
    engine.frames(3);
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(fs::exists(localSet / "slow.txt"));
    EXPECT_TRUE(noPartFiles());
}

} // namespace
