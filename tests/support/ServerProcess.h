#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace testsupport {

// The reference server (GDT_BINARY_DIR/bin/gdt-server) as a child process on a free loopback
// port. Every path out of the object stops and reaps it, and it dies with the test process.
class ServerProcess {
public:
    struct Options {
        std::filesystem::path dataDir;
        std::filesystem::path contentDir;
        std::filesystem::path starterFile; // optional
        std::string databaseUrl;           // optional: the shared store instead of dataDir's
        std::string secretFile;            // optional: the server key instead of dataDir's
        std::string certFile;              // with keyFile: HTTPS
        std::string keyFile;
        bool testControl = true;
        double startSeconds = 20;
    };

    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // The child's process id while it runs, else -1.
    pid_t pid() const { return child_; }
    // Why it did not start, with what it printed.
    const std::string& error() const { return error_; }
    std::string url(const std::string& path) const;
    // What the server printed on stdout so far.
    std::string output() const;

    // The next `count` requests under `pathPrefix` get `mode` ("500", "hang", "off", ...);
    // `ms` > 0 is passed on as the hang or delay time.
    bool fault(const std::string& mode, int count, const std::string& pathPrefix, int ms = 0) const;
    // Faults still to come, -1 when the control does not answer.
    int pendingFaults() const;
    // The next `count` replies to command `mode` are `replyJson` (any JSON value) instead of the
    // command's own; the command does not run.
    bool canned(const std::string& mode, const std::string& replyJson, int count = 1) const;
    // The same with a payload that need not be JSON.
    bool cannedRaw(const std::string& mode, const std::string& payload, int count = 1) const;
    // Drops every canned reply still queued.
    bool clearCanned() const;
    // Serves `json` as info.dat until the next call; an empty text restores the file.
    bool setInfo(const std::string& json) const;

    // SIGTERM, a bounded wait, then SIGKILL. The wait status, or -1 when nothing ran.
    int stop();

private:
    pid_t child_ = -1;
    int port_ = 0;
    std::string scheme_;
    std::filesystem::path log_;
    std::string error_;
};

} // namespace testsupport
