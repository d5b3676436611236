/*
 * Reads the event data file into an EventCatalog and checks it on the way, so that its users get
 * plain structs and no JSON. load parses the whole document, then wraps its objects in Fields,
 * whose typed getters supply defaults for absent members and throw ServerError for wrong types;
 * readRewards, readQuests and readPerEvent build the nested parts through it. The first bad entry
 * ends the load, and no partial catalog comes out. Fields holds references, so the document has to
 * outlive it.
 */
#include "server/core/EventCatalog.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "server/core/BattleCatalog.h"
#include "server/core/ServerError.h"
#include "server/core/StarterKit.h"

namespace server {
namespace {

using Value = rapidjson::Value;

// Reads members of one object of the file; a wrong type names the file and the member.
struct Fields {
    const Value& object;
    const std::filesystem::path& file;

    [[noreturn]] void fail(const char* key, const char* want) const {
        throw ServerError(file.string() + ": \"" + key + "\" must be " + want);
    }
    // An absent member gives nullptr, but one written as null is returned and then fails the type
    // check of the getter.
    const Value* member(const char* key) const {
        if (!object.IsObject()) throw ServerError(file.string() + ": an entry must be an object");
        const auto it = object.FindMember(key);
        return it == object.MemberEnd() ? nullptr : &it->value;
    }
    std::string text(const char* key, bool required = false) const {
        const Value* v = member(key);
        if (!v && !required) return {};
        if (!v || !v->IsString()) fail(key, "text");
        return v->GetString();
    }
    // The fallback covers only absence. A value written as 5.0 is a double to rapidjson and is
    // refused.
    int64_t number(const char* key, int64_t fallback) const {
        const Value* v = member(key);
        if (!v) return fallback;
        if (!v->IsInt64()) fail(key, "a whole number");
        return v->GetInt64();
    }
    bool flag(const char* key) const {
        const Value* v = member(key);
        if (!v) return false;
        if (!v->IsBool()) fail(key, "true or false");
        return v->GetBool();
    }
    // The shared empty array lets callers loop over an absent list; it is static because a
    // reference to it is returned.
    const Value& list(const char* key) const {
        static const Value empty(rapidjson::kArrayType);
        const Value* v = member(key);
        if (!v) return empty;
        if (!v->IsArray()) fail(key, "a list");
        return *v;
    }
};

// The client turns the identifier into file names, so it is one plain segment.
bool isPlainId(const std::string& id) {
    // Barring a leading dot rules out "." and "..", and a slash fails the character test:
    // "raid_01.a" passes, "a/b" does not.
    return !id.empty() && id.size() <= 64 && id.front() != '.' &&
           std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.';
           });
}

std::vector<EventReward> readRewards(const Value& list, const std::filesystem::path& file) {
    std::vector<EventReward> rewards;
    for (const auto& r : list.GetArray()) {
        const Fields f{r, file};
        rewards.push_back({f.number("threshold", 0), f.text("description", true), f.text("kind", true),
                           f.number("amount", 0), f.number("itemId", 0)});
    }
    return rewards;
}

std::vector<QuestInfo> readQuests(const Value& list, const std::filesystem::path& file) {
    std::vector<QuestInfo> quests;
    for (const auto& q : list.GetArray()) {
        const Fields f{q, file};
        QuestInfo quest{f.text("key", true), f.text("description", true), f.text("reward", true),
                        f.number("amount", 0), f.number("goal", 1), f.text("counter", true)};
        // An absent goal has already become 1, so this meets only a written 0 or negative number,
        // which would break a division by the goal.
        if (quest.goal < 1) throw ServerError(file.string() + ": quest \"" + quest.key + "\" needs a goal of at least 1");
        quests.push_back(std::move(quest));
    }
    return quests;
}

