/*
 * Finds an installed program by walking the PATH directories and runs a program as a child
 * process, waiting for its end. The runner does no PATH search, so it suits the full path that the
 * finder returns.
 */
#include "content/core/ExternalTool.h"

#include "content/core/ContentError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace content {

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty PATH entry is skipped here, not read as the current directory.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// args becomes argv as it stands, so its first element has to be the program's name.
void runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& what)
{
    // argv needs writable pointers; they point into this copy, which must stay unchanged until the
    // spawn.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        throw ContentError("cannot start " + program + ": " + std::string(std::strerror(rc)));
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit code means something only after a normal exit; death by a signal counts as failure
    // too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw ContentError(program + " failed while " + what);
}

} // namespace content
