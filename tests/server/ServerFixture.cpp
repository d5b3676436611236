/*
 * Runs the game server inside the test process and talks to it over real HTTP. RunningServer binds
 * a port and serves on its own thread, while ServerTest supplies the folders, content and optional
 * database that its options point to. A command is built as JSON text by request(), encoded and
 * posted by callUrl(), and its reply decoded into a document. Failures on that path are recorded
 * as test failures, and the caller still gets an object to look into. openMigratedStore() skips
 * the server for tests that work on the store alone.
 */
#include "ServerFixture.h"

#include <gtest/gtest.h>
#include "net/envelope/Envelope.h"

namespace servertest {

RunningServer::RunningServer(server::ServerOptions options) {
    // The scheme is taken from certFile first, because the options are moved away on the next
    // line.
    scheme_ = options.certFile.empty() ? "http" : "https";
    server_ = std::make_unique<server::GameServer>(std::move(options));
    // Binding happens before the thread starts, so port_ is set and url() is usable as soon as the
    // constructor returns.
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->run(); });
}

RunningServer::~RunningServer() { stop(); }

void RunningServer::stop() {
    // After the first stop the thread is no longer joinable, so a test may stop the server itself
    // and the destructor's call then does nothing. The join matters: destroying a joinable
    // std::thread ends the process.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string RunningServer::url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // libcurl takes any other count than the one it passed in as a write error and breaks off the
    // transfer.
    return size * count;
}

// A null body means GET. When no response arrives, code holds the curl error and status stays 0.
HttpResult perform(const std::string& url, const std::string* body, const HttpOptions& options) {
    HttpResult result;
    CURL* curl = curl_easy_init();
    curl_slist* resolve = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.timeoutMs);
    // Tests send from several threads at once, and libcurl's signal-based timeouts are not fit for
    // that.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Send paths exactly as written, so "../" really reaches the server.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    if (!options.resolve.empty()) {
        resolve = curl_slist_append(nullptr, options.resolve.c_str());
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    }
    if (body) {
        // libcurl keeps this pointer without copying the bytes, so body must live until the
        // transfer ends. The explicit size lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    if (!options.method.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // The list is still in use during the transfer, so it is freed only afterwards; a null list is
    // accepted.
    curl_slist_free_all(resolve);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace

HttpResult httpGet(const std::string& url, const HttpOptions& options) { return perform(url, nullptr, options); }

HttpResult httpPost(const std::string& url, const std::string& body, const HttpOptions& options) {
    return perform(url, &body, options);
}

rapidjson::Document call(const RunningServer& server, const std::string& requestJson) {
    return callUrl(server.url("/gdt"), requestJson);
}

rapidjson::Document callUrl(const std::string& apiUrl, const std::string& requestJson) {
    rapidjson::Document request;
    request.Parse(requestJson.c_str());
    EXPECT_FALSE(request.HasParseError()) << requestJson;
    const auto result = httpPost(apiUrl, envelope::requestBody(request));
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    rapidjson::Document reply;
    const auto json = envelope::decodeReply(result.body);
    EXPECT_TRUE(json.has_value()) << result.body;
    if (json) reply.Parse(json->c_str(), json->size());
    EXPECT_TRUE(reply.IsObject()) << (json ? *json : result.body);
    // The checks above do not stop the test, so a failed call hands back an empty object.
    // HasMember on anything but an object would trip an assertion in RapidJSON.
    if (!reply.IsObject()) reply.SetObject();
    return reply;
}

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

TestDatabase::TestDatabase() {
    // A constructor cannot use gtest's ASSERT macros, so an exception is what keeps a test from
    // going on without its database.
    if (!cluster_.running()) throw std::runtime_error("PostgreSQL did not start: " + cluster_.error());
    url_ = cluster_.createDatabase("gdt");
    if (url_.empty()) throw std::runtime_error(cluster_.error());
}

ServerTest::ServerTest(StoreKind store) {
    if (store == StoreKind::Postgres) database = std::make_unique<TestDatabase>();
}

server::ServerOptions ServerTest::options() const {
    server::ServerOptions options;
    options.dataDir = dir.path() / "data";
    if (database) options.databaseUrl = database->url();
    options.contentDir = content.contentDir;
    options.starterFile = content.starterFile;
    options.testControl = true;
    options.threads = 8;
    return options;
}

std::unique_ptr<server::Store> openMigratedStore(const ServerTest& env) {
    const auto options = env.options();
    // options() only names the data folder. It is created here because no server does it for these
    // tests.
    std::filesystem::create_directories(options.dataDir);
    auto opened = server::openStore(options.databaseUrl, options.dataDir.string());
    opened->migrate();
    return opened;
}

server::ServerOptions sampleOptions(const ServerTest& env, bool testControl) {
    server::ServerOptions options = env.options();
    options.contentDir = testsupport::sampleContentDir() / "serve";
    // A default ServerOptions supplies the server's own starter kit in place of the fixture's
    // small one.
    options.starterFile = server::ServerOptions().starterFile;
    options.testControl = testControl;
    return options;
}

std::string request(const std::string& mode, const std::string& userId, const std::string& extra) {
    return R"({"mode": ")" + mode + R"(", "userId": ")" + userId + "\"" + extra + "}";
}

std::string request(const std::string& mode, const std::string& userId, const Fields& fields) {
    std::string extra;
    // Values are pasted as JSON, so strings must come through quoted(). The pair {"partyIdx", "0"}
    // becomes , "partyIdx": 0, a number.
    for (const auto& [key, value] : fields) extra += ", \"" + key + "\": " + value;
    return request(mode, userId, extra);
}

std::string quoted(const std::string& text) {
    rapidjson::Value value(rapidjson::StringRef(text.c_str(), text.size()));
    return envelope::writeCompactJson(value);
}

namespace {

bool succeeded(const rapidjson::Value& reply) { return reply.HasMember("success") && reply["success"].IsTrue(); }

} // namespace

rapidjson::Document firstLoginAt(const std::string& apiUrl) {
    auto reply = callUrl(apiUrl, R"({"mode": "login", "userId": "", "token": "", "osType": "Android"})");
    EXPECT_TRUE(succeeded(reply) && reply.HasMember("userId") && reply["userId"].IsString())
        << envelope::writeCompactJson(reply);
    return reply;
}

std::string newAccountAt(const std::string& apiUrl) {
    const auto reply = firstLoginAt(apiUrl);
    return reply.HasMember("userId") && reply["userId"].IsString() ? reply["userId"].GetString() : "";
}

const rapidjson::Value& record(const rapidjson::Value& list, int id) {
    for (const auto& r : list.GetArray())
        if (r[0].GetInt() == id) return r;
    // The null value is static so that the returned reference outlives the call.
    static const rapidjson::Value none;
    return none;
}

} // namespace servertest
