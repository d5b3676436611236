#include "server/core/GameServer.h"

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <thread>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/ContentFiles.h"
#include "server/core/FaultInjector.h"
#include "server/core/FormBody.h"
#include "server/core/GameApi.h"
#include "server/core/ResponseBodies.h"
#include "server/core/Store.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSecret.h"
#include "server/core/StarterKit.h"

namespace server {
namespace {

// Requests are small JSON commands; anything near this size is not one.
constexpr size_t kMaxBodySize = 1 << 20;
constexpr auto kDefaultHang = std::chrono::milliseconds(60000);

bool isLoopback(const httplib::Request& req) {
    return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

// The folder holds the accounts and the key: only the server's user may enter it, whatever mode
// it had before.
void restrictDataDir(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) throw ServerError("cannot create " + dir.string() + ": " + error.message());
    if (::chmod(dir.c_str(), 0700) != 0) throw ServerError("cannot restrict " + dir.string() + " to its owner");
}

void textReply(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

} // namespace

GameServer::GameServer(ServerOptions options) : options_(std::move(options)) {
    // A peer that hangs up mid-answer must cost one failed write, not the process.
    ::signal(SIGPIPE, SIG_IGN);
    if (!options_.dataDir.empty()) restrictDataDir(options_.dataDir);
    starter_ = std::make_unique<StarterKit>(loadStarterKit(options_.starterFile, options_.contentDir / "GDT"));
    secret_ = std::make_unique<ServerSecret>(
        ServerSecret::loadOrCreate(options_.secretFile.empty() ? options_.dataDir / "server.key" : options_.secretFile));
    store_ = openStore(options_.databaseUrl, options_.dataDir);
    store_->migrate();
    api_ = std::make_unique<GameApi>(*store_, *secret_, *starter_);
    content_ = std::make_unique<ContentFiles>(options_.contentDir, options_.infoFile);
    faults_ = std::make_unique<FaultInjector>();

    if (https()) {
        auto tls = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
        if (!tls->is_valid()) {
            throw ServerError("cannot use the certificate " + options_.certFile.string() + " with the key " +
                              options_.keyFile.string());
        }
        http_ = std::move(tls);
    } else {
        http_ = std::make_unique<httplib::Server>();
    }
    // Measured: without TCP_NODELAY every small reply waits ~40 ms for the delayed ACK, and the
    // default keep-alive count of 5 makes clients reconnect constantly.
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(100000);
    http_->set_keep_alive_timeout(10);
    http_->set_read_timeout(10);
    http_->set_write_timeout(10);
    http_->set_payload_max_length(kMaxBodySize);
    const int threads = options_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    installRoutes();
}

GameServer::~GameServer() = default;

bool GameServer::https() const { return !options_.certFile.empty(); }

int GameServer::bind() {
    int port = options_.port;
    if (port == 0) {
        port = http_->bind_to_any_port(options_.host);
    } else if (!http_->bind_to_port(options_.host, port)) {
        port = -1;
    }
    if (port <= 0) {
        throw ServerError("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    }
    return port;
}

void GameServer::run() {
    runState_ = RunState::Running;
    if (!stopRequested_) http_->listen_after_bind();
    runState_ = RunState::Done;
}

void GameServer::stop() {
    stopRequested_ = true;
    faults_->shutdown();
    // The library ignores a stop that comes before its accept loop is up, so wait for that first;
    // a run() that has not begun sees stopRequested_ and returns at once.
    while (runState_ == RunState::Running && !http_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    http_->stop();
}

void GameServer::installRoutes() {
    // Content is routed before httplib's regex routes: plain prefix checks, whatever the path length.
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if ((req.method == "GET" || req.method == "HEAD") && req.path.rfind("/content/", 0) == 0) {
            serveContent(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http_->Post("/gdt", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        std::string body;
        bool tooLarge = false;
        const bool complete = read([&](const char* data, size_t size) {
            if (body.size() + size > kMaxBodySize) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        // The library refuses an announced length over the limit before reading (status 413).
        if (tooLarge || res.status == 413) {
            textReply(res, 413, "request too large");
            return;
        }
        if (!complete) {
            textReply(res, 400, "incomplete request");
            return;
        }
        serveApi(req, res, std::move(body));
    });
    if (options_.testControl) {
        http_->Post("/_fault", [this](const httplib::Request& req, httplib::Response& res) { controlFault(req, res); });
        http_->Get("/_fault", [this](const httplib::Request& req, httplib::Response& res) {
            if (isLoopback(req)) {
                textReply(res, 200, "pending " + std::to_string(faults_->pending()));
            } else {
                textReply(res, 403, "test controls answer loopback only");
            }
        });
        http_->Post("/_info", [this](const httplib::Request& req, httplib::Response& res) { controlInfo(req, res); });
    }
    http_->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        // Even an unexpected fault must not look like a 500, which the client retries 20 times.
        if (req.path == "/gdt") {
            res.status = 200;
            res.set_content(envelope::encodeReply(failureJson("サーバーでエラーが発生しました。")), "text/plain");
        } else {
            textReply(res, 500, "internal error");
        }
    });
}

void GameServer::serveContent(const httplib::Request& req, httplib::Response& res) {
    const std::string relative = req.path.substr(std::string("/content/").size());
    const auto fault = faults_->take(req.path);
    if (fault && !applyLeadingFault(*fault, req, res, *faults_)) return;

    if (relative == "info.dat") {
        if (auto text = content_->infoOverride()) {
            setBody(res, *text, "application/json", fault);
            return;
        }
    }
    const auto file = content_->open(relative);
    if (!file) {
        textReply(res, 404, "not found");
        return;
    }
    setFileBody(res, file, fault);
}

void GameServer::serveApi(const httplib::Request& req, httplib::Response& res, std::string body) {
    const auto fault = faults_->take(req.path);
    if (fault && !applyLeadingFault(*fault, req, res, *faults_)) return;
    setBody(res, api_->handle(body), "text/plain; charset=us-ascii", fault);
}

void GameServer::controlFault(const httplib::Request& req, httplib::Response& res) {
    if (!isLoopback(req)) {
        textReply(res, 403, "test controls answer loopback only");
        return;
    }
    const auto modeName = formField(req.body, "mode").value_or("");
    if (modeName == "off") {
        faults_->clear();
        textReply(res, 200, "ok");
        return;
    }
    const auto mode = parseFaultMode(modeName);
    const std::string countText = formField(req.body, "count").value_or("1");
    const std::string hangText = formField(req.body, "ms").value_or(std::to_string(kDefaultHang.count()));
    int count = 0;
    long long hangMs = 0;
    try {
        count = std::stoi(countText);
        hangMs = std::stoll(hangText);
    } catch (const std::exception&) {
        count = 0;
    }
    if (!mode || count < 1 || hangMs < 0) {
        textReply(res, 400, "want mode=500|404|hang|close|garbage|truncate|short|off, count>=1, optional path and ms");
        return;
    }
    faults_->add(*mode, count, formField(req.body, "path").value_or(""), std::chrono::milliseconds(hangMs));
    textReply(res, 200, "ok");
}

void GameServer::controlInfo(const httplib::Request& req, httplib::Response& res) {
    if (!isLoopback(req)) {
        textReply(res, 403, "test controls answer loopback only");
        return;
    }
    if (!req.body.empty()) {
        rapidjson::Document doc;
        doc.Parse(req.body.c_str(), req.body.size());
        if (doc.HasParseError() || !doc.IsObject()) {
            textReply(res, 400, "info.dat must be a JSON object");
            return;
        }
    }
    content_->setInfoOverride(req.body);
    textReply(res, 200, "ok");
}

} // namespace server
