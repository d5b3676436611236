#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "server/core/GameServer.h"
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

} // namespace servertest
