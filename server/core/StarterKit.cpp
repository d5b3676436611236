/*
 * Turns the starter kit's JSON file into a StarterKit, checking it on the way. The ids under
 * "avators" and "weapons" are looked up in the master files and expanded into complete records by
 * makeRecord; "equip" and "parties" are then translated from baseIds into positions in those two
 * record lists, so the lists must be built first and keep their order. Absent sections leave their
 * part of the kit empty or 0. Input that breaks a checked rule throws a ServerError, so the caller
 * never receives a half-filled kit.
 */
#include "server/core/StarterKit.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/LevelTable.h"
#include "server/core/ServerError.h"

namespace server {
namespace {

// makeRecord accepts only master entries of exactly these lengths. supportCharacter insists on the
// same two numbers when it reads stored records, so they must change together.
constexpr size_t kAvatorLength = 27;
constexpr size_t kWeaponLength = 23;

// Requires an object at the top, because callers go straight on to look up members. Parsing copies
// the strings into the document, so the file's text may be dropped on return.
rapidjson::Document readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ServerError("cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    const std::string data = text.str();
    doc.Parse(data.c_str(), data.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        throw ServerError(file.string() + " is not a JSON object");
    }
    return doc;
}

// An absent key counts as 0, while a present one must be right: 5 gives 5, but -1, 5.0 and "5"
// throw.
int64_t readInteger(const rapidjson::Value& object, const char* key, const std::filesystem::path& file) {
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return 0;
    if (!it->value.IsInt64() || it->value.GetInt64() < 0) {
        throw ServerError(file.string() + ": \"" + key + "\" must be a whole number of at least 0");
    }
    return it->value.GetInt64();
}

// Keeps the file's order and its duplicates. Position i here must stay position i of the JSON
// list, because readGrowth finds the same entry again by that index.
std::vector<int64_t> readIdList(const rapidjson::Value& object, const char* key, const std::filesystem::path& file) {
    std::vector<int64_t> ids;
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return ids;
    if (!it->value.IsArray()) throw ServerError(file.string() + ": \"" + key + "\" must be a list of ids");
    for (const auto& id : it->value.GetArray()) {
        // An entry is a baseId, or an object with "baseId" and the grown values of a record.
        const rapidjson::Value* base = id.IsObject() && id.HasMember("baseId") ? &id["baseId"] : &id;
        // An object without "baseId" also ends here: base then points at the object itself, which
        // is no integer.
        if (!base->IsInt64()) throw ServerError(file.string() + ": \"" + key + "\" must be a list of ids");
        ids.push_back(base->GetInt64());
    }
    return ids;
}

// The grown values a starter entry may give instead of a fresh record's: element → value.
std::vector<std::pair<size_t, int64_t>> readGrowth(const rapidjson::Value& object, const char* key, size_t index,
                                                   bool isWeapon, const std::filesystem::path& file) {
    // Expects that readIdList has already accepted this list, since the key and the index are used
    // below without a check.
    std::vector<std::pair<size_t, int64_t>> values;
    const auto& entry = object[key][static_cast<rapidjson::SizeType>(index)];
    if (!entry.IsObject()) return values;
    // Each name is paired with its position in the record. The two kinds differ in the last two:
    // maxLevel is element 16 of a weapon and 15 of an avator, awakeCount 22 and 26.
    const std::pair<const char*, size_t> fields[] = {{"exp", 2}, {"level", 3}, {"overLimit", 6},
                                                     {"maxLevel", isWeapon ? 16u : 15u}, {"awakeCount", isWeapon ? 22u : 26u}};
    for (const auto& [name, element] : fields) {
        // The presence test matters, because readInteger gives 0 for a missing key and that would
        // replace the fresh level 1. An entry {"baseId": 7, "level": 20} yields just the pair (3,
        // 20).
        if (entry.HasMember(name)) values.emplace_back(element, readInteger(entry, name, file));
    }
    return values;
}

// The master entry of `baseId`, copied and set to a fresh level-1 record.
StarterRecord makeRecord(const rapidjson::Document& master, int64_t baseId, size_t length, bool isWeapon,
                         const std::filesystem::path& masterFile,
                         const std::vector<std::pair<size_t, int64_t>>& growth = {}) {
    // Master files are objects keyed by the id written in decimal, so 1001 is found under "1001".
    const std::string key = std::to_string(baseId);
    const auto it = master.FindMember(key.c_str());
    if (it == master.MemberEnd() || !it->value.IsArray() || it->value.Size() != length) {
        throw ServerError(masterFile.string() + " has no " + std::to_string(length) + "-element entry \"" + key +
                          "\" that the starter kit names");
    }
    // A deep copy, so that the changes below do not reach the master, which further entries are
    // built from.
    rapidjson::Document record;
    record.CopyFrom(it->value, record.GetAllocator());
    // Reads a growth value from the master entry. The type is tested first because GetDouble() on
    // something else is an assertion failure in RapidJSON and not an exception.
    auto number = [&](size_t index) {
        if (!record[index].IsNumber()) {
            throw ServerError(masterFile.string() + ": entry \"" + key + "\" element " + std::to_string(index) +
                              " must be a number");
        }
        return record[index].GetDouble();
    };
    // There is no database id yet; supportCharacter writes the row's id here when it sends a
    // stored record.
    record[0].SetInt64(0);
    record[2].SetInt64(0); // exp
    record[3].SetInt64(1); // level
    record[isWeapon ? 22 : 26].SetInt64(0); // awakeCount
    record[6].SetInt64(0); // overLimit
    // Applied after the fresh values, so that it wins over them, and before level and overLimit
    // are read back, so that the stats below fit the grown level. With level 20 in the growth,
    // attack and hp are worked out for level 20.
    for (const auto& [element, value] : growth) record[static_cast<rapidjson::SizeType>(element)].SetInt64(value);
    const int level = static_cast<int>(record[3].GetInt64());
    const int overLimit = static_cast<int>(record[6].GetInt64());
    if (isWeapon) {
        // The pairs run crosswise: element 4 takes its growth from 11 and element 5 from 10.
        // Avators do the same with 13 and 12.
        record[4].SetInt64(statusAtLevel(number(11), level, overLimit)); // attack from attackGrowth
        record[5].SetInt64(statusAtLevel(number(10), level, overLimit)); // hp from hpGrowth
        // This element takes the id of the bearer, as supportCharacter fills it in; 0 stands for
        // none.
        record[17].SetInt64(0);
    } else {
        record[4].SetInt64(statusAtLevel(number(13), level, overLimit)); // baseAttack from attackGrowth
        record[5].SetInt64(statusAtLevel(number(12), level, overLimit)); // baseHp from hpGrowth
        // The weapon's place in an avator. It stays empty in the record, since supportCharacter
        // puts the current weapon there when it answers.
        record[22].SetArray();
        record[25].SetArray();
        // A missing or empty text gets a default, so element 23 is a non-empty string in each
        // avator record.
        if (!record[23].IsString() || record[23].GetStringLength() == 0) {
            record[23].SetString("normal");
        }
    }
    return StarterRecord{baseId, envelope::writeCompactJson(record)};
}

// Element 7 is read for avators and weapons alike, which makes the two comparable. The index is
// unchecked, so pass only records made by makeRecord; a value that is not a number counts as 0.
double rarityOf(const std::string& record) {
    rapidjson::Document doc;
    doc.Parse(record.c_str(), record.size());
    return doc[7].IsNumber() ? doc[7].GetDouble() : 0;
}

} // namespace

// "parties": up to three lists of up to four avator baseIds of the kit (0 = an empty slot), so a
// kit can hand out ready parties beside the main one.
static std::vector<std::vector<int64_t>> readParties(const rapidjson::Value& starter, const std::vector<StarterRecord>& avators,
                                                     const std::filesystem::path& file) {
    // Holds positions in `avators`, not ids, with -1 for an empty slot. For a kit with avators 101
    // and 102, the party [102, 0, 101] becomes [1, -1, 0].
    std::vector<std::vector<int64_t>> parties;
    const auto it = starter.FindMember("parties");
    if (it == starter.MemberEnd()) return parties;
    const std::string bad = file.string() + ": \"parties\" must be up to three lists of up to four starter avators";
    if (!it->value.IsArray() || it->value.Size() > 3) throw ServerError(bad);
    for (const auto& party : it->value.GetArray()) {
        if (!party.IsArray() || party.Size() > 4) throw ServerError(bad);
        std::vector<int64_t> slots;
        for (const auto& id : party.GetArray()) {
            if (!id.IsInt64()) throw ServerError(bad);
            int64_t index = -1;
            // Id 0 fails the loop condition at once, so index stays -1 for an empty slot. There is
            // no early exit: if the kit holds the same baseId twice, the later one is taken.
            for (size_t a = 0; a < avators.size() && id.GetInt64() != 0; ++a) {
                if (avators[a].baseId == id.GetInt64()) index = static_cast<int64_t>(a);
            }
            // Refuses an id the kit lacks and an avator placed twice in one party. Empty slots may
            // repeat, and since `slots` starts afresh for each party, one avator may stand in
            // several parties.
            if (id.GetInt64() != 0 && (index < 0 || std::count(slots.begin(), slots.end(), index) > 0)) throw ServerError(bad);
            slots.push_back(index);
        }
        parties.push_back(slots);
    }
    return parties;
}

StarterKit loadStarterKit(const std::filesystem::path& starterFile, const std::filesystem::path& masterDir) {
    const auto starter = readJsonFile(starterFile);
    StarterKit kit;
    kit.ring = readInteger(starter, "ring", starterFile);
    kit.ringRainbow = readInteger(starter, "ringRainbow", starterFile);
    kit.key = readInteger(starter, "key", starterFile);
    kit.point = readInteger(starter, "point", starterFile);

    const auto avatorIds = readIdList(starter, "avators", starterFile);
    const auto weaponIds = readIdList(starter, "weapons", starterFile);
    // The master file is opened only when the kit names avators, so a kit without them loads even
    // if that file is absent. The same goes for weapons below.
    if (!avatorIds.empty()) {
        const auto file = masterDir / "GDT_avator.json";
        const auto master = readJsonFile(file);
        for (size_t i = 0; i < avatorIds.size(); ++i)
            kit.avators.push_back(makeRecord(master, avatorIds[i], kAvatorLength, false, file,
                                             readGrowth(starter, "avators", i, false, starterFile)));
    }
    if (!weaponIds.empty()) {
        const auto file = masterDir / "GDT_weapon.json";
        const auto master = readJsonFile(file);
        for (size_t i = 0; i < weaponIds.size(); ++i)
            kit.weapons.push_back(makeRecord(master, weaponIds[i], kWeaponLength, true, file,
                                             readGrowth(starter, "weapons", i, true, starterFile)));
    }

    // Runs parallel to kit.avators: entry i is the position of that avator's weapon in
    // kit.weapons, or -1 for none.
    kit.equippedWeapon.assign(kit.avators.size(), -1);
    if (const auto equip = starter.FindMember("equip"); equip != starter.MemberEnd()) {
        if (!equip->value.IsObject()) throw ServerError(starterFile.string() + ": \"equip\" must map avator to weapon ids");
        // Marks weapons already handed out, so that one record is never given to two bearers.
        std::vector<bool> used(kit.weapons.size(), false);
        for (const auto& entry : equip->value.GetObject()) {
            const std::string avatorKey = entry.name.GetString();
            // JSON member names are strings, so the ids are compared as decimal text. Reaching
            // kit.avators.size() means no match.
            size_t avator = 0;
            while (avator < kit.avators.size() && std::to_string(kit.avators[avator].baseId) != avatorKey) ++avator;
            // Takes the first weapon with this baseId that is still free. With weapons [501, 501]
            // and two avators that both want 501, the first gets position 0 and the second
            // position 1; a third would be refused.
            size_t weapon = 0;
            while (entry.value.IsInt64() && weapon < kit.weapons.size() &&
                   (kit.weapons[weapon].baseId != entry.value.GetInt64() || used[weapon])) {
                ++weapon;
            }
            // The type is tested again because a value that is no integer ends the weapon search
            // at position 0, which would otherwise look like a match.
            if (avator == kit.avators.size() || !entry.value.IsInt64() || weapon == kit.weapons.size()) {
                throw ServerError(starterFile.string() + ": \"equip\" entry \"" + avatorKey +
                                  "\" must pair a starter avator with an unused starter weapon");
            }
            // The client refuses a weapon rarer than its bearer; a starter pairing must not break that.
            if (rarityOf(kit.weapons[weapon].record) > rarityOf(kit.avators[avator].record)) {
                throw ServerError(starterFile.string() + ": the weapon equipped on \"" + avatorKey + "\" is rarer than it");
            }
            used[weapon] = true;
            kit.equippedWeapon[avator] = static_cast<int64_t>(weapon);
        }
    }

    // Needs the finished avator list, as the ids are turned into positions in it.
    kit.parties = readParties(starter, kit.avators, starterFile);

    if (const auto presents = starter.FindMember("presents"); presents != starter.MemberEnd()) {
        if (!presents->value.IsArray()) throw ServerError(starterFile.string() + ": \"presents\" must be a list");
        for (const auto& p : presents->value.GetArray()) {
            // Only "kind" is required. A missing amount or itemId becomes 0, and a message that is
            // not a string is passed over without an error.
            if (!p.IsObject() || !p.HasMember("kind") || !p["kind"].IsString()) {
                throw ServerError(starterFile.string() + ": every present needs a \"kind\"");
            }
            StarterPresent present;
            present.kind = p["kind"].GetString();
            present.amount = readInteger(p, "amount", starterFile);
            present.itemId = readInteger(p, "itemId", starterFile);
            if (p.HasMember("message") && p["message"].IsString()) present.message = p["message"].GetString();
            kit.presents.push_back(std::move(present));
        }
    }
    if (const auto names = starter.FindMember("sampleFriends"); names != starter.MemberEnd()) {
        // The limit matches seedStarterSocial, which has one place for each of four sample players
        // and ignores further names.
        if (!names->value.IsArray() || names->value.Size() > 4) {
            throw ServerError(starterFile.string() + ": \"sampleFriends\" must be a list of at most four names");
        }
        for (const auto& name : names->value.GetArray()) {
            if (!name.IsString()) throw ServerError(starterFile.string() + ": \"sampleFriends\" must be a list of names");
            kit.sampleFriends.emplace_back(name.GetString());
        }
    }
    if (const auto threads = starter.FindMember("supportThreads"); threads != starter.MemberEnd()) {
        if (!threads->value.IsArray()) throw ServerError(starterFile.string() + ": \"supportThreads\" must be a list");
        for (const auto& t : threads->value.GetArray()) {
            if (!t.IsObject() || !t.HasMember("title") || !t["title"].IsString() || !t.HasMember("messages") ||
                !t["messages"].IsArray()) {
                throw ServerError(starterFile.string() + ": every support thread needs a \"title\" and \"messages\"");
            }
            StarterThread thread;
            thread.title = t["title"].GetString();
            // Only a literal true marks the thread unread; a missing value or another type, such
            // as 1, leaves it read.
            thread.unread = t.HasMember("unread") && t["unread"].IsBool() && t["unread"].GetBool();
            for (const auto& m : t["messages"].GetArray()) {
                // Entries that are not strings are skipped and do not throw, unlike the names and
                // keys in the neighbouring lists.
                if (m.IsString()) thread.messages.emplace_back(m.GetString());
            }
            kit.supportThreads.push_back(std::move(thread));
        }
    }
    if (const auto tutorials = starter.FindMember("tutorial"); tutorials != starter.MemberEnd()) {
        if (!tutorials->value.IsArray()) throw ServerError(starterFile.string() + ": \"tutorial\" must be a list of keys");
        for (const auto& t : tutorials->value.GetArray()) {
            if (!t.IsString()) throw ServerError(starterFile.string() + ": \"tutorial\" must be a list of keys");
            kit.tutorials.emplace_back(t.GetString());
        }
    }
    // Both lists share the checks for a list and a "name"; the branch at the end reads the fields
    // that differ.
    for (const char* key : {"skins", "accessories"}) {
        const auto list = starter.FindMember(key);
        if (list == starter.MemberEnd()) continue;
        if (!list->value.IsArray()) throw ServerError(starterFile.string() + ": \"" + key + "\" must be a list");
        const bool skins = std::string(key) == "skins";
        for (const auto& d : list->value.GetArray()) {
            // Fetches a required text and throws if it is missing or empty. The object test comes
            // first, because looking up a member of anything else is an assertion failure in
            // RapidJSON.
            auto text = [&](const char* field) {
                if (!d.IsObject() || !d.HasMember(field) || !d[field].IsString() || d[field].GetStringLength() == 0) {
                    throw ServerError(starterFile.string() + ": every entry of \"" + key + "\" needs \"" + field + "\"");
                }
                return std::string(d[field].GetString());
            };
            StarterDress dress;
            dress.name = text("name");
            if (skins) {
                // By now text("name") has shown that d is an object, which readInteger takes for
                // granted. A missing baseId is stored as 0.
                dress.baseId = readInteger(d, "baseId", starterFile);
                dress.skinName = text("skinName");
                kit.skins.push_back(std::move(dress));
            } else {
                dress.imageName = text("imageName");
                dress.group = text("group");
                kit.accessories.push_back(std::move(dress));
            }
        }
    }
    return kit;
}

rapidjson::Document readJsonObjectFile(const std::filesystem::path& file) { return readJsonFile(file); }

// Gives a fresh level-1 record: no growth is passed, so the values set by makeRecord stand. The
// length follows from the kind, so callers cannot mismatch the two.
StarterRecord makeMasterRecord(const rapidjson::Document& master, int64_t baseId, bool isWeapon,
                               const std::filesystem::path& masterFile) {
    return makeRecord(master, baseId, isWeapon ? kWeaponLength : kAvatorLength, isWeapon, masterFile);
}

} // namespace server
