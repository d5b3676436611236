// Reading and writing "config.dat".
#include "state/GlobalConfig.h"

#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "script/util/TKSutil.h"
#include "state/JsonMember.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using rapidjson::Value;

// Gives the fallback for a missing member and for one that is not a string. The explicit length
// keeps text with a NUL inside whole.
std::string readText(const Value& object, const char* name, std::string fallback)
{
    const Value* v = jsonMember(object, name);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

// Present members are true only as JSON true (1 or "yes" read false).
bool readBool(const Value& object, const char* name, bool fallback)
{
    const Value* v = jsonMember(object, name);
    return v ? v->IsTrue() : fallback;
}

// Takes any JSON number, so a value written as 3.0 is read too; other types give the fallback.
int readInt(const Value& object, const char* name, int fallback)
{
    const Value* v = jsonMember(object, name);
    return v && v->IsNumber() ? engine::toInt32(v->GetDouble()) : fallback;
}

// Stored unsigned values; a negative or out-of-range number is not one of ours.
uint32_t readUint(const Value& object, const char* name, uint32_t fallback)
{
    const Value* v = jsonMember(object, name);
    if (!v || !v->IsNumber()) return fallback;
    if (v->IsUint()) return v->GetUint();
    double d = v->GetDouble();
    // The range is checked before the cast, which is undefined for values outside it: 7.9 becomes
    // 7, while -1 and 4294967296 give the fallback.
    return d >= 0 && d <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(d) : fallback;
}

// Gives an empty dictionary, not null, when the member is missing or no object; tutorial() and
// talk() use tutorialFlg without a null check.
engine::Dictionary* readDictionary(const Value& object, const char* name)
{
    const Value* v = jsonMember(object, name);
    return v && v->IsObject() ? TKSutil::json2dict(*v) : engine::Dictionary::create();
}

// The first free name beside the file; the damaged file is kept for inspection.
std::string setAside(const std::string& path)
{
    std::string target = path + ".broken";
    // Counting starts at 2 because the plain name is the first: with "config.dat.broken" taken,
    // the next try is "config.dat.broken-2".
    for (int n = 2; engine::FileUtils::fileExists(target) && n < 1000; ++n)
        target = path + ".broken-" + std::to_string(n);
    // An empty result means the rename failed and the file is still under its old name.
    return std::rename(path.c_str(), target.c_str()) == 0 ? target : std::string();
}

} // namespace

// Leaves the outcome in configLoad_. Only a file that parses to a JSON object reaches
// applyConfig(); in the other cases the members keep what the constructor gave them.
void GlobalConfig::loadObject()
{
    if (!engine::FileUtils::fileExists(configPath_)) {
        configLoad_ = ConfigLoad::Missing;
        return;
    }
    bool ok = false;
    std::string text = engine::FileUtils::readFileAt(configPath_, &ok);
    rapidjson::Document document;
    if (ok) ok = TKSutil::parseJson(text, document);
    // Text can be valid JSON and still no config, such as an array; members can be looked up in an
    // object only.
    if (!ok || !document.IsObject()) {
        // Saving over it would lose the account for good; keep it and start fresh.
        setAsidePath_ = setAside(configPath_);
        configLoad_ = ConfigLoad::SetAside;
        return;
    }
    applyConfig(document);
    configLoad_ = ConfigLoad::Loaded;
}

