/*
 * Runs the gdt-server binary as a child process and talks to it over HTTP with libcurl. The
 * constructor forks, then polls the child's log until the line with the listening port appears, so
 * it ends with either a port or an error text. The test controls and callServer post to addresses
 * built on that port. The destructor and a failed start both end the child through stop.
 */
#include "GameServerProcess.h"

#include "net/envelope/Envelope.h"

#include <curl/curl.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::filesystem::path binaryDir()
{
    const char* dir = std::getenv("GDT_BINARY_DIR");
    return dir ? dir : ".";
}

// A file that cannot be opened gives empty text, which the start loop takes as no port yet.
std::string readAll(const std::filesystem::path& file)
{
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

} // namespace

std::filesystem::path sampleContentDir()
{
    return GDT_APP_SAMPLE;
}

GameServerProcess::GameServerProcess(const std::filesystem::path& dataDir)
{
    const std::string binary = (binaryDir() / "bin" / "gdt-server").string();
    const std::string data = (dataDir / "server").string();
    const std::string content = (sampleContentDir() / "serve").string();
    // Its output goes to a file: a pipe nobody drains could block or break the server.
    const std::filesystem::path log = dataDir / "server.log";
    child_ = ::fork();
    // When exec fails, _exit ends the copy without running the parent's exit handlers or flushing
    // its buffered output again; the polling loop then finds the child gone.
    if (child_ == 0) {
        if (FILE* out = std::freopen(log.c_str(), "w", stdout)) (void)out;
        ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data", data.c_str(), "--content",
                content.c_str(), "--test-control", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child_ < 0) {
        error_ = "fork failed";
        return;
    }
    // 1000 polls 10 ms apart allow about 10 seconds.
    for (int i = 0; i < 1000 && port_ == 0; ++i) {
        const std::string text = readAll(log);
        if (std::sscanf(text.c_str(), "listening 127.0.0.1:%d", &port_) == 1) return;
        port_ = 0;
        // An early exit is reaped here; clearing child_ keeps stop from signalling a process id
        // the system may have reused.
        if (::waitpid(child_, nullptr, WNOHANG) == child_) {
            child_ = -1;
            break;
        }
        ::usleep(10000);
    }
    error_ = "no port from " + binary + ": " + readAll(log);
    stop();
}

GameServerProcess::~GameServerProcess()
{
    stop();
}

void GameServerProcess::stop()
{
    // Given 0 or −1, kill would signal a whole group of processes instead of one child.
    if (child_ <= 0) return;
    ::kill(child_, SIGTERM);
    // 200 waits of 10 ms leave about 2 seconds before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(child_, nullptr, WNOHANG) == child_) {
            child_ = -1;
            return;
        }
        ::usleep(10000);
    }
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
}

std::string GameServerProcess::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

namespace {

bool postTo(const std::string& address, const std::string& body)
{
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Without a callback libcurl would print the reply to stdout; returning less than the full
    // count would abort the transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // libcurl reports CURLE_OK for a 404 or 500 too, hence the status check.
    return code == CURLE_OK && status == 200;
}

} // namespace

bool GameServerProcess::setInfo(const std::string& json)
{
    return postTo(url("/_info"), json);
}

bool GameServerProcess::fault(const std::string& mode, int count, const std::string& path, int ms)
{
    return postTo(url("/_fault"), "mode=" + mode + "&count=" + std::to_string(count) + "&path=" + path +
                                      "&ms=" + std::to_string(ms));
}

std::string callServer(const GameServerProcess& server, const std::string& requestJson)
{
    CURL* curl = curl_easy_init();
    if (!curl) return {};
    const std::string address = server.url("/gdt");
    const std::string body = "data=" + envelope::encodeRequest(std::string_view(requestJson));
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    });
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // The HTTP status is not looked at, so an error page also goes to decodeReply.
    if (code != CURLE_OK) return {};
    return envelope::decodeReply(reply).value_or("");
}
