#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace nettest {

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);

// The reference server as a child process on a free loopback port, with test controls on,
// serving `root`/content (master data for the starter kit is written there).
class ServerProcess {
public:
    struct Tls {
        std::string certFile;
        std::string keyFile;
    };
    explicit ServerProcess(const std::filesystem::path& root, const Tls& tls = {});
    ~ServerProcess();
    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    const std::filesystem::path& contentDir() const { return content_; }

    // Injects `count` faults for requests under `pathPrefix` (the server's /_fault control).
    bool fault(const std::string& mode, int count, const std::string& pathPrefix, int ms = 0) const;
    // Faults still to come.
    int pendingFaults() const;

private:
    std::filesystem::path content_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string scheme_;
};

// A throw-away CA and a certificate for 127.0.0.1 signed by it (made with the openssl command).
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& dir);
    bool ok = false;
    std::string caFile;
    std::string otherCaFile;
    std::string certFile;
    std::string keyFile;
};

// The engine as the game runs it, headless: a running scene, library and writable folders.
class EngineHarness {
public:
    explicit EngineHarness(const std::filesystem::path& root);
    ~EngineHarness();
    // Frame steps until `done` holds or `seconds` of wall time pass (workers run in real time).
    bool runUntil(const std::function<bool()>& done, double seconds = 10);
    void frames(int count);
};

} // namespace nettest
