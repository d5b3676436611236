/*
 * Builds the battle catalogue, one JSON text, from question files, battle files, the maps and the
 * enemy and weapon tables. The questions and the maps' battle areas are read first, because each
 * battle file is checked against both while its area is put together. Regular, test and boss files
 * take the same path, but test files are excused from many checks so that they can hold unusual
 * data. The numbers of the questions in use are gathered on the way, so the questions are written
 * after the last area. A broken rule throws ContentError, and then no catalogue is returned.
 */
#include "content/core/BattleSet.h"

#include "content/core/ContentError.h"
#include "content/core/Generator.h"
#include "content/core/SafeName.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

namespace content {

namespace {

namespace fs = std::filesystem;
using Allocator = rapidjson::Document::AllocatorType;

// A question's genre must equal one of these exactly, byte for byte; check() rejects others as
// having no card picture.
const char* const kGenres[] = {"ラキド", "アニメ・漫画", "エンタメ", "ゲーム", "文系", "雑学", "理系"};
// Keys of questions written inline in test areas, far above the real question numbers.
constexpr int kInlineQuestionBase = 990000;
// Binds regular and boss battles only; battleDat lets test areas go past it.
constexpr int kMaxEnemiesPerWave = 5;

// The text must hold exactly one JSON value: an empty text, or anything but white space after the
// value, is an error too. The place given by the caller opens the message.
rapidjson::Document parse(const std::string& text, const std::string& where)
{
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError())
        throw ContentError(where + ": not valid JSON");
    return doc;
}

// A missing directory gives an empty list, so a source without test or boss battles still builds.
// Subdirectories are not entered, which keeps battles/test and battles/boss out of the list for
// battles. Sorting is needed because directory order is unspecified and would otherwise decide the
// order of the catalogue.
std::vector<fs::path> filesIn(const fs::path& dir, const std::string& extension)
{
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == extension)
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// What a quest map says about one battle area. addArea copies it into the catalogue, so a battle
// file need not repeat it.
struct MapArea {
    std::string map;
    std::vector<std::string> previous;
    bool locked = false;
    std::vector<std::string> missions;
};

std::map<std::string, MapArea> battleAreasOfMaps(const BattleSetInputs& inputs)
{
    std::map<std::string, MapArea> areas;
    for (const auto& [file, text] : inputs.maps) {
        // Drops the last four characters and then everything through the first underscore:
        // "story_forest.dat" becomes "forest", and "story_a_b.dat" becomes "a_b".
        std::string map = file.substr(0, file.size() - 4); // story_X.dat
        map = map.substr(map.find('_') + 1);
        rapidjson::Document doc = parse(text, file);
        for (auto& m : doc.GetObject()) {
            if (!m.value.IsObject() || !m.value.HasMember("battle") || !m.value["battle"].IsTrue())
                continue;
            // The mere presence of "lock" locks the area, whatever its value.
            MapArea area{map, {}, m.value.HasMember("lock"), {}};
            if (m.value.HasMember("previousAreaId") && m.value["previousAreaId"].IsArray())
                for (auto& p : m.value["previousAreaId"].GetArray())
                    if (p.IsString())
                        area.previous.push_back(p.GetString());
            // Only the first element of each mission is kept, and only if it is a string; missions
            // of another shape are passed over.
            if (m.value.HasMember("mission") && m.value["mission"].IsArray())
                for (auto& mission : m.value["mission"].GetArray())
                    if (mission.IsArray() && !mission.Empty() && mission[0].IsString())
                        area.missions.push_back(mission[0].GetString());
            // Keyed by area, not by map, so an area id found on two maps keeps the entry read
            // last.
            areas[m.value["areaId"].GetString()] = area;
        }
    }
    return areas;
}

// Owns a copy of each question, keyed by its number, together with the list it may stand in. The
// kind is settled once on loading, so addArea only compares it. Inline questions get the kind
// "inline", which matches none of the three lists.
class QuestionPool {
public:
    void add(const fs::path& file)
    {
        const std::string where = "quiz/" + file.filename().string();
        rapidjson::Document doc = parse(readSource(file.string()), where);
        if (!doc.IsArray())
            throw ContentError(where + ": a list of questions");
        for (auto& q : doc.GetArray()) {
            // The upper bound keeps the inline range free: 989999 is the highest number a file may
            // use. addInline stores without looking for a clash and relies on this.
            if (!q.IsObject() || !q.HasMember("quizId") || !q["quizId"].IsInt() || q["quizId"].GetInt() <= 0 ||
                q["quizId"].GetInt() >= kInlineQuestionBase)
                throw ContentError(where + ": every question has a positive \"quizId\" below " + std::to_string(kInlineQuestionBase));
            int id = q["quizId"].GetInt();
            std::string at = where + " question " + std::to_string(id);
            std::string kind = check(q, at);
            // emplace leaves an existing entry alone and reports false, so a number repeated in
            // the same or another quiz file is caught before anything is overwritten.
            if (!questions_.emplace(id, Entry{kind, std::make_shared<rapidjson::Document>()}).second)
                throw ContentError(at + ": the number is used twice");
            // The copy has to live in the entry's own document, because the parsed file is
            // destroyed when add() returns.
            questions_[id].doc->CopyFrom(q, questions_[id].doc->GetAllocator());
        }
    }

