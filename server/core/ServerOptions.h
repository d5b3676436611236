#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0 picks a free port
    std::filesystem::path dataDir;    // the embedded store and, by default, the server key
    std::string databaseUrl;          // postgresql://...: the shared store instead of dataDir's
    std::filesystem::path secretFile; // the server key; default dataDir/server.key
    std::filesystem::path contentDir;
    std::filesystem::path starterFile = std::filesystem::path(GDT_SERVER_DATA) / "starter.json";
    std::filesystem::path infoFile;
    // The lotteries, the shop and its items.
    std::filesystem::path lotteryFile = std::filesystem::path(GDT_SERVER_DATA) / "lottery.json";
    // A deterministic random generator from this seed instead of the CSPRNG (tests only).
    std::optional<uint64_t> seed;
    std::filesystem::path battlesFile; // default: server/battles.json beside the content folder
    std::filesystem::path certFile; // HTTPS when both are set
    std::filesystem::path keyFile;
    // Loopback-only POST /_fault and POST /_info for tests, and the deliberately broken battles;
    // off unless asked for.
    bool testControl = false;
    int threads = 16;  // threads for API commands (database work)
    int loops = 0;     // event-loop threads for connections; 0: one per core, at most 8
    std::chrono::milliseconds idleTimeout{30000};    // between requests on a kept-alive connection
    std::chrono::milliseconds requestDeadline{10000}; // to read one whole request, however slow
    int maxPerAddress = 256;                          // open connections per peer address; 0: no cap
};

// Throws ServerError with a usage text for unknown or incomplete options.
ServerOptions parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace server