std::map<std::string, int64_t> readPerEvent(const Fields& f, const char* key) {
    std::map<std::string, int64_t> values;
    const Value* v = f.member(key);
    if (!v) return values;
    if (!v->IsObject()) f.fail(key, "an object of event id → number");
    for (const auto& m : v->GetObject()) {
        if (!m.value.IsInt64()) f.fail(key, "an object of event id → number");
        // The ids are not checked against the events, so a ranker may name one the file does not
        // list; of a repeated name the last number stays.
        values[m.name.GetString()] = m.value.GetInt64();
    }
    return values;
}

} // namespace

EventCatalog EventCatalog::load(const std::filesystem::path& file) {
    EventCatalog catalog;
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return catalog;
    const rapidjson::Document doc = readJsonObjectFile(file);
    const Fields top{doc, file};
    for (const auto& e : top.list("events").GetArray()) {
        const Fields f{e, file};
        EventInfo event;
        event.id = f.text("id", true);
        if (!isPlainId(event.id)) throw ServerError(file.string() + ": event id \"" + event.id + "\" is not a plain name");
        event.name = f.text("name");
        event.type = f.text("type", true);
        if (event.type != "raid" && event.type != "ranking") throw ServerError(file.string() + ": event type is raid or ranking");
        event.number = f.number("number", 0);
        event.bossNumber = f.number("bossNumber", 0);
        event.specialPoint = f.text("specialPoint");
        event.closed = f.flag("closed");
        event.coinItem = f.number("coinItem", -1);
        event.form = static_cast<int>(f.number("form", 14));
        // An absent form means 14. Other values are refused because eventArray knows two layouts:
        // it stops early for 8 and would write anything else as 14.
        if (event.form != 8 && event.form != 14) throw ServerError(file.string() + ": \"form\" is 8 or 14");
        event.pointRewards = readRewards(f.list("pointRewards"), file);
        event.rankingRewards = readRewards(f.list("rankingRewards"), file);
        // find sees the events stored so far, so this has to come before push_back, or each event
        // would match itself.
        if (catalog.find(event.id)) throw ServerError(file.string() + ": event \"" + event.id + "\" listed twice");
        catalog.events_.push_back(std::move(event));
    }
    // The talk entries go into a vector of pairs, not a map, which keeps the file's order; a
    // repeated key gives two entries.
    if (const Value* talk = top.member("talk")) {
        if (!talk->IsObject()) top.fail("talk", "an object of key → picture files");
        for (const auto& m : talk->GetObject()) {
            std::vector<std::string> pictures;
            if (!m.value.IsArray()) top.fail("talk", "an object of key → picture files");
            for (const auto& p : m.value.GetArray()) {
                if (!p.IsString()) top.fail("talk", "an object of key → picture files");
                pictures.emplace_back(p.GetString());
            }
            catalog.talk_.emplace_back(m.name.GetString(), std::move(pictures));
        }
    }
    if (const Value* quests = top.member("quests")) {
        // The type of "quests" needs no check here: the first list call throws when it is not an
        // object.
        const Fields q{*quests, file};
        catalog.normal_ = readQuests(q.list("normal"), file);
        // The member is spelled "dairy" in the file. It is optional, so another spelling would
        // load as an empty daily list without an error.
        catalog.daily_ = readQuests(q.list("dairy"), file);
    }
    for (const auto& r : top.list("rankers").GetArray()) {
        const Fields f{r, file};
        catalog.rankers_.push_back({f.text("name", true), readPerEvent(f, "points"), readPerEvent(f, "scores")});
    }
    return catalog;
}

const EventInfo* EventCatalog::find(const std::string& id) const {
    for (const auto& event : events_) {
        // The pointer leads into events_, so it is usable only while the catalog lives.
        if (event.id == id) return &event;
    }
    return nullptr;
}

std::filesystem::path defaultEventCatalog(const std::filesystem::path& contentDir) {
    return defaultBattleCatalog(contentDir).parent_path() / "events.json";
}

} // namespace server
