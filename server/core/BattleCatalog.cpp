/*
 * Turns the battle catalog's JSON text into lookup tables of questions, areas and sample members,
 * and stops at the first rejected entry with a ServerError that says where it lies. Loading reads
 * the questions first, because the areas' question keys are checked against them, then the areas,
 * and last the members, whose support characters are built from two master files. Drops are the
 * exception to the strictness: an unusable enemy is passed over. Afterwards the lookups only read,
 * and hand out pointers into the catalog's own maps.
 */
#include "server/core/BattleCatalog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/LevelTable.h"
#include "server/core/ServerError.h"
#include "server/core/Store.h"

namespace server {
namespace {

// Reads the file whole before parsing. The parse copies the strings into the document, so the
// result outlives the local text buffer. A root other than an object is refused here because
// callers go straight to FindMember, which needs an object.
rapidjson::Document readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ServerError("cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    rapidjson::Document doc;
    doc.Parse(data.c_str(), data.size());
    if (doc.HasParseError() || !doc.IsObject()) throw ServerError(file.string() + " is not a JSON object");
    return doc;
}

// Typed access to one entry's members, with the file and the entry's place put into every failure
// message. Two policies apply: member and text insist that the key is there, while integer, texts
// and integers accept its absence but still refuse a wrong type.
class Reader {
public:
    Reader(const std::filesystem::path& file, std::string where) : file_(file), where_(std::move(where)) {}

