#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "server/core/GameServer.h"
#include "server/core/Store.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/SampleContent.h"
#include "tests/support/TempDir.h"

namespace servertest {

using testsupport::TempDir;
using testsupport::writeFile;
// A small content directory: master data for a two-character starter kit, info.dat, one set file.
using ContentFixture = testsupport::StarterContent;

// The server running in this process on a free loopback port.
class RunningServer {
public:
    explicit RunningServer(server::ServerOptions options);
    ~RunningServer();
    void stop();
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    std::unique_ptr<server::GameServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::string scheme_;
};

struct HttpResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

struct HttpOptions {
    long timeoutMs = 10000;
    std::string caFile;  // verify the peer against this CA (HTTPS)
    std::string resolve; // "host:port:127.0.0.1"
    std::string method;  // instead of GET/POST, e.g. "DELETE"
};

HttpResult httpGet(const std::string& url, const HttpOptions& options = {});
HttpResult httpPost(const std::string& url, const std::string& body, const HttpOptions& options = {});

// Sends one command through the shared codec and decodes the reply; fails the test on transport errors.
rapidjson::Document call(const RunningServer& server, const std::string& requestJson);
// The same to any server's "/gdt" address.
rapidjson::Document callUrl(const std::string& apiUrl, const std::string& requestJson);

// Which store the server keeps its accounts in; command tests run against each.
enum class StoreKind { Sqlite, Postgres };
inline const StoreKind kEveryStore[] = {StoreKind::Sqlite, StoreKind::Postgres};
std::string storeName(const ::testing::TestParamInfo<StoreKind>& info);
inline void PrintTo(StoreKind kind, std::ostream* out) { *out << (kind == StoreKind::Sqlite ? "sqlite" : "postgres"); }

// A throw-away PostgreSQL server with one fresh database; fails the test when it cannot start,
// since the setup installs the server programs.
class TestDatabase {
public:
    TestDatabase();
    const std::string& url() const { return url_; }
    testsupport::PostgresCluster& cluster() { return cluster_; }

private:
    testsupport::PostgresCluster cluster_;
    std::string url_;
};

// A fixture with a content directory, a data directory and a server with test controls on.
class ServerTest {
public:
    explicit ServerTest(StoreKind store = StoreKind::Sqlite);
    server::ServerOptions options() const;
    TempDir dir;
    ContentFixture content{dir.path()};
    std::unique_ptr<TestDatabase> database; // with StoreKind::Postgres
};

// The store a server of `env` would open, migrated, for tests of the store itself.
std::unique_ptr<server::Store> openMigratedStore(const ServerTest& env);

// The sample content's battles, maps and lotteries with the server's own starter kit.
server::ServerOptions sampleOptions(const ServerTest& env, bool testControl = true);

// Members of a command after "mode" and "userId": name and value as JSON text ("\"Bras_0001\"", "0").
using Fields = std::vector<std::pair<std::string, std::string>>;

// The JSON text of one command. `extra` is written into the object as it stands, so it is empty
// or starts with a comma: R"(, "name": "たろう")".
std::string request(const std::string& mode, const std::string& userId, const std::string& extra = "");
std::string request(const std::string& mode, const std::string& userId, const Fields& fields);

// `text` as a JSON string, as the client carries JSON texts ("clearData") inside a command.
std::string quoted(const std::string& text);

// A first login at this "/gdt" address, as a new client sends it: the new account's reply with
// the starter kit. Fails the test unless it succeeded.
rapidjson::Document firstLoginAt(const std::string& apiUrl);
// The new account's userId ("" when the login failed).
std::string newAccountAt(const std::string& apiUrl);

// The record of a list ("avators", "weapons") whose first element is `id`; null when none is.
const rapidjson::Value& record(const rapidjson::Value& list, int id);

// A command test, run once for each store (instantiate with kEveryStore). The test starts
// `server` itself, since many write their content first.
class CommandTest : public ::testing::TestWithParam<StoreKind> {
protected:
    rapidjson::Document firstLogin() const { return firstLoginAt(apiUrl()); }
    std::string newAccount() const { return newAccountAt(apiUrl()); }
    rapidjson::Document command(const std::string& mode, const std::string& userId,
                                const std::string& extra = "") const {
        return call(*server, request(mode, userId, extra));
    }
    rapidjson::Document command(const std::string& mode, const std::string& userId, const Fields& fields) const {
        return call(*server, request(mode, userId, fields));
    }
    std::string apiUrl() const { return server->url("/gdt"); }

    ServerTest env{GetParam()};
    std::unique_ptr<RunningServer> server;
};

// A command test around one player, the first login's account.
class PlayerTest : public CommandTest {
protected:
    // A command of the player, or of `who`; `fields` are the further members without a leading comma.
    rapidjson::Document send(const std::string& mode, const std::string& fields, const std::string& who = "") const {
        return command(mode, who.empty() ? userId : who, ", " + fields);
    }
    rapidjson::Document home() const { return send("home", R"("token": "", "osType": "Android")"); }

    std::string userId;
};

} // namespace servertest
