#pragma once

#include <atomic>
#include <memory>

#include "server/core/ServerOptions.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace server {

class ContentFiles;
class FaultInjector;
class GameApi;
class ServerSecret;
class Store;
struct StarterKit;

// One process: the game API at "/gdt", the content files at "/content/", and, when enabled, the
// loopback-only test controls. Opens (and migrates) the database and loads the starter kit first,
// so a bad setup fails before any port is taken.
class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds the listening socket; returns the port (the chosen one when the option was 0).
    int bind();
    // Serves until stop(); call bind() first.
    void run();
    // Safe from any thread, also before run() has started.
    void stop();

    bool https() const;
    const ServerOptions& options() const { return options_; }

private:
    void installRoutes();
    void serveContent(const httplib::Request& req, httplib::Response& res);
    void serveApi(const httplib::Request& req, httplib::Response& res, std::string body);
    void controlFault(const httplib::Request& req, httplib::Response& res);
    void controlInfo(const httplib::Request& req, httplib::Response& res);

    ServerOptions options_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<ServerSecret> secret_;
    std::unique_ptr<StarterKit> starter_;
    std::unique_ptr<GameApi> api_;
    std::unique_ptr<ContentFiles> content_;
    std::unique_ptr<FaultInjector> faults_;
    std::unique_ptr<httplib::Server> http_;
    enum class RunState { NotStarted, Running, Done };
    std::atomic<RunState> runState_{RunState::NotStarted};
    std::atomic<bool> stopRequested_{false};
};

} // namespace server
