/*
 * Checks four JSON sources, picks out the ids and file names they hold, and writes the avator and
 * weapon data back as text sorted by key. Each source is parsed into a document, and a record's
 * length is tested before its elements are touched, because the small helpers index without a
 * bounds check of their own. The first fault throws a ContentError, so a partly filled MasterData
 * is never returned. The skins are parsed first because the character loop looks them up.
 */
#include "content/core/MasterData.h"

#include "content/core/ContentError.h"
#include "content/core/SafeName.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>

namespace content {

namespace {

constexpr rapidjson::SizeType kCharacterLength = 27;
constexpr rapidjson::SizeType kWeaponLength = 23;

rapidjson::Document parse(const std::string& text, const std::string& what)
{
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError())
        throw ContentError(what + " is not valid JSON (offset " + std::to_string(d.GetErrorOffset()) + ")");
    return d;
}

// The caller must have checked the record's length, since `index` is used as it comes; the same
// holds for the two helpers below.
std::string text(const rapidjson::Value& record, rapidjson::SizeType index, const std::string& where)
{
    if (!record[index].IsString())
        throw ContentError(where + ": element " + std::to_string(index) + " must be a string");
    return record[index].GetString();
}

void requireNumber(const rapidjson::Value& record, rapidjson::SizeType index, const std::string& where)
{
    if (!record[index].IsNumber())
        throw ContentError(where + ": element " + std::to_string(index) + " must be a number");
}

void requireArray(const rapidjson::Value& record, rapidjson::SizeType index, const std::string& where)
{
    if (!record[index].IsArray())
        throw ContentError(where + ": element " + std::to_string(index) + " must be an array");
}

// File names the data makes the client fetch must stay inside the set folder.
std::string fileStem(const rapidjson::Value& record, rapidjson::SizeType index, const std::string& where)
{
    std::string name = text(record, index, where);
    requireSafeSetFileName(name, where + " file");
    return name;
}

// Serves both the records of weapon.json and the weapon held inside a character record, so a
// change here affects both sources. The length test comes first because the later lines index up
// to element 22.
void checkWeapon(const rapidjson::Value& w, const std::string& where)
{
    if (!w.IsArray() || w.Size() != kWeaponLength)
        throw ContentError(where + ": a weapon record has exactly 23 elements");
    for (rapidjson::SizeType i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 11u, 16u, 17u, 18u, 22u})
        requireNumber(w, i, where);
    // The returned strings are dropped; the calls are made for the exception they throw on a wrong
    // type.
    for (rapidjson::SizeType i : {9u, 12u, 13u})
        text(w, i, where);
    fileStem(w, 8, where);
    requireArray(w, 19, where);
    requireArray(w, 20, where);
    // Just the type is tested here, because an empty sound name is allowed; loadMasterData checks
    // the name itself when there is one.
    if (!w[21].IsString())
        throw ContentError(where + ": element 21 (hit sound) must be a string");
    std::string motion = w[13].GetString();
    if (motion != "move" && motion != "stand" && motion != "throw" && motion != "special")
        throw ContentError(where + ": motion \"" + motion + "\" is not move, stand, throw or special");
}

std::string pretty(const rapidjson::Value& v)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    // Keeps an array on one line instead of one line per element, so a record of 23 or 27 elements
    // stays readable as a row.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    v.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Members sorted by their numeric key so the served file does not depend on source order.
std::string sortedObject(rapidjson::Document& d)
{
    // The pairs point at values owned by `d`, so sorting moves pointers and leaves the document as
    // it was; `d` must not change until the copies below are made.
    std::vector<std::pair<long, rapidjson::Value*>> members;
    for (auto& m : d.GetObject())
        members.push_back({std::strtol(m.name.GetString(), nullptr, 10), &m.value});
    // Numeric order puts "9" before "10", which text order would reverse. Equal keys keep their
    // source order because the sort is stable.
    std::stable_sort(members.begin(), members.end(), [](auto& a, auto& b) { return a.first < b.first; });
    rapidjson::Document out(rapidjson::kObjectType);
    for (auto& [key, value] : members) {
        // The key text is copied into the allocator of `out`, as the temporary string is gone
        // after this statement. The value is copied deeply for a like reason: `out` must not lean
        // on memory owned by `d`.
        rapidjson::Value name(std::to_string(key).c_str(), out.GetAllocator());
        rapidjson::Value copy(*value, out.GetAllocator());
        out.AddMember(name, copy, out.GetAllocator());
    }
    return pretty(out);
}

} // namespace

