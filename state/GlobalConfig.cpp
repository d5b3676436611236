/*
 * Holds the player's state in memory, loads the stored part when constructed and saves it after
 * each reply and each newly marked tutorial or talk. Server replies go through updateUserInfo(),
 * which takes over the members a reply contains, stamps the time, saves and then refreshes the
 * menu. What needs a screen goes through the hooks in `presenters`, each tested before use, so
 * this code also runs with none set.
 */
#include "state/GlobalConfig.h"

#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "script/util/TKSutil.h"
#include "state/JsonMember.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

using rapidjson::Value;

// Clamps instead of wrapping, since casting a double outside the range is undefined: -5 and NaN
// give 0, 5e9 gives 4294967295.
uint32_t toUint32(double value)
{
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// Like the other take functions, leaves the target alone when the member is missing or of another
// type, so a partial reply changes only what it names.
void takeText(const Value& reply, const char* name, std::string& target)
{
    if (const Value* v = jsonMember(reply, name); v && v->IsString()) target.assign(v->GetString(), v->GetStringLength());
}

void takeInt(const Value& reply, const char* name, int& target)
{
    if (const Value* v = jsonMember(reply, name); v && v->IsNumber()) target = engine::toInt32(v->GetDouble());
}

void takeUint(const Value& reply, const char* name, uint32_t& target)
{
    if (const Value* v = jsonMember(reply, name); v && v->IsNumber()) target = toUint32(v->GetDouble());
}

// Keeps the container object (pages may hold it) and replaces what it holds.
void takeArray(const Value& reply, const char* name, engine::Array& target)
{
    const Value* v = jsonMember(reply, name);
    if (!v || !v->IsArray()) return;
    target.clear();
    for (const auto& element : v->GetArray()) {
        if (engine::Ref* converted = TKSutil::json2object(element)) target.add(converted);
    }
}

} // namespace

GlobalConfig* GlobalConfig::sharedObject()
{
    static GlobalConfig* instance = [] {
        auto* config = new GlobalConfig(engine::FileUtils::shared().writablePath());
        // Registered here and not in the constructor, so a further GlobalConfig does not replace
        // the shared records.
        PlayerRecords::setShared(config);
        return config;
    }();
    return instance;
}

GlobalConfig::GlobalConfig(std::string directory)
    : downloadCompleteFlg(engine::Dictionary::create()),
      presents(engine::Array::create()),
      thread(engine::Array::create()),
      party(engine::Array::create()),
      avators(engine::Array::create()),
      weapons(engine::Array::create()),
      skins(engine::Array::create()),
      accessories(engine::Array::create()),
      items(engine::Array::create()),
      clearFlg(engine::Dictionary::create()),
      lastAreaId(engine::Dictionary::create()),
      friends(engine::Array::create()),
      tutorialFlg(engine::Dictionary::create()),
      pageParams(engine::Dictionary::create())
{
    if (!directory.empty()) {
        if (directory.back() != '/') directory += '/';
        engine::FileUtils::createDirectories(directory);
    }
    configPath_ = directory + "config.dat";
    // Comes after the containers are created, because with no usable file loadObject() leaves them
    // as they are.
    loadObject();
    if (backgroundImage.empty()) backgroundImage = "base_title";
}

GlobalConfig::~GlobalConfig()
{
    // Another instance may be the shared one and must stay registered when this one ends.
    if (PlayerRecords::shared() == this) PlayerRecords::setShared(nullptr);
}

