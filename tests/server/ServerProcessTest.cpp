#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ServerFixture.h"
#include "tests/support/ServerProcess.h"
#include "server/core/ServerError.h"
#include "server/core/ServerOptions.h"

namespace servertest {
namespace {

// The executable as scripts use it: it announces its port on stdout and stops on SIGTERM.
TEST(ServerProcess, AnnouncesThePortAndStopsOnSigterm) {
    // The server is built into the same folder as this test program.
    const std::string binary = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "gdt-server").string();
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
    ServerTest env;

    testsupport::ServerProcess::Options options;
    options.dataDir = env.dir.path() / "data";
    options.contentDir = env.content.contentDir;
    options.starterFile = env.content.starterFile;
    options.testControl = false;
    testsupport::ServerProcess process(options);
    ASSERT_TRUE(process.running()) << process.error();
    int port = 0;
    ASSERT_EQ(std::sscanf(process.output().c_str(), "listening 127.0.0.1:%d", &port), 1) << process.output();
    EXPECT_EQ(port, process.port());

    EXPECT_EQ(httpGet("http://127.0.0.1:" + std::to_string(port) + "/content/info.dat").status, 200);
    const int status = process.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ServerOptions, RefusesIncompleteOrUnknownOptions) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--data", "d"},
        {"--data", "d", "--content", "c", "--listen", "127.0.0.1"},
        {"--data", "d", "--content", "c", "--listen", "127.0.0.1:70000"},
        {"--data", "d", "--content", "c", "--cert", "x.pem"},
        {"--data", "d", "--content", "c", "--bogus"},
        {"--data"},
        {"--db", "mysql://x", "--secret", "k", "--content", "c"},
        // Servers sharing a database need one key file; without a data folder it must be named.
        {"--db", "postgresql:///gdt", "--content", "c"},
    };
    for (const auto& args : bad) EXPECT_THROW(server::parseOptions(args), server::ServerError);
    const auto options = server::parseOptions({"--data", "d", "--content", "c", "--listen", "0.0.0.0:8080", "--test-control"});
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.port, 8080);
    EXPECT_TRUE(options.testControl);
    EXPECT_TRUE(options.battlesFile.empty()); // found beside the content folder
    EXPECT_EQ(server::parseOptions({"--data", "d", "--content", "c", "--battles", "b.json"}).battlesFile, "b.json");
    const auto shared = server::parseOptions({"--db", "postgresql:///gdt?host=/s", "--secret", "k", "--content", "c"});
    EXPECT_EQ(shared.databaseUrl, "postgresql:///gdt?host=/s");
    EXPECT_EQ(shared.secretFile, "k");
    EXPECT_TRUE(shared.dataDir.empty());
}

} // namespace
} // namespace servertest
