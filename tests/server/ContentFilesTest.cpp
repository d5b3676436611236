/*
 * Checks over HTTP how the server hands out its content folder: exact bytes for files inside it,
 * 404 for paths that lead out of it or name no file. It also covers info.dat, whose text can come
 * from a default, from a file named in the options, or from a POST to /_info while test controls
 * are on. The fixture lays out files and links first and then starts the server.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ServerFixture.h"

namespace servertest {
namespace {

class ContentFiles : public ::testing::Test {
protected:
    ServerTest env;
    std::unique_ptr<RunningServer> server;

    void SetUp() override {
        // The word in this file is what the tests look for in a body to detect a leak.
        writeFile(env.dir.path() / "outside.txt", "secret");
        writeFile(env.content.contentDir / "GDT" / "version.dat", R"({"version": 1, "files": ["a.png"]})");
        // The length is given because the data has a zero byte after PNG; without it the string
        // would end after 4 of its 7 bytes.
        writeFile(env.content.contentDir / "GDT" / "a b.png", std::string("\x89PNG\0\1\2", 7));
        ASSERT_EQ(::symlink((env.dir.path() / "outside.txt").c_str(), (env.content.contentDir / "escape.txt").c_str()), 0);
        // A relative link target is resolved from the link's own folder, so this one stays inside
        // the content folder.
        ASSERT_EQ(::symlink("GDT/version.dat", (env.content.contentDir / "inside.dat").c_str()), 0);
        server = std::make_unique<RunningServer>(env.options());
    }
};

TEST_F(ContentFiles, ServesFilesWithTheirExactLength) {
    auto version = httpGet(server->url("/content/GDT/version.dat"));
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body, R"({"version": 1, "files": ["a.png"]})");
    auto binary = httpGet(server->url("/content/GDT/a%20b.png"));
    EXPECT_EQ(binary.status, 200);
    EXPECT_EQ(binary.body, std::string("\x89PNG\0\1\2", 7));
    EXPECT_EQ(httpGet(server->url("/content/GDTNews/index.html")).body, "<html><body>news</body></html>");
    EXPECT_EQ(httpGet(server->url("/content/inside.dat")).status, 200) << "links within the folder are fine";
}

TEST_F(ContentFiles, NothingOutsideTheContentFolderIsReachable) {
    // Covers a missing file, folders, parent steps both plain and percent-encoded, absolute paths,
    // backslashes, the link that leads out, and an encoded zero byte. The path with a single dot
    // is refused even though it would name an existing file.
    const char* paths[] = {
        "/content/GDT/missing.png", "/content/GDT", "/content/", "/content/../outside.txt",
        "/content/%2e%2e/outside.txt", "/content/GDT/%2E%2E/%2E%2E/outside.txt", "/content//etc/passwd",
        "/content/%2Fetc%2Fpasswd", "/content/GDT/./version.dat", "/content/GDT%5C..%5C..%5Coutside.txt",
        "/content/escape.txt", "/content/GDT/version.dat%00.png",
    };
    for (const char* path : paths) {
        auto result = httpGet(server->url(path));
        EXPECT_EQ(result.status, 404) << path;
        EXPECT_EQ(result.body.find("secret"), std::string::npos) << path;
    }
}

TEST_F(ContentFiles, InfoDatCanBeReplacedForTests) {
    EXPECT_EQ(httpGet(server->url("/content/info.dat")).body, R"({"maintenance": "", "version": 1.1, "lastinfo": 1})");
    const std::string maintenance = R"({"maintenance": "メンテナンス中", "version": 2})";
    EXPECT_EQ(httpPost(server->url("/_info"), maintenance).status, 200);
    EXPECT_EQ(httpGet(server->url("/content/info.dat")).body, maintenance);
    // Text that is not JSON is refused and the earlier replacement stays in force; an empty body
    // brings the default back.
    EXPECT_EQ(httpPost(server->url("/_info"), "not json").status, 400);
    EXPECT_EQ(httpGet(server->url("/content/info.dat")).body, maintenance);
    EXPECT_EQ(httpPost(server->url("/_info"), "").status, 200);
    EXPECT_EQ(httpGet(server->url("/content/info.dat")).body, R"({"maintenance": "", "version": 1.1, "lastinfo": 1})");
}

TEST(ContentFilesOptions, InfoFileOptionAndControlsOffByDefault) {
    ServerTest env;
    writeFile(env.dir.path() / "info-test.dat", R"({"maintenance": "", "version": 1.11})");
    auto options = env.options();
    options.testControl = false;
    options.infoFile = env.dir.path() / "info-test.dat";
    RunningServer server(options);
    EXPECT_EQ(httpGet(server.url("/content/info.dat")).body, R"({"maintenance": "", "version": 1.11})");
    // Edits to the file show at once.
    writeFile(env.dir.path() / "info-test.dat", R"({"maintenance": "x", "version": 1})");
    EXPECT_EQ(httpGet(server.url("/content/info.dat")).body, R"({"maintenance": "x", "version": 1})");
    // With test controls off, both control paths answer 404 as if they did not exist.
    EXPECT_EQ(httpPost(server.url("/_fault"), "mode=500").status, 404);
    EXPECT_EQ(httpPost(server.url("/_info"), "{}").status, 404);
}

} // namespace
} // namespace servertest
