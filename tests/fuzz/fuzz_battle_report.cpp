// Stage reports as a client may send them: the input's lines become the "clearData" and
// "analysisData" texts and the "missionFlg" member of a report for a freshly started battle, sent
// twice. The reply must be a well-formed object each time, and a report that was accepted must get
// the same answer again.
#include "net/envelope/Envelope.h"
#include "server/core/BattleCatalog.h"
#include "server/core/GameApi.h"
#include "server/core/GameContent.h"
#include "server/core/ServerSecret.h"
#include "server/core/StarterKit.h"
#include "server/core/Store.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Every id in the area's "normal", "hard" and "majority" lists has an entry under "questions", so
// a change to one list needs the matching entry. The areaId is the one the battleStart request
// below names.
const char* const kCatalog = R"({"questions": {
    "1": {"quizId": 1, "type": "normal"}, "2": {"quizId": 2, "type": "normal"}, "3": {"quizId": 3, "type": "normal"},
    "4": {"quizId": 4, "type": "normal"}, "5": {"quizId": 5, "type": "normal"},
    "101": {"quizId": 101, "type": "sort"}, "102": {"quizId": 102, "type": "sort"}, "103": {"quizId": 103, "type": "multi"},
    "104": {"quizId": 104, "type": "multi"}, "105": {"quizId": 105, "type": "sort"},
    "200": {"quizId": 200, "question": "?", "leftAnswer": "l", "rightAnswer": "r"}},
  "areas": [{"areaId": "F_0001", "map": "F", "missions": ["combo", "nodead"], "reward": {"ring": 10, "exp": 5},
    "battleDat": {"enemies": [[[9001, "e", 1, 10, 10, "en", 1, 1, "", [], "item", 2, 0, 3]]]},
    "normal": [1, 2, 3, 4, 5], "hard": [101, 102, 103, 104, 105], "majority": [200]}]})";

// Stored as the record of the one avator that the Server constructor inserts.
const char* const kLeader = R"([0, 1, 0, 1, 13, 36, 0, 3, "sd_f", "f", "", 1, 120, 45, "", 40, "attack", 5, 150, 1, -1, [], [], "normal", "", [], 0])";

// Every reply passes through here: one that doesn't parse, isn't an object or lacks a boolean
// "success" aborts the run. A refusal with "success" false is still well-formed, so callers test
// that value themselves.
rapidjson::Document parse(const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("success") || !doc["success"].IsBool()) std::abort();
    return doc;
}

// The game server without a network: replies come straight from handleJson. The api is declared
// after the store, secret, starter and content it is built from, so it is destroyed before them.
struct Server {
    std::unique_ptr<server::Store> store = server::openStore("", fuzz::scratchDir());
    server::ServerSecret secret = server::ServerSecret::loadOrCreate(fuzz::scratchDir() + "secret.key");
    server::StarterKit starter;
    server::GameContent content;
    std::unique_ptr<server::GameApi> api;
    std::string userId;

    // The order matters: the tables must exist before the login, and the login must create the
    // account before the queries can look up its id.
    Server()
    {
        store->migrate();
        content.battles = server::BattleCatalog::load(fuzz::writeScratch("battles.json", kCatalog), fuzz::scratchDir());
        api = std::make_unique<server::GameApi>(*store, secret, starter, content);
        userId = parse(api->handleJson(R"({"mode": "login", "userId": ""})"))["userId"].GetString();
        store->transact(server::Access::Write, [&](server::Session& db) {
            const int64_t account = db.query("SELECT id FROM accounts WHERE user_id = $1", {userId})[0].integer(0);
            const int64_t avator = db.query("INSERT INTO avators (account_id, base_id, record) VALUES ($1, 1, $2) RETURNING id",
                                            {account, kLeader})[0].integer(0);
            // Party 0, slot 0 is the place to fill because battleStart asks for partyIdx 0.
            db.run("UPDATE party_slots SET avator_id = $1 WHERE account_id = $2 AND party = 0 AND slot = 0", {avator, account});
        });
    }
};

// Cuts the first line off the front of rest and returns it without its newline. From "1\nabc" it
// returns "1" and leaves "abc"; the next call returns "abc" and leaves nothing, and further calls
// return empty strings, so short inputs need no special case.
std::string line(std::string_view& rest)
{
    const size_t end = rest.find('\n');
    std::string out(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One server lasts for the whole process, so accounts and battles stay in its store from input
    // to input. Starting a battle each time gives the report its own battleId.
    static Server server;
    auto started = parse(server.api->handleJson(R"({"mode": "battleStart", "userId": ")" + server.userId +
                                                R"(", "areaId": "F_0001", "partyIdx": 0, "extraMember": 0})"));
    // The input has not been used yet, so a refusal here comes from the setup or from what earlier
    // inputs left behind.
    if (!started["success"].GetBool()) std::abort();

    std::string_view rest = fuzz::text(data, size);
    rapidjson::Document report(rapidjson::kObjectType);
    auto& a = report.GetAllocator();
    // Declarators are evaluated from left to right, so this order is the input format: status,
    // clearData, analysisData, then all that remains, further newlines included, as the mission
    // flags.
    const std::string status = line(rest), clearData = line(rest), analysis = line(rest), missions(rest);
    report.AddMember("mode", "stageEnd", a);
    report.AddMember("userId", rapidjson::Value(server.userId.c_str(), a), a);
    // AddMember moves the value out of started, whose allocator still owns any text in it, so
    // started must outlive report.
    report.AddMember("battleId", started["battleId"], a);
    report.AddMember("status", status == "1" ? 1 : 9, a);
    // The explicit length keeps zero bytes inside the text.
    report.AddMember("clearData", rapidjson::Value(clearData.c_str(), static_cast<rapidjson::SizeType>(clearData.size()), a), a);
    report.AddMember("analysisData", rapidjson::Value(analysis.c_str(), static_cast<rapidjson::SizeType>(analysis.size()), a), a);
    rapidjson::Document flags;
    flags.Parse(missions.c_str(), missions.size());
    // Flags may be JSON of any type; text that doesn't parse leaves the member out, which tests a
    // report without it.
    if (!flags.HasParseError()) report.AddMember("missionFlg", rapidjson::Value(flags, a), a);
    const std::string json = envelope::writeCompactJson(report);

    auto first = parse(server.api->handleJson(json));
    auto again = parse(server.api->handleJson(json));
    // If the first report is refused, the second need only be well-formed. If accepted, "message"
    // must match as text, while "resultRing" need only be present in both or absent from both.
    if (first["success"].GetBool()) {
        if (!again["success"].GetBool() || !first["message"].IsArray() || !first["questComplete"].IsArray()) std::abort();
        if (envelope::writeCompactJson(first["message"]) != envelope::writeCompactJson(again["message"])) std::abort();
        if (first.HasMember("resultRing") != again.HasMember("resultRing")) std::abort();
    }
    return 0;
}