    // "normal", "hard" or "majority": the list a question may stand in.
    const std::string& kindOf(int id, const std::string& where) const
    {
        auto it = questions_.find(id);
        if (it == questions_.end())
            throw ContentError(where + ": no question " + std::to_string(id));
        return it->second.kind;
    }

    // Numbers run 990000, 990001 and so on, a new one for each call even if the question is the
    // same. check() is not applied, so a test area can carry a question that a quiz file could
    // not.
    int addInline(const rapidjson::Value& raw, Allocator&)
    {
        int id = kInlineQuestionBase + static_cast<int>(inline_++);
        auto doc = std::make_shared<rapidjson::Document>();
        doc->CopyFrom(raw, doc->GetAllocator());
        questions_[id] = Entry{"inline", doc};
        return id;
    }

    // Walks the ordered map rather than the areas, so the questions come out by ascending number
    // however the areas list them, and each appears once. Values are copied into the catalogue's
    // allocator and do not depend on the pool afterwards.
    rapidjson::Value write(const std::set<int>& used, Allocator& allocator) const
    {
        rapidjson::Value out(rapidjson::kObjectType);
        for (auto& [id, entry] : questions_) {
            if (!used.count(id))
                continue;
            rapidjson::Value key(std::to_string(id).c_str(), allocator);
            rapidjson::Value value;
            value.CopyFrom(*entry.doc, allocator);
            out.AddMember(key, value, allocator);
        }
        return out;
    }

private:
    // Both bounds are inclusive, and a single empty or non-string element fails the whole list.
    static bool texts(const rapidjson::Value& q, const char* key, size_t low, size_t high)
    {
        if (!q.HasMember(key) || !q[key].IsArray() || q[key].Size() < low || q[key].Size() > high)
            return false;
        for (auto& v : q[key].GetArray())
            if (!v.IsString() || v.GetStringLength() == 0)
                return false;
        return true;
    }

    static bool text(const rapidjson::Value& q, const char* key)
    {
        return q.HasMember(key) && q[key].IsString() && q[key].GetStringLength() > 0;
    }

    // Both bounds are inclusive. HasMember has to come first, because RapidJSON's operator[]
    // asserts on a missing member.
    static bool integer(const rapidjson::Value& q, const char* key, int low, int high)
    {
        return q.HasMember(key) && q[key].IsInt() && q[key].GetInt() >= low && q[key].GetInt() <= high;
    }