int64_t GlobalConfig::now() const
{
    return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

void GlobalConfig::updateUserInfo(const rapidjson::Value& reply)
{
    // The counts before the reply are kept beside the new ones, floored at 0: with ring 5 and a
    // reply of 8, prevRing is 5 and ring 8; without "ring" both are 5.
    prevRing = std::max(ring, 0);
    prevRingRainbow = std::max(ringRainbow, 0);
    prevKey = std::max(key, 0);
    ring = prevRing;
    ringRainbow = prevRingRainbow;
    key = prevKey;

    takeText(reply, "userId", userId);
    takeText(reply, "userName", userName);
    takeInt(reply, "point", point);
    takeInt(reply, "ring", ring);
    takeInt(reply, "ringRainbow", ringRainbow);
    takeInt(reply, "key", key);
    takeUint(reply, "friendId", friendId);
    takeUint(reply, "lastUseStamina", lastUseStamina);
    takeInt(reply, "lastUseTrap", lastUseTrap);
    if (const Value* v = jsonMember(reply, "organization"); v && v->IsNumber()) organization = static_cast<float>(v->GetDouble());

    takeArray(reply, "presents", *presents);
    takeArray(reply, "thread", *thread);
    takeArray(reply, "party", *party);
    takeInt(reply, "mainParty", mainParty);
    takeArray(reply, "avators", *avators);
    takeArray(reply, "weapons", *weapons);
    takeArray(reply, "skins", *skins);
    takeArray(reply, "accessories", *accessories);
    takeArray(reply, "items", *items);

    // The first element tells the two forms apart: an array there means a list of entries,
    // anything else a single entry given flat.
    if (const Value* v = jsonMember(reply, "event"); v && v->IsArray()) {
        engine::Array* event = TKSutil::json2array(*v);
        // List replies carry an array of event entries under the same key; merge each.
        if (event->count() == 0) {
            // An empty list: no events, and certainly not one without a name.
        } else if (event->at<engine::Array>(0)) {
            for (const auto& entry : *event)
                if (auto* one = dynamic_cast<engine::Array*>(entry.get())) setEventDat(one);
        } else {
            setEventDat(event);
        }
    }
    if (const Value* v = jsonMember(reply, "clearFlg"); v && v->IsObject()) {
        clearFlg->clear();
        for (const auto& [name, value] : *TKSutil::json2dict(*v)) clearFlg->set(name, value.get());
    }
    takeArray(reply, "friends", *friends);
    jsonBits32(jsonMember(reply, "catalogVersion"), catalogVersion);

    lastUpdate = static_cast<uint32_t>(std::clamp<int64_t>(now(), 0, std::numeric_limits<uint32_t>::max()));
    saveObject();
    if (presenters.refreshMenuStatus) presenters.refreshMenuStatus();
}

void GlobalConfig::updateUserInfoQuestSelector(const rapidjson::Value& reply, engine::Node* node, std::function<void()> selector)
{
    updateUserInfo(reply);
    // Finished quests take precedence: when the array is present, even empty, the "tutorial" keys
    // of the same reply are not looked at.
    if (const Value* quests = jsonMember(reply, "questComplete"); quests && quests->IsArray()) {
        if (presenters.showQuestResult) presenters.showQuestResult(TKSutil::json2array(*quests), node, std::move(selector));
        return;
    }
    if (const Value* keys = jsonMember(reply, "tutorial"); keys && keys->IsArray()) {
        for (const auto& k : keys->GetArray())
            if (k.IsString()) tutorial(std::string(k.GetString(), k.GetStringLength()), false);
    }
}

int GlobalConfig::stamina(int64_t now) const
{
    int64_t elapsed = now - static_cast<int64_t>(lastUseStamina);
    if (elapsed <= 0) return 0;
    // One point returns per 1800 seconds, up to 3: 4000 seconds after the last use gives 2, and
    // 5400 or more gives 3.
    return static_cast<int>(std::min<int64_t>(elapsed / 1800, 3));
}

int64_t GlobalConfig::staminaFullIn(int64_t now) const
{
    // 5400 is three times the 1800 in stamina(), so the two must change together; 4000 seconds
    // after the use, 1400 are left.
    return std::max<int64_t>(static_cast<int64_t>(lastUseStamina) + 5400 - now, 0);
}

int64_t GlobalConfig::trapCoolDownLeft(int64_t now) const
{
    return std::max<int64_t>(static_cast<int64_t>(lastUseTrap) + 1800 - now, 0);
}

std::array<float, 3> GlobalConfig::organizationPower() const
{
    float hundreds = std::floor(organization / 100.0f);
    // Works in whole steps: 1250 gives 12 hundreds and so {6, 6, 1}.
    return {hundreds * 0.5f, hundreds * 0.5f, std::floor(organization / 1000.0f)};
}

// The loop does not stop at a match, so of several entries with the same number the last one
// counts; null when there is none.
Item* GlobalConfig::findItemById(int id) const
{
    const engine::Array* match = nullptr;
    for (const auto& element : *items) {
        auto* entry = dynamic_cast<const engine::Array*>(element.get());
        double first;
        if (entry && engine::readNumber(entry->at(0), first) && engine::toInt32(first) == id) match = entry;
    }
    return match ? Item::load(match) : nullptr;
}

Item* GlobalConfig::findItem(const std::string& code) const
{
    const engine::Array* match = nullptr;
    for (const auto& element : *items) {
        auto* entry = dynamic_cast<const engine::Array*>(element.get());
        auto* text = entry ? entry->at<engine::String>(3) : nullptr;
        if (text && text->value() == code) match = entry;
    }
    return match ? Item::load(match) : nullptr;
}

// Without force a key is shown once: a known key returns at once and onClose is not run. With
// force the mark is neither read nor set.
void GlobalConfig::tutorial(const std::string& key, std::function<void()> onClose, bool force)
{
    if (!force) {
        if (tutorialFlg->has(key)) return;
        // Marked and saved before the showing, so leaving the program midway does not bring it up
        // again.
        tutorialFlg->setBool(key, true);
        saveObject();
    }
    if (presenters.showTutorial) presenters.showTutorial(key, std::move(onClose));
    else if (onClose) onClose();
}

// Does not test the mark, so each call shows the files; the key shares tutorialFlg with
// tutorial(), which will then skip it unless forced.
void GlobalConfig::talk(const std::string& key, const std::vector<std::string>& files)
{
    if (presenters.showTalk) presenters.showTalk(files);
    tutorialFlg->setBool(key, true);
    saveObject();
}

void GlobalConfig::setEventDat(const engine::Array* entry)
{
    engine::RefPtr<EventDat> incoming = EventDat::create(entry);
    // The identifier names local files; an entry without a plain one is no event.
    if (incoming->bannerFileName().empty()) return;
    for (auto& event : events) {
        // A known event keeps its object and takes over only these two numbers, so pages that hold
        // it see them change; its other fields stay as they were.
        if (event->eventId == incoming->eventId) {
            event->points = incoming->points;
            event->newBossCount = incoming->newBossCount;
            return;
        }
    }
    events.push_back(incoming);
}
