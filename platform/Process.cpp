/*
 * Starts a program directly from an argument vector and looks programs up in PATH. Each started
 * child gets a detached thread that waits for it and then reports its status, so the caller is
 * never held up.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace process {

bool spawnDetached(const std::vector<std::string>& argv, std::function<void(int status)> onExit)
{
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<char*> args;
    // These pointers borrow the strings in argv, which stay alive through the spawn call; the list
    // must end with a null pointer.
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        // Waiting collects the child, which would otherwise remain a zombie; a wait interrupted by
        // a signal is simply repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (onExit)
            onExit(status);
    }).detach();
    return true;
}

std::string findInPath(const std::string& program)
{
    if (program.empty())
        return {};
    // A name containing a slash is a path already and is not searched for.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            struct stat info {};
            // Directories can pass the execute check too, so only regular files are accepted.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace process