    // Every question must be answerable as the client plays it: the right number of choices for
    // its type, a genre with a card picture, an attribute set.
    static std::string check(const rapidjson::Value& q, const std::string& at)
    {
        // The presence of "leftAnswer" alone makes it a majority question, before the type is
        // looked at, so it needs no genre or type. The sum comes last because GetInt may be called
        // only once the counts are known to be integers: 30 and 70 need a total of 100.
        if (q.HasMember("leftAnswer")) {
            if (!text(q, "question") || !text(q, "leftAnswer") || !text(q, "rightAnswer") || !integer(q, "leftCount", 0, 1 << 30) ||
                !integer(q, "rightCount", 0, 1 << 30) || !integer(q, "totalCount", 0, 1 << 30) ||
                q["totalCount"].GetInt() != q["leftCount"].GetInt() + q["rightCount"].GetInt())
                throw ContentError(at + ": a majority question has a question, two answers and counts that add up");
            return "majority";
        }
        if (!text(q, "question") || !text(q, "genre") || !integer(q, "attribute", 1, 15) || !integer(q, "correctPer", 0, 100) ||
            !integer(q, "difficult", 0, 10) || !text(q, "type"))
            throw ContentError(at + ": needs question, genre, type, attribute 1-15, correctPer 0-100 and difficult");
        std::string genre = q["genre"].GetString();
        if (std::find(std::begin(kGenres), std::end(kGenres), genre) == std::end(kGenres))
            throw ContentError(at + ": genre \"" + genre + "\" has no card picture");
        std::string type = q["type"].GetString();
        if (type == "normal") {
            if (!texts(q, "answer", 2, 4) || q.HasMember("hazure"))
                throw ContentError(at + ": a normal question has 2 to 4 choices, the right one first");
            return "normal";
        }
        // Sort and multi questions both belong to the hard list; only the type "normal" leads to
        // the normal one.
        if (type == "sort") {
            if (!texts(q, "answer", 4, 4))
                throw ContentError(at + ": a sort question has exactly four items in order");
            return "hard";
        }
        if (type == "multi") {
            // The right choices stand in "answer" and the wrong ones in "hazure". Three right and
            // one wrong pass; two right and three wrong make five and are refused.
            if (!texts(q, "answer", 1, 3) || !texts(q, "hazure", 1, 3) || q["answer"].Size() + q["hazure"].Size() > 4)
                throw ContentError(at + ": a multi question has right and wrong choices, four at most together");
            return "hard";
        }
        throw ContentError(at + ": type \"" + type + "\" is not normal, multi or sort");
    }

    // A rapidjson::Document cannot be copied, so the shared pointer is what keeps an entry
    // copyable.
    struct Entry {
        std::string kind;
        std::shared_ptr<rapidjson::Document> doc;
    };
    std::map<int, Entry> questions_;
    size_t inline_ = 0;
};

// Turns the waves of a battle file into the battleDat member, using master tables that are parsed
// once for all areas. It keeps references to the source directory and the inputs, so both must
// outlive it.
class Composer {
public:
    Composer(const std::string& sourceDir, const BattleSetInputs& inputs) : sourceDir_(sourceDir), inputs_(inputs)
    {
        enemies_ = parse(inputs.enemySource, "enemy.json");
        weapons_ = parse(inputs.weaponSource, "weapon.json");
    }