MasterData loadMasterData(const std::string& avatorSource, const std::string& weaponSource, const std::string& enemySource,
                          const std::string& skinsSource)
{
    MasterData data;
    rapidjson::Document skins = parse(skinsSource, "skins.json");
    rapidjson::Document avators = parse(avatorSource, "avator.json");
    if (!avators.IsObject())
        throw ContentError("avator.json: an object keyed by baseId");
    for (auto& m : avators.GetObject()) {
        std::string where = std::string("avator.json \"") + m.name.GetString() + "\"";
        const rapidjson::Value& c = m.value;
        if (!c.IsArray() || c.Size() != kCharacterLength)
            throw ContentError(where + ": a character record has exactly 27 elements");
        for (rapidjson::SizeType i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 11u, 12u, 13u, 15u, 17u, 18u, 19u, 20u, 26u})
            requireNumber(c, i, where);
        for (rapidjson::SizeType i : {9u, 10u, 14u, 16u, 24u})
            text(c, i, where);
        for (rapidjson::SizeType i : {21u, 22u, 25u})
            requireArray(c, i, where);
        // Compared as text, so a record with baseId 7 needs the key "7"; "07" is refused.
        if (std::to_string(c[1].GetInt()) != m.name.GetString())
            throw ContentError(where + ": the key must be the record's baseId");
        // An empty array at element 22 means the character brings no weapon; otherwise it must
        // pass as a full weapon record.
        if (c[22].Size() != 0)
            checkWeapon(c[22], where + " weapon");
        CharacterInfo info;
        info.baseId = c[1].GetInt();
        info.imageName = fileStem(c, 8, where);
        std::string skin = fileStem(c, 23, where);
        // The "normal" skin is left out of the list. A record skin "red" with ["red", "blue"] in
        // skins.json gives red, blue.
        if (skin != "normal")
            info.skins.push_back(skin);
        // Extra skins are optional: an image name missing from skins.json adds nothing.
        if (skins.IsObject() && skins.HasMember(info.imageName.c_str()))
            for (auto& s : skins[info.imageName.c_str()].GetArray()) {
                if (!s.IsString())
                    throw ContentError("skins.json: skin names are strings");
                requireSafeSetFileName(s.GetString(), "skin");
                // The record's own skin may be named again in skins.json, so repeats are skipped.
                if (std::find(info.skins.begin(), info.skins.end(), s.GetString()) == info.skins.end())
                    info.skins.push_back(s.GetString());
            }
        data.characters.push_back(info);
    }
    // Sorting by baseId makes the list independent of the order in the source, as sortedObject
    // does for the text.
    std::sort(data.characters.begin(), data.characters.end(), [](auto& a, auto& b) { return a.baseId < b.baseId; });
    data.avatorJson = sortedObject(avators);

    rapidjson::Document weapons = parse(weaponSource, "weapon.json");
    if (!weapons.IsObject())
        throw ContentError("weapon.json: an object keyed by baseId");
    for (auto& m : weapons.GetObject()) {
        std::string where = std::string("weapon.json \"") + m.name.GetString() + "\"";
        const rapidjson::Value& w = m.value;
        checkWeapon(w, where);
        if (std::to_string(w[1].GetInt()) != m.name.GetString())
            throw ContentError(where + ": the key must be the record's baseId");
        // A reader keeps one of two records under one key, so the other would vanish unseen.
        if (std::any_of(data.weapons.begin(), data.weapons.end(), [&](const WeaponInfo& known) { return known.baseId == w[1].GetInt(); }))
            throw ContentError(where + ": the key is used twice");
        WeaponInfo info;
        info.baseId = w[1].GetInt();
        info.imageName = fileStem(w, 8, where);
        info.attackAnimation = text(w, 12, where);
        info.hitSound = w[21].GetString();
        // An empty name stands for no sound and has to skip the check, which refuses empty names.
        if (!info.hitSound.empty())
            requireSafeSetFileName(info.hitSound, where + " hit sound");
        for (auto& e : w[19].GetArray()) {
            if (!e.IsArray() || e.Size() < 1 || !e[0].IsString())
                throw ContentError(where + ": hit effects are [name, x, y]");
            // The name is tested in the form of a file name, with ".json" added, but stored
            // without the ending.
            requireSafeSetFileName(std::string(e[0].GetString()) + ".json", where + " hit effect");
            info.hitEffects.push_back(e[0].GetString());
        }
        data.weapons.push_back(info);
    }
    std::sort(data.weapons.begin(), data.weapons.end(), [](auto& a, auto& b) { return a.baseId < b.baseId; });
    data.weaponJson = sortedObject(weapons);

    rapidjson::Document enemies = parse(enemySource, "enemy.json");
    if (!enemies.IsArray())
        throw ContentError("enemy.json: an array of enemy records");
    for (auto& e : enemies.GetArray()) {
        // A length of 27 is that of a character record, so one put into the enemy list by mistake
        // is caught here. The minimum of 12 also covers the read of element 5 below.
        if (!e.IsArray() || e.Size() < 12 || e.Size() == kCharacterLength || !e[0].IsNumber())
            throw ContentError("enemy.json: an enemy record has at least 12 elements and not 27");
        std::string where = "enemy.json " + std::to_string(e[0].GetInt());
        // Enemies stay in source order, unlike the two lists above.
        data.enemies.push_back({e[0].GetInt(), fileStem(e, 5, where)});
    }
    return data;
}

} // namespace content
