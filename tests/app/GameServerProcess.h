#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

// The reference server as a child process on a free loopback port, serving the sample content
// generated at build time, with its test controls on. Stopped (SIGTERM, then SIGKILL) with the
// object.
class GameServerProcess {
public:
    explicit GameServerProcess(const std::filesystem::path& dataDir);
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    std::string url(const std::string& path) const;

    // Serves `json` as info.dat until the next call; an empty text restores the generated file.
    bool setInfo(const std::string& json);
    // The next `count` requests under `path` get the fault `mode` ("hang", "500", ...).
    bool fault(const std::string& mode, int count, const std::string& path, int ms = 60000);

private:
    void stop();

    pid_t child_ = -1;
    int port_ = 0;
    std::string error_;
};

// The folder the build generated the sample content into (with app/ and serve/).
std::filesystem::path sampleContentDir();

// Sends one game command (JSON text) through the shared envelope; the decoded reply text, empty
// on a transfer failure.
std::string callServer(const GameServerProcess& server, const std::string& requestJson);