    // Never returns, so the checks in this file can go on to use a value right after the failing
    // branch without an else.
    [[noreturn]] void fail(const std::string& what) const {
        throw ServerError(file_.string() + ": " + where_ + ": " + what);
    }
    const rapidjson::Value& member(const rapidjson::Value& object, const char* key) const {
        const auto it = object.FindMember(key);
        if (it == object.MemberEnd()) fail(std::string("no \"") + key + "\"");
        return it->value;
    }
    std::string text(const rapidjson::Value& object, const char* key) const {
        const auto& v = member(object, key);
        if (!v.IsString()) fail(std::string("\"") + key + "\" must be a text");
        return std::string(v.GetString(), v.GetStringLength());
    }
    // The fallback covers only a missing key. A value that is there but not a 64-bit integer, such
    // as 1.5 or "3", fails instead of quietly becoming the fallback.
    int64_t integer(const rapidjson::Value& object, const char* key, int64_t fallback) const {
        const auto it = object.FindMember(key);
        if (it == object.MemberEnd()) return fallback;
        if (!it->value.IsInt64()) fail(std::string("\"") + key + "\" must be a whole number");
        return it->value.GetInt64();
    }
    std::vector<std::string> texts(const rapidjson::Value& object, const char* key) const {
        std::vector<std::string> out;
        const auto it = object.FindMember(key);
        if (it == object.MemberEnd()) return out;
        if (!it->value.IsArray()) fail(std::string("\"") + key + "\" must be a list");
        for (const auto& v : it->value.GetArray()) {
            if (!v.IsString()) fail(std::string("\"") + key + "\" must list texts");
            out.emplace_back(v.GetString(), v.GetStringLength());
        }
        return out;
    }
    std::vector<int64_t> integers(const rapidjson::Value& object, const char* key) const {
        std::vector<int64_t> out;
        const auto it = object.FindMember(key);
        if (it == object.MemberEnd()) return out;
        if (!it->value.IsArray()) fail(std::string("\"") + key + "\" must be a list");
        for (const auto& v : it->value.GetArray()) {
            if (!v.IsInt64()) fail(std::string("\"") + key + "\" must list whole numbers");
            out.push_back(v.GetInt64());
        }
        return out;
    }

private:
    // A reference, not a copy: the path must outlive the reader. In load it is the caller's path,
    // which lasts for the whole call.
    const std::filesystem::path& file_;
    std::string where_;
};

// The drops an enemy array promises; broken test arrays simply promise nothing.
void collectDrops(const rapidjson::Value& battleDat, std::vector<BattleDrop>& drops) {
    // The array is read as waves, each a list of enemies, each enemy itself an array with the drop
    // kind at index 10, the amount at 11 and, for items, the item id at 13.
    const auto waves = battleDat.FindMember("enemies");
    if (waves == battleDat.MemberEnd() || !waves->value.IsArray()) return;
    for (const auto& wave : waves->value.GetArray()) {
        if (!wave.IsArray()) continue;
        for (const auto& enemy : wave.GetArray()) {
            // The size test comes first because indexing past the end of a rapidjson array is not
            // allowed; 12 elements make index 11 the last one readable here.
            if (!enemy.IsArray() || enemy.Size() < 12 || !enemy[10].IsString() || !enemy[11].IsNumber()) continue;
            const std::string kind = enemy[10].GetString();
            const double amount = enemy[11].GetDouble();
            // Written as !(amount > 0) so that a NaN is dropped along with zero and negative
            // amounts.
            if ((kind != "ring" && kind != "key" && kind != "item") || !(amount > 0)) continue;
            // The cap is applied while the amount is still a double, since converting one too
            // large for int64_t is undefined. An amount of 1e300 becomes 1000000000, and 2.9 is
            // cut to 2.
            BattleDrop drop{kind, static_cast<int64_t>(std::min(amount, 1e9)), 0};
            if (kind == "item") {
                // An item needs a positive id, so 14 elements are required for this kind only;
                // without one the whole drop is skipped rather than recorded with id 0.
                if (enemy.Size() < 14 || !enemy[13].IsInt64() || enemy[13].GetInt64() <= 0) continue;
                drop.itemId = enemy[13].GetInt64();
            }
            drops.push_back(drop);
        }
    }
}

// Master records are keyed by the id in decimal text, so id 12 looks up "12". The exact length
// check is what lets callers use fixed indexes without further tests; a record of another length
// gets the same message as a missing one.
const rapidjson::Value& masterEntry(const rapidjson::Document& master, int64_t baseId, size_t length, const Reader& r) {
    const std::string key = std::to_string(baseId);
    const auto it = master.FindMember(key.c_str());
    if (it == master.MemberEnd() || !it->value.IsArray() || it->value.Size() != length) {
        r.fail("no master entry " + key);
    }
    return it->value;
}

// Does not check the index itself: the record must come from masterEntry, or be a copy of such a
// record, with the index below the length asked for there.
double numberAt(const rapidjson::Value& record, size_t index, const Reader& r) {
    if (!record[index].IsNumber()) r.fail("master element " + std::to_string(index) + " must be a number");
    return record[index].GetDouble();
}

// A support character at `level`, with status values by the level table and its weapon held.
std::string supportCharacter(const rapidjson::Document& avators, const rapidjson::Document& weapons, int64_t baseId,
                             int64_t level, int64_t weaponId, int64_t id, const Reader& r) {
    rapidjson::Document record;
    // A deep copy, because the master document is shared by all members and the lines below
    // overwrite elements in place.
    record.CopyFrom(masterEntry(avators, baseId, 27, r), record.GetAllocator());
    auto& allocator = record.GetAllocator();
    // Levels outside 1 to 60 are pulled to the nearest end: 0 becomes 1 and 75 becomes 60. The
    // weapon takes the same clamped level.
    const int lv = static_cast<int>(std::clamp<int64_t>(level, 1, 60));
    record[0].SetInt64(id);
    record[2].SetInt64(0);
    record[3].SetInt64(lv);
    // Elements 4 and 5 are computed from 13 and 12, in that crossed order; the weapon below does
    // the same with 11 and 10.
    record[4].SetInt64(statusAtLevel(numberAt(record, 13, r), lv, 0));
    record[5].SetInt64(statusAtLevel(numberAt(record, 12, r), lv, 0));
    record[6].SetInt64(0);
    if (!record[23].IsString() || record[23].GetStringLength() == 0) record[23].SetString("normal");
    record[25].SetArray();
    record[26].SetInt64(0);
    if (weaponId > 0) {
        rapidjson::Value weapon;
        // Copied with the record's allocator, since the weapon is moved into the record and its
        // memory must live as long as the record does.
        weapon.CopyFrom(masterEntry(weapons, weaponId, 23, r), allocator);
        // The weapon's id is derived from the character's and element 17 points back to it:
        // character 7 holds weapon 71, whose element 17 is 7.
        weapon[0].SetInt64(id * 10 + 1);
        weapon[3].SetInt64(lv);
        weapon[4].SetInt64(statusAtLevel(numberAt(weapon, 11, r), lv, 0));
        weapon[5].SetInt64(statusAtLevel(numberAt(weapon, 10, r), lv, 0));
        weapon[17].SetInt64(id);
        record[22] = weapon;
    } else {
        // No weapon is an empty array, so the record keeps its 27 elements either way.
        record[22].SetArray();
    }
    return envelope::writeCompactJson(record);
}

} // namespace

std::filesystem::path defaultBattleCatalog(const std::filesystem::path& contentDir) {
    // Made absolute first so that a relative folder such as "." still has a parent to step up to.
    // Both "/x/serve" and "/x/serve/" lead to "/x/server/battles.json".
    auto dir = std::filesystem::absolute(contentDir).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path(); // "serve/" ends in an empty name
    return dir.parent_path() / "server" / "battles.json";
}

BattleCatalog BattleCatalog::load(const std::filesystem::path& file, const std::filesystem::path& masterDir) {
    BattleCatalog catalog;
    const auto doc = readJson(file);

    const Reader top(file, "catalog");
    const auto& questions = top.member(doc, "questions");
    if (!questions.IsObject()) top.fail("\"questions\" must be an object");
    for (const auto& q : questions.GetObject()) {
        const std::string key(q.name.GetString(), q.name.GetStringLength());
        const Reader r(file, "question " + key);
        int64_t number = 0;
        // The parser's own error knows nothing of the file, so it is replaced by one that names
        // the question.
        try {
            number = parseInteger(key);
        } catch (const ServerError&) {
            r.fail("the key must be a number");
        }
        if (!q.value.IsObject()) r.fail("must be an object");
        CatalogQuestion question{envelope::writeCompactJson(q.value), std::nullopt};
        // A missing quizId, or one that is not an integer, is no failure here: the question is
        // kept with an empty number.
        if (const auto id = q.value.FindMember("quizId"); id != q.value.MemberEnd() && id->value.IsInt64()) {
            question.quizId = id->value.GetInt64();
        }
        // When two keys come to the same number, the first question stays.
        catalog.questions_.emplace(number, std::move(question));
    }

    const auto& areas = top.member(doc, "areas");
    if (!areas.IsArray()) top.fail("\"areas\" must be a list");
    for (const auto& a : areas.GetArray()) {
        if (!a.IsObject()) top.fail("every area must be an object");
        BattleArea area;
        // Read through the catalog's reader because the area's own reader needs this id for its
        // messages.
        area.areaId = top.text(a, "areaId");
        const Reader r(file, "area " + area.areaId);
        area.map = r.text(a, "map");
        area.previous = r.texts(a, "previous");
        area.missions = r.texts(a, "missions");
        // Only a literal true sets the flag; 1 or "true" leaves it false without a failure. The
        // next flag works alike.
        if (const auto it = a.FindMember("locked"); it != a.MemberEnd()) area.locked = it->value.IsTrue();
        if (const auto it = a.FindMember("hostile"); it != a.MemberEnd()) area.hostile = it->value.IsTrue();
        const auto& battleDat = r.member(a, "battleDat");
        if (!battleDat.IsObject()) r.fail("\"battleDat\" must be an object");
        area.battleDat = envelope::writeCompactJson(battleDat);
        collectDrops(battleDat, area.drops);
        area.normal = r.integers(a, "normal");
        area.hard = r.integers(a, "hard");
        area.majority = r.integers(a, "majority");
        // Checked for every key now, so that looking up a key taken from an area's lists cannot
        // come back null later.
        for (const auto* list : {&area.normal, &area.hard, &area.majority}) {
            for (const int64_t key : *list) {
                if (!catalog.questions_.count(key)) r.fail("names question " + std::to_string(key) + ", which is not there");
            }
        }
        // The client asks again whenever it holds fewer than five; a shorter list could never satisfy it.
        if (area.normal.size() < 5 || area.hard.size() < 5 || area.majority.empty()) {
            r.fail("needs at least five normal and five hard questions and one majority question");
        }
        // The reward is optional, and so are both its parts: {"ring": 50} gives 50 rings and no
        // experience.
        if (const auto it = a.FindMember("reward"); it != a.MemberEnd()) {
            if (!it->value.IsObject()) r.fail("\"reward\" must be an object");
            area.rewardRing = r.integer(it->value, "ring", 0);
            area.rewardExp = r.integer(it->value, "exp", 0);
            if (area.rewardRing < 0 || area.rewardExp < 0) r.fail("rewards cannot be negative");
        }
        // The key is copied out before the area is moved into the map. The reader holds its own
        // text, so the message for a duplicate still names the area.
        const std::string id = area.areaId;
        if (!catalog.areas_.emplace(id, std::move(area)).second) r.fail("is listed twice");
    }

    // The master files are opened only when the catalog lists members; without that list they need
    // not exist.
    if (const auto members = doc.FindMember("members"); members != doc.MemberEnd()) {
        if (!members->value.IsArray()) top.fail("\"members\" must be a list");
        const auto avators = readJson(masterDir / "GDT_avator.json");
        const auto weapons = readJson(masterDir / "GDT_weapon.json");
        for (const auto& m : members->value.GetArray()) {
            if (!m.IsObject()) top.fail("every member must be an object");
            SampleMember member;
            // A missing id reads as 0 so that the reader can be named at once; the check for
            // positive ids below then refuses it.
            member.memberId = top.integer(m, "memberId", 0);
            const Reader r(file, "member " + std::to_string(member.memberId));
            member.name = r.text(m, "name");
            member.secondsSinceLogin = r.integer(m, "lastLogin", 0);
            member.organization = static_cast<double>(r.integer(m, "organization", 0));
            member.avatorId = r.integer(m, "avatorId", 0);
            if (member.memberId <= 0 || member.avatorId <= 0) r.fail("needs a positive memberId and avatorId");
            // Here "avator" picks the master record and avatorId becomes the built character's own
            // id. A missing level means 1 and a missing weapon means none.
            member.avatorJson = supportCharacter(avators, weapons, r.integer(m, "avator", 0), r.integer(m, "level", 1),
                                                 r.integer(m, "weapon", 0), member.avatorId, r);
            catalog.members_.push_back(std::move(member));
        }
    }
    return catalog;
}

// Null for an unknown id. The pointer leads into the map, so it is good only while the catalog
// lives.
const BattleArea* BattleCatalog::area(const std::string& areaId) const {
    const auto it = areas_.find(areaId);
    return it == areas_.end() ? nullptr : &it->second;
}

const CatalogQuestion* BattleCatalog::question(int64_t key) const {
    const auto it = questions_.find(key);
    return it == questions_.end() ? nullptr : &it->second;
}

} // namespace server
