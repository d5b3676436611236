/*
 * Checks the life cycle of the server child: a normal start and stop, a failed start, and the
 * death of the process that owns it. Each case builds a temporary folder, then content in it, then
 * the server. The tests look at the process table through waitpid, so another child left over in
 * the same process would make them fail.
 */
#include "tests/support/SampleContent.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

ServerProcess::Options optionsFor(const TempDir& dir, const StarterContent& content)
{
    ServerProcess::Options options;
    // The server's log lands beside this folder, still inside the temporary one, and is removed
    // with it.
    options.dataDir = dir.path() / "data";
    options.contentDir = content.contentDir;
    options.starterFile = content.starterFile;
    return options;
}

// No child of this process is left running or unreaped.
bool noChildren()
{
    // waitpid gives 0 when a child still runs and a pid when one was unreaped; just the error
    // ECHILD means there are none.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Waits (bounded) for `pid`, which must be a child of this process, to end; kills it otherwise.
bool reapedWithin(pid_t pid, double seconds, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    // `status` then shows the SIGKILL sent here, so the return value is what tells the two endings
    // apart.
    return false;
}

TEST(ServerProcess, ServesAnswersItsControlsAndIsReapedOnStop)
{
    TempDir dir;
    StarterContent content(dir.path());
    // Declared last and so destroyed first: the server stops before its folders are removed.
    ServerProcess server(optionsFor(dir, content));
    ASSERT_TRUE(server.running()) << server.error();
    EXPECT_EQ(server.url("/gdt"), "http://127.0.0.1:" + std::to_string(server.port()) + "/gdt");
    EXPECT_TRUE(server.fault("500", 2, "/gdt"));
    EXPECT_EQ(server.pendingFaults(), 2);
    // "off" with a count of 0 drops the two faults still queued.
    EXPECT_TRUE(server.fault("off", 0, ""));
    EXPECT_EQ(server.pendingFaults(), 0);

    const int status = server.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.pid(), -1);
    EXPECT_FALSE(server.fault("500", 1, "/gdt")) << "nothing answers after stop";
    EXPECT_TRUE(noChildren());
}

TEST(ServerProcess, AServerThatCannotStartIsReportedAndReaped)
{
    TempDir dir;
    StarterContent content(dir.path());
    ServerProcess::Options options = optionsFor(dir, content);
    // Files that do not exist keep the server from starting.
    options.certFile = (dir.path() / "missing.pem").string();
    options.keyFile = (dir.path() / "missing.key").string();
    ServerProcess server(options);
    EXPECT_FALSE(server.running());
    EXPECT_NE(server.error(), "");
    EXPECT_EQ(server.pid(), -1);
    EXPECT_TRUE(noChildren());
}

// A test process that dies without unwinding (a crash, _exit) takes its server with it.
TEST(ServerProcess, TheServerDiesWithTheTestProcess)
{
    TempDir dir;
    StarterContent content(dir.path());
    // The orphaned server is handed to this process, which can then see how it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The server's pid is known just in the helper's memory; the pipe brings it over here.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        ::close(report[0]);
        // Neither deleted nor destroyed by _exit, so stop() does not run and the death signal
        // alone can end the server. If the start failed, the pid sent is -1 and the check for > 0
        // catches it.
        auto* server = new ServerProcess(optionsFor(dir, content));
        const pid_t pid = server->pid();
        if (::write(report[1], &pid, sizeof pid) != sizeof pid) ::_exit(2);
        ::_exit(0);
    }
    ::close(report[1]);
    // With the write end closed here, a helper that dies before writing gives an end of file
    // instead of a read that waits on.
    pid_t server = -1;
    const bool read = ::read(report[0], &server, sizeof server) == sizeof server;
    ::close(report[0]);
    int status = 0;
    // Once the helper has ended, the server is a child of this process and can be waited for.
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(read);
    ASSERT_GT(server, 0);
    EXPECT_TRUE(reapedWithin(server, 10, &status)) << "server " << server << " outlived its parent";
    // reapedWithin also kills with SIGKILL when time runs out, so this proves the death signal
    // only together with the check above.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace
} // namespace testsupport
