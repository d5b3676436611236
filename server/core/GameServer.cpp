/*
 * Builds the whole server in one constructor and then routes each HTTP request to the content
 * files, the game API, the support page or the test controls. The three serving routes follow one
 * pattern: take a fault for the path, let a leading fault end the request early, otherwise produce
 * the body and pass the same fault on to the body setter. The test controls change the fault list,
 * the info override and the canned replies that those routes read. Call bind before run.
 */
#include "server/core/GameServer.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/CannedReplies.h"
#include "server/core/ContentFiles.h"
#include "server/core/FaultInjector.h"
#include "server/core/FormBody.h"
#include "server/core/GameApi.h"
#include "server/core/GameContent.h"
#include "server/core/HttpServer.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RandomService.h"
#include "server/core/ResponseBodies.h"
#include "server/core/Store.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSecret.h"
#include "server/core/StarterKit.h"
#include "server/core/SupportPages.h"

namespace server {
namespace {

// Requests are small JSON commands; anything near this size is not one.
constexpr size_t kMaxBodySize = 1 << 20;
// The wait for a fault whose request gives no "ms" field.
constexpr auto kDefaultHang = std::chrono::milliseconds(60000);
constexpr std::string_view kContentPrefix = "/content/";
constexpr std::string_view kApiPath = "/gdt";
constexpr std::string_view kSupportPath = "/message/list";

// hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
// loop, and a 32-thread machine gets 8.
int defaultLoops() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// The folder holds the accounts and the key: only the server's user may enter it, whatever mode
// it had before.
void restrictDataDir(const std::filesystem::path& dir) {
    // The error_code overload reports failure without throwing, so it can be rethrown as a
    // ServerError naming the folder. An existing folder is no error, which is why the mode is set
    // separately afterwards.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) throw ServerError("cannot create " + dir.string() + ": " + error.message());
    if (::chmod(dir.c_str(), 0700) != 0) throw ServerError("cannot restrict " + dir.string() + " to its owner");
}

} // namespace

GameServer::GameServer(ServerOptions options) : options_(std::move(options)) {
    // A peer that hangs up mid-answer must cost one failed write, not the process.
    ::signal(SIGPIPE, SIG_IGN);
    // Done before the key and the store are opened, as both may place files in this folder.
    if (!options_.dataDir.empty()) restrictDataDir(options_.dataDir);
    starter_ = std::make_unique<StarterKit>(loadStarterKit(options_.starterFile, options_.contentDir / "GDT"));
    random().reseed(options_.seed);
    // Test lotteries are offered only where the test controls are on.
    setLotteryCatalog(loadLotteryCatalog(options_.lotteryFile, options_.contentDir / "GDT", options_.testControl));
    // An explicit secretFile wins; otherwise the key is server.key inside the data folder.
    secret_ = std::make_unique<ServerSecret>(
        ServerSecret::loadOrCreate(options_.secretFile.empty() ? options_.dataDir / "server.key" : options_.secretFile));
    store_ = openStore(options_.databaseUrl, options_.dataDir);
    store_->migrate();
    gameContent_ = std::make_unique<GameContent>();
    gameContent_->testControl = options_.testControl;
    // Without a catalog (a bare content folder) the server runs and refuses every battle.
    const auto battles = options_.battlesFile.empty() ? defaultBattleCatalog(options_.contentDir) : options_.battlesFile;
    // Only the default path is tested for existence. A catalog named in the options is always
    // loaded, so a mistyped name isn't quietly taken for a bare content folder.
    if (!options_.battlesFile.empty() || std::filesystem::exists(battles)) {
        gameContent_->battles = BattleCatalog::load(battles, options_.contentDir / "GDT");
    }
    gameContent_->maps = QuestMaps::load(options_.contentDir / "GDT");
    gameContent_->events = EventCatalog::load(defaultEventCatalog(options_.contentDir));
    // GameApi keeps references to these four objects, so they must be built before it and outlive
    // it. The member order in the header ensures the second part, as members are destroyed in
    // reverse.
    api_ = std::make_unique<GameApi>(*store_, *secret_, *starter_, *gameContent_);
    content_ = std::make_unique<ContentFiles>(options_.contentDir, options_.infoFile);
    faults_ = std::make_unique<FaultInjector>();
    canned_ = std::make_unique<CannedReplies>();
    // Without test controls the API keeps its null pointer and never consults the canned replies.
    if (options_.testControl) api_->useCannedReplies(canned_.get());

    HttpLimits limits;
    limits.maxBodyBytes = kMaxBodySize;
    limits.idleTimeout = options_.idleTimeout;
    limits.requestDeadline = options_.requestDeadline;
    limits.maxPerAddress = options_.maxPerAddress;
    // The first callback captures this, so the handlers use the members built above. http_ is
    // declared last and therefore destroyed first, before anything route() touches. A loops option
    // of 0 or less picks the default.
    http_ = std::make_unique<HttpServer>(
        limits, options_.loops > 0 ? options_.loops : defaultLoops(), options_.threads,
        [this](const HttpRequest& req, HttpResponse& res) { route(req, res); },
        // Commands wait on the database; everything else answers from memory or an open file.
        [](const HttpRequest& req) { return req.path == kApiPath || req.path == kSupportPath; });
    if (https()) http_->useTls(options_.certFile, options_.keyFile);
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// forward-declares them.
GameServer::~GameServer() = default;

// A certificate file alone switches TLS on; the key file isn't checked here.
bool GameServer::https() const { return !options_.certFile.empty(); }

int GameServer::bind() { return http_->bind(options_.host, options_.port); }

void GameServer::run() { http_->run(); }

void GameServer::stop() { http_->stop(); }

// With test controls off, their paths fall through to the same 404 as unknown ones. With them on,
// a method that no branch accepts, such as GET on "/_info", ends there too.
void GameServer::route(const HttpRequest& req, HttpResponse& res) {
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (get && req.path.compare(0, kContentPrefix.size(), kContentPrefix) == 0) return serveContent(req, res);
    if (req.method == "POST" && req.path == kApiPath) return serveApi(req, res);
    if (req.method == "POST" && req.path == kSupportPath) return serveSupport(req, res);
    if (options_.testControl && (req.path == "/_fault" || req.path == "/_info" || req.path == "/_canned")) {
        if (!req.loopback) return res.setText(403, "test controls answer loopback only");
        if (req.path == "/_canned") return controlCanned(req, res);
        if (req.method == "POST" && req.path == "/_fault") return controlFault(req, res);
        if (get && req.path == "/_fault") return res.setText(200, "pending " + std::to_string(faults_->pending()));
        if (req.method == "POST" && req.path == "/_info") return controlInfo(req, res);
    }
    res.setText(404, "not found");
}

void GameServer::serveContent(const HttpRequest& req, HttpResponse& res) {
    const std::string relative = req.path.substr(kContentPrefix.size());
    // Taken before the file is looked up, so a request for a missing file also uses up one count.
    // Faults match the full path, including "/content/".
    const auto fault = faults_->take(req.path);
    res.headOnly = req.method == "HEAD";
    // False means res already holds the final outcome, so nothing may be written to it after this.
    if (fault && !applyLeadingFault(*fault, res)) return;

    if (relative == "info.dat") {
        // The override is sent without regard to a Range header; only real files get req.range
        // below.
        if (auto text = content_->infoOverride()) return setBody(res, *text, "application/json", fault);
    }
    auto file = content_->open(relative);
    if (!file) return res.setText(404, "not found");
    setFileBody(res, std::move(file), req.range, fault);
}

void GameServer::serveApi(const HttpRequest& req, HttpResponse& res) {
    const auto fault = faults_->take(req.path);
    // Returning here means the command never runs, unlike a fault that is applied to the finished
    // reply in setBody.
    if (fault && !applyLeadingFault(*fault, res)) return;
    std::string reply;
    try {
        reply = api_->handle(req.body);
    } catch (const std::exception&) {
        // Even an unexpected fault must not look like a 500, which the client retries 20 times.
        reply = envelope::encodeReply(failureJson("サーバーでエラーが発生しました。"));
    }
    setBody(res, std::move(reply), "text/plain; charset=us-ascii", fault);
}

void GameServer::serveSupport(const HttpRequest& req, HttpResponse& res) {
    const auto fault = faults_->take(req.path);
    if (fault && !applyLeadingFault(*fault, res)) return;
    try {
        SupportPage answer = supportPage(*store_, req.body);
        // Pages with another status go out as they are; only a 200 page is passed through the body
        // faults.
        if (answer.status != 200) return res.setText(answer.status, std::move(answer.html), "text/html; charset=utf-8");
        setBody(res, std::move(answer.html), "text/html; charset=utf-8", fault);
    } catch (const std::exception&) {
        res.setText(500, "サーバーでエラーが発生しました。");
    }
}

void GameServer::controlFault(const HttpRequest& req, HttpResponse& res) {
    const auto modeName = formField(req.body, "mode").value_or("");
    if (modeName == "off") {
        faults_->clear();
        return res.setText(200, "ok");
    }
    const auto mode = parseFaultMode(modeName);
    // formField also gives nothing for a malformed escape, so such a count falls back to 1 just
    // like a missing one.
    const std::string countText = formField(req.body, "count").value_or("1");
    const std::string hangText = formField(req.body, "ms").value_or(std::to_string(kDefaultHang.count()));
    long long count = 0;
    long long hangMs = 0;
    try {
        count = std::stoll(countText);
        hangMs = std::stoll(hangText);
    } catch (const std::exception&) {
        // Resetting count makes the check below refuse the request whichever number failed. With
        // count=5 and ms=abc, count is already 5 when the second stoll throws.
        count = 0;
    }
    if (!mode || count < 1 || hangMs < 0) {
        return res.setText(400, "want mode=500|500-late|404|hang|close|garbage|truncate|short|off, count>=1, optional path and ms");
    }
    // Oversized values need no check here, because add() clamps both count and wait.
    faults_->add(*mode, count, formField(req.body, "path").value_or(""), std::chrono::milliseconds(hangMs));
    res.setText(200, "ok");
}

void GameServer::controlInfo(const HttpRequest& req, HttpResponse& res) {
    // An empty body skips the JSON check and is handed on as it is.
    if (!req.body.empty()) {
        rapidjson::Document doc;
        doc.Parse(req.body.c_str(), req.body.size());
        if (doc.HasParseError() || !doc.IsObject()) return res.setText(400, "info.dat must be a JSON object");
    }
    content_->setInfoOverride(req.body);
    res.setText(200, "ok");
}

void GameServer::controlCanned(const HttpRequest& req, HttpResponse& res) {
    if (req.method == "DELETE") {
        canned_->clear();
        return res.setText(200, "ok");
    }
    // Reading the pending count uses nothing up, so a test can poll it.
    if (req.method == "GET" || req.method == "HEAD") return res.setText(200, "pending " + std::to_string(canned_->pending()));
    if (req.method != "POST") return res.setText(405, "want GET, POST or DELETE");
    std::string why;
    // On failure the parser's explanation in why becomes the 400 text.
    auto request = parseCannedRequest(req.body, why);
    if (!request) return res.setText(400, why);
    canned_->add(std::move(request->mode), std::move(request->payload), request->count);
    res.setText(200, "ok");
}

} // namespace server
