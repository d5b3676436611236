#include "TempDir.h"

#include "script/util/TKSutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Starts the saver with its stdout on a pipe; returns the pid.
pid_t startSaver(const std::string& dir, const std::string& userId, int& readEnd)
{
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(GDT_CONFIG_SAVER, GDT_CONFIG_SAVER, dir.c_str(), userId.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    readEnd = fds[0];
    return pid;
}

} // namespace

// A process killed at any moment while saving leaves a file that parses and still holds the
// account.
TEST(ConfigCrash, KilledWhileSavingNeverLosesTheAccount)
{
    TempDir dir;
    const std::string userId = "account-7f3a";
    std::mt19937 random(12345);
    int runs = 0, failures = 0;
    for (int run = 0; run < 200; ++run) {
        int pipeEnd = -1;
        pid_t pid = startSaver(dir.path(), userId, pipeEnd);
        ASSERT_GT(pid, 0);
        // Let it finish a few saves, then kill it somewhere inside a later one.
        int saves = 1 + static_cast<int>(random() % 4);
        char byte;
        int seen = 0;
        while (seen < saves && ::read(pipeEnd, &byte, 1) == 1) ++seen;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(pipeEnd);
        ++runs;
        ASSERT_EQ(seen, saves) << "the saver stopped on its own in run " << run << ", status " << status;

        rapidjson::Document doc;
        std::string text = dir.read("config.dat");
        doc.Parse(text.data(), text.size());
        bool ok = !doc.HasParseError() && doc.IsObject() && doc.HasMember("userId") && doc["userId"].IsString() &&
                  doc["userId"].GetString() == userId;
        failures += !ok;
        EXPECT_TRUE(ok) << "run " << run << ":\n" << text.substr(0, 200);
    }
    EXPECT_EQ(runs, 200);
    EXPECT_EQ(failures, 0);
    // Every kill may leave a half-written temporary file, but only one per target: they must
    // not pile up over many crashes.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != "config.dat") left.push_back(entry.path().filename().string());
    EXPECT_LE(left.size(), 1u) << left.size() << " stray files, first " << (left.empty() ? "" : left.front());
    RecordProperty("runs", runs);
    RecordProperty("failures", failures);
}
