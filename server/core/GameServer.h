#pragma once

#include <memory>

#include "server/core/HttpMessage.h"
#include "server/core/ServerOptions.h"

namespace server {

class CannedReplies;
class ContentFiles;
class FaultInjector;
class GameApi;
struct GameContent;
class HttpServer;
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
    void route(const HttpRequest& req, HttpResponse& res);
    void serveContent(const HttpRequest& req, HttpResponse& res);
    void serveApi(const HttpRequest& req, HttpResponse& res);
    void serveSupport(const HttpRequest& req, HttpResponse& res);
    void controlFault(const HttpRequest& req, HttpResponse& res);
    void controlInfo(const HttpRequest& req, HttpResponse& res);
    void controlCanned(const HttpRequest& req, HttpResponse& res);

    ServerOptions options_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<ServerSecret> secret_;
    std::unique_ptr<StarterKit> starter_;
    std::unique_ptr<GameContent> gameContent_;
    std::unique_ptr<GameApi> api_;
    std::unique_ptr<ContentFiles> content_;
    std::unique_ptr<FaultInjector> faults_;
    std::unique_ptr<CannedReplies> canned_;
    std::unique_ptr<HttpServer> http_;
};

} // namespace server
