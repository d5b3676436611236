/*
 * Starts the server as a child process, learns its port from what it prints, and steers it over
 * HTTP through its control endpoints. The constructor ends with either a port or an error text,
 * and stop() is the common way out for the destructor and for a start that takes too long. The
 * child's stdout goes to a log file, which is read again from the start whenever its output is
 * needed. The control calls go through one helper that counts a reply other than 200 as failure.
 */
#include "tests/support/ServerProcess.h"

#include "tests/support/TempDir.h"

#include <curl/curl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// curl may call this several times for one reply, so it appends. Returning less than it was given
// would make curl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One request to a control endpoint; the reply body, or nothing unless it answered 200.
bool control(const std::string& url, const std::string* body, std::string* reply, const char* method = nullptr)
{
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string text;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps curl from using signals for its timeouts, which would disturb a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The controls of a TLS server are reached without checking its throw-away certificate.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    // A body makes this a POST, without one it is a GET. curl keeps just the pointer, so the body
    // must live until the request is done; the explicit size lets an empty body be sent too.
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    if (method) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // On failure `reply` keeps its old value.
    if (code != CURLE_OK || status != 200) return false;
    if (reply) *reply = std::move(text);
    return true;
}

// Does not block: waitpid gives 0 while the child runs. After true the pid is used up and must not
// be signalled or waited for again.
bool reaped(pid_t child, int* status)
{
    return ::waitpid(child, status, WNOHANG) == child;
}

} // namespace

ServerProcess::ServerProcess(Options options)
{
    const char* binaryDir = std::getenv("GDT_BINARY_DIR");
    const std::string program = (std::filesystem::path(binaryDir ? binaryDir : ".") / "bin" / "gdt-server").string();
    // Port 0 lets the system choose a free one, so servers of parallel tests do not collide.
    std::vector<std::string> args = {program, "--listen", "127.0.0.1:0", "--data", options.dataDir.string(),
                                     "--content", options.contentDir.string()};
    if (!options.starterFile.empty()) args.insert(args.end(), {"--starter", options.starterFile.string()});
    if (!options.databaseUrl.empty()) args.insert(args.end(), {"--db", options.databaseUrl});
    if (!options.secretFile.empty()) args.insert(args.end(), {"--secret", options.secretFile});
    if (options.testControl) args.push_back("--test-control");
    scheme_ = options.certFile.empty() ? "http" : "https";
    if (!options.certFile.empty()) args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});

    // Output goes to a file next to the data: a pipe nobody drains could block the server.
    log_ = options.dataDir.parent_path() / (options.dataDir.filename().string() + ".log");
    // A data folder named data logs to data.log in the same parent.
    std::filesystem::create_directories(log_.parent_path());
    // Everything the child needs is made before fork: only async-signal-safe calls after it.
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until the exec.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The descriptor itself closes at exec, but the copy dup2 puts on stdout does not carry that
    // flag and stays open in the server.
    const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        error_ = "cannot write " + log_.string();
        return;
    }
    const pid_t parent = ::getpid();
    child_ = ::fork();
    if (child_ == 0) {
        // A test process that crashes must not leave its server behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (::getppid() != parent) ::_exit(126);
        if (::dup2(out, STDOUT_FILENO) < 0) ::_exit(125);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    if (child_ < 0) {
        error_ = "fork failed";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.startSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int port = 0;
        // The match starts at the first byte, so the listening line has to be the first thing the
        // server prints.
        if (std::sscanf(output().c_str(), "listening 127.0.0.1:%d", &port) == 1 && port > 0) {
            port_ = port;
            return;
        }
        int status = 0;
        // A server that ends early is reported at once instead of after the full wait. The pid is
        // already reaped, so child_ is cleared to keep stop() from signalling a number the system
        // may have given away.
        if (reaped(child_, &status)) {
            child_ = -1;
            error_ = program + " exited (status " + std::to_string(status) + "): " + output();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "no port from " + program + " in time: " + output();
    stop();
}

ServerProcess::~ServerProcess()
{
    stop();
}

// The members are reset first, so a second call, such as the destructor's after a test has stopped
// the server itself, returns -1 and signals nothing. The result is a raw wait status, to be read
// with WIFEXITED and its relatives.
int ServerProcess::stop()
{
    if (child_ <= 0) return -1;
    const pid_t child = child_;
    child_ = -1;
    port_ = 0;
    int status = 0;
    ::kill(child, SIGTERM);
    // 500 rounds of 10 ms give the server about 5 seconds to finish before it is killed.
    for (int i = 0; i < 500; ++i) {
        if (reaped(child, &status)) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return status;
}

std::string ServerProcess::url(const std::string& path) const
{
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string ServerProcess::output() const
{
    return readFile(log_);
}

// Sends a form such as mode=500&count=2&path=/gdt. The values are not percent-encoded, so an &
// inside one would start a new field.
bool ServerProcess::fault(const std::string& mode, int count, const std::string& pathPrefix, int ms) const
{
    std::string body = "mode=" + mode + "&count=" + std::to_string(count) + "&path=" + pathPrefix;
    if (ms > 0) body += "&ms=" + std::to_string(ms);
    return control(url("/_fault"), &body, nullptr);
}

int ServerProcess::pendingFaults() const
{
    std::string reply;
    if (!control(url("/_fault"), nullptr, &reply) || reply.rfind("pending ", 0) != 0) return -1;
    // "pending " is 8 characters long, so "pending 2" is read from the 2 on.
    return std::atoi(reply.c_str() + 8);
}

namespace {

// The result includes the quotes, and a zero byte in the text comes out escaped, so reading the
// buffer as a C string cuts nothing off.
std::string jsonString(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

} // namespace

bool ServerProcess::canned(const std::string& mode, const std::string& replyJson, int count) const
{
    // `replyJson` is inserted as it stands and must be valid JSON, or the whole body is not.
    const std::string body = "{\"mode\":" + jsonString(mode) + ",\"count\":" + std::to_string(count) + ",\"reply\":" + replyJson + "}";
    return control(url("/_canned"), &body, nullptr);
}

bool ServerProcess::cannedRaw(const std::string& mode, const std::string& payload, int count) const
{
    // Here the payload travels as an escaped JSON string under "raw", so its content cannot break
    // the body.
    const std::string body =
        "{\"mode\":" + jsonString(mode) + ",\"count\":" + std::to_string(count) + ",\"raw\":" + jsonString(payload) + "}";
    return control(url("/_canned"), &body, nullptr);
}

bool ServerProcess::clearCanned() const
{
    return control(url("/_canned"), nullptr, nullptr, "DELETE");
}

bool ServerProcess::setInfo(const std::string& json) const
{
    return control(url("/_info"), &json, nullptr);
}

} // namespace testsupport
