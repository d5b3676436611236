/*
 * Loads the quest map files of a folder into one table of areas keyed by areaId. load walks the
 * folder, parses each matching file as JSON and builds a QuestArea from each usable member, with
 * readCondition handling the lock entries. Missing or wrongly typed text and numbers become empty
 * strings and 0, and a folder that cannot be opened gives an empty table.
 */
#include "server/core/QuestMaps.h"

#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

namespace server {
namespace {

constexpr uintmax_t kMaxMapBytes = 8u << 20;

std::string textOf(const rapidjson::Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

int64_t numberOf(const rapidjson::Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsInt64() ? it->value.GetInt64() : 0;
}

UnlockCondition readCondition(const rapidjson::Value& entry) {
    UnlockCondition condition;
    if (!entry.IsObject()) return condition; // no type: never met
    condition.type = textOf(entry, "type");
    condition.eventId = textOf(entry, "eventId");
    // The last key present in this order wins: level 5 with point 9 gives 9. A present key with a
    // non-integer value sets 0.
    for (const char* key : {"ringCount", "level", "overlimit", "awake", "point"})
        if (entry.HasMember(key)) condition.amount = numberOf(entry, key);
    if (auto it = entry.FindMember("target"); it != entry.MemberEnd() && it->value.IsArray())
        for (const auto& t : it->value.GetArray())
            if (t.IsInt64()) condition.targets.push_back(t.GetInt64());
    return condition;
}

} // namespace

QuestMaps QuestMaps::load(const std::filesystem::path& setDir) {
    QuestMaps maps;
    std::error_code error;
    std::filesystem::directory_iterator it(setDir, error), end;
    // The error_code form of increment ends the walk on a failure and keeps the areas read so far.
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The prefix takes 6 characters and the suffix 4, so a longer name leaves at least one for
        // the map: story_a1.dat gives "a1".
        if (name.size() <= 10 || name.rfind("story_", 0) != 0 || name.substr(name.size() - 4) != ".dat") continue;
        if (!it->is_regular_file() || it->file_size() > kMaxMapBytes) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        rapidjson::Document doc;
        doc.Parse(bytes.str().c_str());
        if (doc.HasParseError() || !doc.IsObject()) continue;
        const std::string map = name.substr(6, name.size() - 10);
        for (const auto& member : doc.GetObject()) {
            if (!member.value.IsObject() || std::string(member.name.GetString()) == "eventData") continue;
            QuestArea area;
            area.areaId = textOf(member.value, "areaId");
            if (area.areaId.empty()) continue;
            area.map = map;
            area.message = textOf(member.value, "message");
            if (auto p = member.value.FindMember("previousAreaId"); p != member.value.MemberEnd() && p->value.IsArray())
                for (const auto& previous : p->value.GetArray())
                    if (previous.IsString()) area.previous.emplace_back(previous.GetString());
            // The key alone sets hasLock, so an empty or malformed lock still differs from no lock
            // at all.
            if (auto lock = member.value.FindMember("lock"); lock != member.value.MemberEnd()) {
                area.hasLock = true;
                if (lock->value.IsArray())
                    for (const auto& entry : lock->value.GetArray()) area.lock.push_back(readCondition(entry));
            }
            if (auto battle = member.value.FindMember("battle"); battle != member.value.MemberEnd())
                area.battle = battle->value.IsTrue();
            // emplace keeps the first area read under an areaId; later duplicates, from this file
            // or another, are dropped.
            maps.areas_.emplace(area.areaId, std::move(area));
        }
    }
    return maps;
}

// The pointer leads into this object's own map and must not outlive it; an unknown areaId gives
// null.
const QuestArea* QuestMaps::area(const std::string& areaId) const {
    auto it = areas_.find(areaId);
    return it == areas_.end() ? nullptr : &it->second;
}

} // namespace server
