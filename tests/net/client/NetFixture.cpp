#include "NetFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/TouchDispatcher.h"

#include <curl/curl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace nettest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gdt-net-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::string control(const std::string& url, const std::string* body)
{
    std::string reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The control endpoint of a TLS server is reached without checking its throw-away cert.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    if (body) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return code == CURLE_OK && status == 200 ? reply : std::string("failed");
}

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

ServerProcess::ServerProcess(const std::filesystem::path& root, const Tls& tls) : content_(root / "content")
{
    writeFile(content_ / "GDT" / "GDT_avator.json", R"({
        "1": [1, 1, 0, 1, 0, 0, 0, 3, "sd_pellunor_001", "ペルノール", "", 1, 120, 45, "", 40, "attack", 5, 150, 1, -1, [], [], "", "ribbon", [], 0],
        "2": [2, 2, 0, 1, 0, 0, 0, 2, "sd_tarquel_001", "タルケル", "", 2, 160, 38, "", 40, "heal", 6, 30, 1, -2, [], [], "normal", "ribbon", [], 0]
    })");
    writeFile(content_ / "GDT" / "GDT_weapon.json", R"({
        "101": [101, 101, 0, 1, 30, 20, 0, 1, "wp_sword_001", "鉄の剣", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [], "se_melee_chop_1.mp3", 0]
    })");
    writeFile(content_ / "info.dat", R"({"maintenance": "", "version": 1.1, "lastinfo": 1})");
    const auto starter = root / "starter.json";
    writeFile(starter, R"({"avators": [1, 2], "weapons": [101], "equip": {"1": 101}, "ring": 500, "ringRainbow": 3,
        "key": 7, "presents": [], "tutorial": []})");

    const char* binaryDir = std::getenv("GDT_BINARY_DIR");
    const std::string program = std::string(binaryDir ? binaryDir : ".") + "/bin/gdt-server";
    std::vector<std::string> args = {program, "--listen", "127.0.0.1:0", "--data", (root / "data").string(), "--content",
                                     content_.string(), "--starter", starter.string(), "--test-control"};
    if (!tls.certFile.empty()) {
        args.insert(args.end(), {"--cert", tls.certFile, "--key", tls.keyFile});
        scheme_ = "https";
    } else {
        scheme_ = "http";
    }

    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    if (stream && std::fgets(line, sizeof line, stream)) {
        const std::string text = line;
        const auto colon = text.rfind(':');
        if (text.rfind("listening ", 0) == 0 && colon != std::string::npos) port_ = std::atoi(text.c_str() + colon + 1);
    }
    // Later lines go nowhere; the server must not block writing them.
    if (stream) std::fclose(stream);
}

ServerProcess::~ServerProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string ServerProcess::url(const std::string& path) const
{
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool ServerProcess::fault(const std::string& mode, int count, const std::string& pathPrefix, int ms) const
{
    std::string body = "mode=" + mode + "&count=" + std::to_string(count) + "&path=" + pathPrefix;
    if (ms > 0) body += "&ms=" + std::to_string(ms);
    return control(url("/_fault"), &body) != "failed";
}

int ServerProcess::pendingFaults() const
{
    const std::string reply = control(url("/_fault"), nullptr);
    return reply.rfind("pending ", 0) == 0 ? std::atoi(reply.c_str() + 8) : -1;
}

TestCertificates::TestCertificates(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    caFile = d + "/ca.pem";
    otherCaFile = d + "/other-ca.pem";
    certFile = d + "/server.pem";
    keyFile = d + "/server.key";
    writeFile(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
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

void EngineHarness::frames(int count)
{
    for (int i = 0; i < count; ++i) engine::Director::shared().step(1.0f / 60);
}

} // namespace nettest
