#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ServerFixture.h"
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

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        const std::string data = (env.dir.path() / "data").string();
        const std::string content = env.content.contentDir.string();
        const std::string starter = env.content.starterFile.string();
        ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data", data.c_str(), "--content",
                content.c_str(), "--starter", starter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* stream = ::fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), stream), nullptr);
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "listening 127.0.0.1:%d", &port), 1) << line;

    EXPECT_EQ(httpGet("http://127.0.0.1:" + std::to_string(port) + "/content/info.dat").status, 200);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::fclose(stream);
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
    };
    for (const auto& args : bad) EXPECT_THROW(server::parseOptions(args), server::ServerError);
    const auto options = server::parseOptions({"--data", "d", "--content", "c", "--listen", "0.0.0.0:8080", "--test-control"});
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.port, 8080);
    EXPECT_TRUE(options.testControl);
}

} // namespace
} // namespace servertest
