/*
 * Builds the surroundings the network tests run in: a server process with starter content,
 * throw-away TLS certificates and a headless engine. The harness resets the engine's shared
 * objects both when it is built and when it is destroyed, so state does not leak from one test to
 * the next. Engine time moves only when a test calls runUntil or frames, while servers and workers
 * run in real time.
 */
#include "NetFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/TouchDispatcher.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

namespace nettest {

namespace {

// Runs a shell command with its output discarded; true only for exit status 0.
bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

const char* const kStarter = R"({"avators": [1, 2], "weapons": [101], "equip": {"1": 101}, "ring": 500, "ringRainbow": 3,
        "key": 7, "presents": [], "tutorial": []})";

} // namespace

// process_ is built from paths held in content_, so content_ must stay declared before process_ in
// the class.
ServerProcess::ServerProcess(const std::filesystem::path& root, const Tls& tls)
    : content_(root, kStarter), process_(options(root, content_, tls))
{
}

testsupport::ServerProcess::Options ServerProcess::options(const std::filesystem::path& root,
                                                           const testsupport::StarterContent& content, const Tls& tls)
{
    testsupport::ServerProcess::Options options;
    options.dataDir = root / "data";
    options.contentDir = content.contentDir;
    options.starterFile = content.starterFile;
    options.certFile = tls.certFile;
    options.keyFile = tls.keyFile;
    return options;
}

TestCertificates::TestCertificates(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    caFile = d + "/ca.pem";
    otherCaFile = d + "/other-ca.pem";
    certFile = d + "/server.pem";
    keyFile = d + "/server.key";
    // The address goes into subjectAltName because that is where TLS clients look for an IP
    // address. The last command reads this file, so it is written first.
    writeFile(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    // Makes two self-signed CAs, then a server key and request, then signs the request with the
    // first CA. The other CA signs nothing. The chain stops at the first failing command and
    // leaves ok false.
    ok = run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=gdt-test-ca -keyout " + d + "/ca.key -out " +
             caFile) &&
         run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=gdt-other-ca -keyout " + d +
             "/other-ca.key -out " + otherCaFile) &&
         run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + keyFile + " -out " + d + "/server.csr") &&
         run("openssl x509 -req -in " + d + "/server.csr -CA " + caFile + " -CAkey " + d +
             "/ca.key -CAcreateserial -days 2 -extfile " + d + "/ext.cnf -out " + certFile);
}

EngineHarness::EngineHarness(const std::filesystem::path& root)
{
    auto& files = engine::FileUtils::shared();
    files.reset();
    files.setWritablePath((root / "writable").string());
    files.setLibraryPath((root / "library").string());
    engine::NotificationCenter::shared().clear();
    engine::Settings::shared() = engine::Settings{};
    engine::Director::shared().runWithScene(engine::Scene::create());
    // Tests use runningScene() right after construction, so one frame is stepped here first.
    frames(1);
}

EngineHarness::~EngineHarness()
{
    engine::Director::shared().end();
    frames(1);
    engine::NotificationCenter::shared().clear();
    engine::Settings::shared() = engine::Settings{};
    engine::FileUtils::shared().reset();
}

// The condition is checked before the first step, so one that already holds costs no frame. Each
// step advances the engine by 1/60 s but sleeps only 2 ms, so one real second can cover up to
// about 500 frames, or 8 s of engine time.
bool EngineHarness::runUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::Director::shared().step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Steps without sleeping, so hardly any real time passes; use runUntil to wait for a worker.
void EngineHarness::frames(int count)
{
    for (int i = 0; i < count; ++i) engine::Director::shared().step(1.0f / 60);
}

} // namespace nettest