    // An enemy array from its master record and the battle's changes to it.
    rapidjson::Value enemy(const rapidjson::Value& spec, bool test, const std::string& at, Allocator& allocator, bool& dropsItem)
    {
        // A test area may write the enemy out as an array, which is taken as it stands with no
        // master record and no checks. An object in a test area still goes through the steps
        // below.
        if (spec.IsArray() && test) {
            rapidjson::Value raw;
            raw.CopyFrom(spec, allocator);
            return raw;
        }
        if (!spec.IsObject() || !spec.HasMember("enemy") || !spec["enemy"].IsInt())
            throw ContentError(at + ": every enemy names its master record with \"enemy\"");
        // Points into enemies_, which must not change while it is in use. The search does not stop
        // at a match, so the last record with the number wins.
        const rapidjson::Value* master = nullptr;
        for (auto& e : enemies_.GetArray())
            if (e[0].GetInt() == spec["enemy"].GetInt())
                master = &e;
        if (!master)
            throw ContentError(at + ": enemy.json has no enemy " + std::to_string(spec["enemy"].GetInt()));
        rapidjson::Value e;
        e.CopyFrom(*master, allocator);
        // The slots up to 13 must exist before they are written below; a record of 12 elements
        // gets two zeros.
        while (e.Size() < 14)
            e.PushBack(0, allocator);
        // An absent key leaves the master's value in place; a present one must be a whole number
        // no smaller than the limit.
        auto number = [&](const char* key, size_t index, int64_t low) {
            if (!spec.HasMember(key))
                return;
            if (!spec[key].IsInt64() || spec[key].GetInt64() < low)
                throw ContentError(at + ": \"" + key + "\" must be a whole number of at least " + std::to_string(low));
            e[index].SetInt64(spec[key].GetInt64());
        };
        number("attack", 2, 0);
        number("maxHp", 4, 1);
        // Must run after "maxHp" and before "hp". With a master of 80 out of 100, "maxHp" 500
        // alone gives 500 out of 500; with "hp" 200 as well it gives 200 out of 500.
        if (spec.HasMember("maxHp") && !spec.HasMember("hp"))
            e[3].SetInt64(e[4].GetInt64()); // a fresh enemy; "=" would move the value out of e[4]
        number("hp", 3, 1);
        number("interval", 7, 1);
        // Compares the final values, so it also catches an "hp" of 150 set against a master's
        // maximum of 100. Equal values pass.
        if (!test && e[3].GetInt64() > e[4].GetInt64())
            throw ContentError(at + ": more hit points than its maximum");
        if (spec.HasMember("name") && spec["name"].IsString())
            e[1].SetString(spec["name"].GetString(), allocator);
        if (spec.HasMember("script")) {
            std::string file = spec["script"].IsString() ? spec["script"].GetString() : "";
            // The name has to be checked before it becomes part of a path.
            requireSafeSetFileName(file, at + " script");
            std::string source = readSource(sourceDir_ + "/lua/" + file);
            // The slot holds the script's text, not its file name. Passing the length keeps the
            // text whole even if it contains a null character.
            e[8].SetString(source.c_str(), static_cast<rapidjson::SizeType>(source.size()), allocator);
        }
        if (spec.HasMember("weapon")) {
            if (!spec["weapon"].IsInt())
                throw ContentError(at + ": \"weapon\" names a weapon of weapon.json");
            std::string key = std::to_string(spec["weapon"].GetInt());
            if (!weapons_.HasMember(key.c_str()))
                throw ContentError(at + ": weapon.json has no weapon " + key);
            // A copy, so the level-1 changes below do not reach the table and the next enemy with
            // this weapon.
            e[9].CopyFrom(weapons_[key.c_str()], allocator);
            // A level-1 weapon, like a new player's: its bonus from the growth values.
            rapidjson::Value& w = e[9];
            // Only a record of exactly 23 elements is changed. Slot 4 comes from slot 11 and slot
            // 5 from slot 10, and the cast cuts the fraction off: a growth value of 25 gives 7.5
            // and is stored as 7.
            if (w.Size() == 23 && w[10].IsNumber() && w[11].IsNumber()) {
                w[3].SetInt(1);
                w[4].SetInt(static_cast<int>(w[11].GetDouble() * 0.3));
                w[5].SetInt(static_cast<int>(w[10].GetDouble() * 0.3));
            }
        }
        if (spec.HasMember("drop")) {
            const rapidjson::Value& d = spec["drop"];
            if (!d.IsArray() || d.Empty() || !d[0].IsString())
                throw ContentError(at + ": \"drop\" is [kind, amount] or [\"item\", amount, item number]");
            std::string kind = d[0].GetString();
            // "none" needs no amount, "ring" and "key" need a positive one, and "item" needs
            // exactly three elements: ["item", 1, 7] passes, ["item", 1] does not. The size is
            // tested before each element is read.
            bool known = kind == "none" || kind == "ring" || kind == "key" || kind == "item";
            bool amount = kind == "none" || (d.Size() >= 2 && d[1].IsInt64() && d[1].GetInt64() > 0);
            bool item = kind != "item" || (d.Size() == 3 && d[2].IsInt() && d[2].GetInt() > 0);
            if (!known || !amount || !item)
                throw ContentError(at + ": \"drop\" is [kind, amount] or [\"item\", amount, item number]");
            e[10].SetString(kind.c_str(), allocator);
            e[11].SetInt64(kind == "none" ? 0 : d[1].GetInt64());
            // Set to 0 for the other kinds, so that an item number from the master record does not
            // outlive a changed drop.
            e[13].SetInt(kind == "item" ? d[2].GetInt() : 0);
        }
        // Looks at the finished record, so an item drop inherited from the master counts as much
        // as one set by the battle file.
        if (std::string(e[10].GetString()) == "item")
            dropsItem = true;
        return e;
    }

