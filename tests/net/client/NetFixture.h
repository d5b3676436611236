#pragma once

#include "tests/support/SampleContent.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <functional>
#include <string>

namespace nettest {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The reference server with test controls on, serving `root`/content with the starter kit's
// master data; new accounts start with no presents and no tutorial steps.
class ServerProcess {
public:
    struct Tls {
        std::string certFile;
        std::string keyFile;
    };
    explicit ServerProcess(const std::filesystem::path& root, const Tls& tls = {});
    bool started() const { return process_.running(); }
    int port() const { return process_.port(); }
    std::string url(const std::string& path) const { return process_.url(path); }
    const std::filesystem::path& contentDir() const { return content_.contentDir; }

    // Injects `count` faults for requests under `pathPrefix` (the server's /_fault control).
    bool fault(const std::string& mode, int count, const std::string& pathPrefix, int ms = 0) const
    {
        return process_.fault(mode, count, pathPrefix, ms);
    }
    // Faults still to come.
    int pendingFaults() const { return process_.pendingFaults(); }

private:
    static testsupport::ServerProcess::Options options(const std::filesystem::path& root,
                                                       const testsupport::StarterContent& content, const Tls& tls);

    testsupport::StarterContent content_;
    testsupport::ServerProcess process_;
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