// Sets each stored field, with a default for a member the file lacks, so a file without some of
// the keys still loads. The names must match those in configText(); a field to be kept needs a
// line in both.
void GlobalConfig::applyConfig(const rapidjson::Value& config)
{
    lastUpdate = readUint(config, "lastUpdate", 0);
    userId = readText(config, "userId", "");
    point = readInt(config, "point", 0);
    if (!jsonBits32(jsonMember(config, "catalogVersion"), catalogVersion)) catalogVersion = 0;
    downloadCompleteFlg = readDictionary(config, "downloadCompleteFlg");
    lastAreaId = readDictionary(config, "lastAreaId");
    tutorialFlg = readDictionary(config, "tutorialFlg");

    userName = readText(config, "userName", "");
    lastShowNews = readText(config, "lastShowNews", "");
    ring = readInt(config, "ring", 0);
    ringRainbow = readInt(config, "ringRainbow", 0);
    key = readInt(config, "key", 0);
    lastInfo = readInt(config, "lastInfo", 0);
    sortAttribute = readUint(config, "sortAttribute", 15);
    sortType = readUint(config, "sortType", 1000);
    sortOrder = readUint(config, "sortOrder", 1);
    weaponSortAttribute = readUint(config, "weaponSortAttribute", 15);
    weaponSortType = readUint(config, "weaponSortType", 1004);
    weaponSortOrder = readUint(config, "weaponSortOrder", 1);
    showStatus = readUint(config, "showStatus", 11);
    showInfo = readBool(config, "showInfo", true);
    backgroundAvator = readBool(config, "backgroundAvator", true);
    const Value* speed = jsonMember(config, "battleSpeed");
    battleSpeed = speed && speed->IsNumber() ? static_cast<float>(speed->GetDouble()) : 1.0f;
    token = readText(config, "token", "");
    backgroundImage = readText(config, "backgroundImage", "");
    backgroundParticle = readText(config, "backgroundParticle", "");
}

// Builds the JSON text of the fields kept between runs. Others, such as friendId, presents and
// friends, are not written and are filled by updateUserInfo().
std::string GlobalConfig::configText() const
{
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    auto addDictionary = [&](const char* name, const engine::Dictionary* dict) {
        Value object(rapidjson::kObjectType);
        TKSutil::dict2json(dict, object, doc);
        // StringRef() stores only the pointer to the name, so names must outlive doc; the literals
        // passed below do. AddMember() moves `object` in and leaves it null.
        doc.AddMember(rapidjson::StringRef(name), object, a);
    };
    auto addText = [&](const char* name, const std::string& text) {
        // The allocator argument makes rapidjson copy the text, so the document does not depend on
        // the string's lifetime.
        doc.AddMember(rapidjson::StringRef(name), Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), a), a);
    };
    auto addInt = [&](const char* name, int v) { doc.AddMember(rapidjson::StringRef(name), Value(v), a); };
    // Kept unsigned: a value above 2147483647 would turn negative as int, and readUint() would
    // then drop it for the fallback.
    auto addUint = [&](const char* name, uint32_t v) { doc.AddMember(rapidjson::StringRef(name), Value(v), a); };
    auto addBool = [&](const char* name, bool v) { doc.AddMember(rapidjson::StringRef(name), Value(v), a); };

    addDictionary("downloadCompleteFlg", downloadCompleteFlg.get());
    addDictionary("lastAreaId", lastAreaId.get());
    addDictionary("tutorialFlg", tutorialFlg.get());
    addUint("lastUpdate", lastUpdate);
    addText("userId", userId);
    addText("userName", userName);
    addInt("point", point);
    addInt("ring", ring);
    addInt("ringRainbow", ringRainbow);
    addInt("key", key);
    addUint("catalogVersion", catalogVersion);
    addText("lastShowNews", lastShowNews);
    addUint("sortAttribute", sortAttribute);
    addUint("sortType", sortType);
    addUint("sortOrder", sortOrder);
    addUint("weaponSortAttribute", weaponSortAttribute);
    addUint("weaponSortType", weaponSortType);
    addUint("weaponSortOrder", weaponSortOrder);
    addUint("showStatus", showStatus);
    addText("token", token);
    addText("backgroundImage", backgroundImage);
    addText("backgroundParticle", backgroundParticle);
    addBool("backgroundAvator", backgroundAvator);
    addInt("lastInfo", lastInfo);
    addBool("showInfo", showInfo);
    // JSON has no form for NaN or infinity; writing one would leave no valid file at all.
    double speed = std::isfinite(battleSpeed) ? battleSpeed : 1.0;
    doc.AddMember("battleSpeed", Value(speed), a);
    return TKSutil::toJsonText(doc, true);
}

bool GlobalConfig::saveObject()
{
    std::string text = configText();
    // An empty text counts as failure and does not reach the file, so the last saved config stays.
    return !text.empty() && engine::FileUtils::writeFileAtomic(configPath_, text);
}