    rapidjson::Value battleDat(const rapidjson::Value& area, bool test, const std::string& at, Allocator& allocator)
    {
        rapidjson::Value dat(rapidjson::kObjectType);
        std::string bg = area.HasMember("bgImage") && area["bgImage"].IsString() ? area["bgImage"].GetString() : "";
        // Five characters are the least that leave a name before ".jpg", and testing the size
        // first keeps size() - 4 from wrapping around.
        if (!test && (bg.size() < 5 || bg.compare(bg.size() - 4, 4, ".jpg") != 0 || !inputs_.setPictures.count(bg)))
            throw ContentError(at + ": \"bgImage\" must be a .jpg picture of the GDT set");
        std::string bgm = area.HasMember("bgmFile") && area["bgmFile"].IsString() ? area["bgmFile"].GetString() : "";
        // Music is optional, but a name that is given must be among the known sounds.
        if (!test && !bgm.empty() && !inputs_.sounds.count(bgm))
            throw ContentError(at + ": no sound makes the music \"" + bgm + "\"");
        dat.AddMember("bgImage", rapidjson::Value(bg.c_str(), allocator), allocator);
        dat.AddMember("bgmFile", rapidjson::Value(bgm.c_str(), allocator), allocator);

        if (!area.HasMember("waves") || !area["waves"].IsArray())
            throw ContentError(at + ": \"waves\" lists the waves");
        rapidjson::Value waves(rapidjson::kArrayType);
        rapidjson::Value drops(rapidjson::kArrayType);
        bool dropsItem = false;
        for (auto& wave : area["waves"].GetArray()) {
            // Test areas may have empty or oversized waves, but even there a wave must be an
            // array.
            if (!wave.IsArray() || (!test && (wave.Empty() || wave.Size() > kMaxEnemiesPerWave)))
                throw ContentError(at + ": every wave holds one to five enemies");
            rapidjson::Value enemies(rapidjson::kArrayType);
            for (auto& spec : wave.GetArray()) {
                rapidjson::Value e = enemy(spec, test, at, allocator, dropsItem);
                // The shape is tested again because an array from a test area may hold anything.
                // Each drop is listed as [kind, amount] in wave order, so an enemy dropping 50
                // rings adds ["ring", 50]; the item number is left out.
                if (e.IsArray() && e.Size() >= 12 && e[10].IsString() && std::string(e[10].GetString()) != "none" && e[11].IsNumber()) {
                    rapidjson::Value drop(rapidjson::kArrayType);
                    drop.PushBack(rapidjson::Value(e[10].GetString(), allocator), allocator);
                    drop.PushBack(rapidjson::Value(e[11], allocator), allocator);
                    drops.PushBack(drop, allocator);
                }
                // RapidJSON's PushBack moves the value and leaves e null, so the drop has to be
                // read before this.
                enemies.PushBack(e, allocator);
            }
            waves.PushBack(enemies, allocator);
        }
        if (!test && waves.Empty())
            throw ContentError(at + ": a battle has at least one wave");
        dat.AddMember("enemies", waves, allocator);
        dat.AddMember("dropData", drops, allocator);
        if (area.HasMember("itemColor")) {
            const rapidjson::Value& c = area["itemColor"];
            bool rgb = c.IsArray() && c.Size() == 3;
            // The loop condition stops at the first bad element and keeps a value that is not a
            // three-element array from being indexed at all.
            for (size_t i = 0; rgb && i < 3; ++i)
                rgb = c[static_cast<rapidjson::SizeType>(i)].IsInt() && c[static_cast<rapidjson::SizeType>(i)].GetInt() >= 0 &&
                      c[static_cast<rapidjson::SizeType>(i)].GetInt() <= 255;
            if (!rgb && !test)
                throw ContentError(at + ": \"itemColor\" is [red, green, blue], each 0-255");
            dat.AddMember("itemColor", rapidjson::Value(c, allocator), allocator);
        } else if (dropsItem && !test) {
            // Can be decided only after the waves, since composing the enemies is what sets
            // dropsItem.
            throw ContentError(at + ": an item drop needs \"itemColor\" for its coins");
        }
        // A test area may replace any member with something the client must survive.
        if (test && area.HasMember("battleDat") && area["battleDat"].IsObject())
            for (auto& m : area["battleDat"].GetObject()) {
                // Copied into the catalogue's allocator, because the source document is gone once
                // its area is finished. Replacing comes last so that it overrides what was
                // composed above.
                rapidjson::Value value(m.value, allocator);
                if (dat.HasMember(m.name))
                    dat[m.name] = value;
                else
                    dat.AddMember(rapidjson::Value(m.name, allocator), value, allocator);
            }
        return dat;
    }

private:
    const std::string& sourceDir_;
    const BattleSetInputs& inputs_;
    rapidjson::Document enemies_;
    rapidjson::Document weapons_;
};

std::string writePretty(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

} // namespace

std::string buildBattleCatalog(const std::string& sourceDir, const BattleSetInputs& inputs)
{
    QuestionPool pool;
    for (const fs::path& file : filesIn(sourceDir + "/quiz", ".json"))
        pool.add(file);
    std::map<std::string, MapArea> mapAreas = battleAreasOfMaps(inputs);
    Composer composer(sourceDir, inputs);

    // All parts of the catalogue are built with this one allocator, which is what lets AddMember
    // and PushBack move them into place without copying.
    rapidjson::Document catalog(rapidjson::kObjectType);
    auto& allocator = catalog.GetAllocator();
    rapidjson::Value areas(rapidjson::kArrayType);
    std::set<int> used;
    // Shared by all three folders: it catches an area made twice and later shows which map areas
    // have no battle.
    std::set<std::string> built;
    // Boss areas stand on no map: only a boss battle of an event leads there.
    auto addArea = [&](const fs::path& file, bool test, bool boss = false) {
        const std::string at = (test ? "battles/test/" : boss ? "battles/boss/" : "battles/") + file.filename().string();
        rapidjson::Document source = parse(readSource(file.string()), at);
        if (!source.IsObject() || !source.HasMember("areaId") || !source["areaId"].IsString())
            throw ContentError(at + ": an object with its \"areaId\"");
        const std::string areaId = source["areaId"].GetString();
        // File names are unique within a folder, so with this rule an area can be made twice only
        // from two different folders.
        if (areaId + ".json" != file.filename().string())
            throw ContentError(at + ": the file is named after its area, " + areaId + ".json");
        if (!built.insert(areaId).second)
            throw ContentError(at + ": area " + areaId + " is made twice");
        // Test and boss areas keep these defaults: no previous areas, not locked, no missions. A
        // regular area replaces them with its map's entry.
        MapArea place{test ? "Test" : "Boss", {}, false, {}};
        if (boss) {
            if (mapAreas.count(areaId)) throw ContentError(at + ": a boss area may not stand on a quest map");
        } else if (!test) {
            auto it = mapAreas.find(areaId);
            if (it == mapAreas.end())
                throw ContentError(at + ": no quest map has a battle area " + areaId);
            place = it->second;
        } else if (mapAreas.count(areaId)) {
            throw ContentError(at + ": a test area may not stand on a quest map");
        }

        rapidjson::Value area(rapidjson::kObjectType);
        area.AddMember("areaId", rapidjson::Value(areaId.c_str(), allocator), allocator);
        area.AddMember("map", rapidjson::Value(place.map.c_str(), allocator), allocator);
        rapidjson::Value previous(rapidjson::kArrayType), missions(rapidjson::kArrayType);
        for (auto& p : place.previous)
            previous.PushBack(rapidjson::Value(p.c_str(), allocator), allocator);
        for (auto& m : place.missions)
            missions.PushBack(rapidjson::Value(m.c_str(), allocator), allocator);
        area.AddMember("previous", previous, allocator);
        area.AddMember("locked", place.locked, allocator);
        area.AddMember("missions", missions, allocator);
        // True for test areas only, so they can be told apart in the catalogue; boss areas get
        // false.
        area.AddMember("hostile", test, allocator);
        area.AddMember("battleDat", composer.battleDat(source, test, at, allocator), allocator);

        if (!source.HasMember("questions") || !source["questions"].IsObject())
            throw ContentError(at + ": \"questions\" lists the normal, hard and majority questions");
        const rapidjson::Value& questions = source["questions"];
        for (const char* kind : {"normal", "hard", "majority"}) {
            rapidjson::Value list(rapidjson::kArrayType);
            if (questions.HasMember(kind) && questions[kind].IsArray())
                for (auto& q : questions[kind].GetArray()) {
                    int id = 0;
                    // Only a test area may write a question out in place. Questions given by
                    // number must exist and fit the list in test areas too.
                    if (q.IsObject() && test) {
                        id = pool.addInline(q, allocator);
                    } else if (q.IsInt()) {
                        id = q.GetInt();
                        if (pool.kindOf(id, at) != kind)
                            throw ContentError(at + ": question " + std::to_string(id) + " does not belong to the " + kind + " list");
                    } else {
                        throw ContentError(at + ": questions are listed by number");
                    }
                    used.insert(id);
                    list.PushBack(id, allocator);
                }
            // The client asks for more whenever it holds fewer than five.
            if (list.Size() < (std::string(kind) == "majority" ? 1u : 5u))
                throw ContentError(at + ": at least five normal and five hard questions and one majority question");
            // StringRef stores the pointer without copying the text, which works here because the
            // kinds are string literals.
            area.AddMember(rapidjson::StringRef(kind), list, allocator);
        }
        rapidjson::Value reward(rapidjson::kObjectType);
        for (const char* key : {"ring", "exp"}) {
            // A missing reward or key counts as 0: a reward of {"ring": 10} gives ring 10 and exp
            // 0.
            int64_t value = 0;
            if (source.HasMember("reward") && source["reward"].IsObject() && source["reward"].HasMember(key)) {
                if (!source["reward"][key].IsInt64() || source["reward"][key].GetInt64() < 0)
                    throw ContentError(at + ": rewards are whole numbers of at least 0");
                value = source["reward"][key].GetInt64();
            }
            reward.AddMember(rapidjson::StringRef(key), value, allocator);
        }
        area.AddMember("reward", reward, allocator);
        areas.PushBack(area, allocator);
    };
    // Regular areas come first in the catalogue, then test areas, then boss areas. Boss files pass
    // false for test and so meet the full checks.
    for (const fs::path& file : filesIn(sourceDir + "/battles", ".json"))
        addArea(file, false);
    for (const fs::path& file : filesIn(sourceDir + "/battles/test", ".json"))
        addArea(file, true);
    for (const fs::path& file : filesIn(sourceDir + "/battles/boss", ".json"))
        addArea(file, false, true);
    // The reverse of the check in addArea: each battle area on a map needs a battle file. It has
    // to wait until the folders are read, and only regular files can satisfy it, since test and
    // boss areas may not stand on a map.
    for (auto& [areaId, place] : mapAreas)
        if (!built.count(areaId))
            throw ContentError("battles/: the battle area " + areaId + " of story_" + place.map + ".dat has no battle");

    // Has to follow the last addArea call, because only then is the set of used questions
    // complete; questions no area lists are left out.
    catalog.AddMember("questions", pool.write(used, allocator), allocator);
    rapidjson::Document members = parse(readSource(sourceDir + "/support_members.json"), "support_members.json");
    if (!members.IsArray())
        throw ContentError("support_members.json: a list of sample players");
    // A deep copy, since the parsed members belong to their own document's allocator.
    catalog.AddMember("members", rapidjson::Value(members, allocator), allocator);
    catalog.AddMember("areas", areas, allocator);
    return writePretty(catalog);
}

} // namespace content
