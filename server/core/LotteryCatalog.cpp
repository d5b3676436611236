/*
 * Turns the lottery file into a checked LotteryCatalog, answers questions about it (draws, rates,
 * stages, duplicates) and keeps the catalogue the process is using. Loading reads items first,
 * because shop offers, payments and prizes look their ids up there. An entry that fails a check
 * throws a ServerError that starts with the file's path, whereas a lottery whose master records
 * cannot be built is set aside in `leftOut`. A loaded catalogue takes effect only when it is
 * passed to setLotteryCatalog(); from then on lotteryCatalog() hands out that one, while
 * references to earlier ones stay valid.
 */
#include "server/core/LotteryCatalog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "server/core/RandomService.h"
#include "server/core/ServerError.h"
#include "server/core/StarterKit.h"

namespace server {
namespace {

using Path = std::filesystem::path;

// Never returns, so the checks below can go on to use a value right after calling it.
[[noreturn]] void bad(const Path& file, const std::string& what) { throw ServerError(file.string() + ": " + what); }

// A missing optional key gives an empty string, but a key that is present with another type is an
// error even when it is optional.
std::string text(const rapidjson::Value& object, const char* key, const Path& file, bool required = false) {
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) {
        if (required) bad(file, std::string("missing \"") + key + "\"");
        return {};
    }
    if (!it->value.IsString()) bad(file, std::string("\"") + key + "\" must be text");
    return it->value.GetString();
}

// A missing key gives the fallback as it stands. A present one must be an integer within the two
// bounds, both included; 5.0 is refused, since rapidjson reads it as a floating-point number.
int64_t number(const rapidjson::Value& object, const char* key, const Path& file, int64_t fallback, int64_t low,
               int64_t high) {
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return fallback;
    if (!it->value.IsInt64() || it->value.GetInt64() < low || it->value.GetInt64() > high) {
        bad(file, std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
    }
    return it->value.GetInt64();
}

// A missing key yields a shared empty list, so callers can loop without a special case. Otherwise
// the result points into the document and is valid only as long as that is.
const rapidjson::Value& list(const rapidjson::Value& object, const char* key, const Path& file) {
    static const rapidjson::Value empty(rapidjson::kArrayType);
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return empty;
    if (!it->value.IsArray()) bad(file, std::string("\"") + key + "\" must be a list");
    return it->value;
}

// The caller must have checked that `stages` is an array. An entry such as [12, 0, false, 3]
// becomes door 12, lock 0, not opened, flags 3.
std::vector<Stage> readStages(const rapidjson::Value& stages, const Path& file) {
    std::vector<Stage> result;
    for (const auto& s : stages.GetArray()) {
        // The size is tested before the elements, because reading past the end of a rapidjson
        // array is not allowed.
        if (!s.IsArray() || s.Size() != 4 || !s[0].IsInt64() || !s[1].IsInt64() || !s[2].IsBool() || !s[3].IsInt64()) {
            bad(file, "a stage is [door, lock, opened, flags]");
        }
        result.push_back(Stage{s[0].GetInt64(), s[1].GetInt64(), s[2].GetBool(), s[3].GetInt64()});
    }
    return result;
}

// Takes the rarity from element 7 of the record's JSON array; a record that is too short or has no
// number there counts as rarity 1.
int64_t recordRarity(const std::string& record) {
    rapidjson::Document doc;
    doc.Parse(record.c_str(), record.size());
    return doc.IsArray() && doc.Size() > 7 && doc[7].IsNumber() ? static_cast<int64_t>(doc[7].GetDouble()) : 1;
}

// A weight of 1 out of 3 gives "33.33%". Each share is rounded by itself, so the printed lines
// need not add up to exactly 100. A total of zero gives "0.00%" instead of a division by zero.
std::string percent(uint64_t weight, uint64_t total) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", total ? 100.0 * static_cast<double>(weight) / static_cast<double>(total) : 0.0);
    return buffer;
}

std::string recordName(const std::string& record) {
    rapidjson::Document doc;
    doc.Parse(record.c_str(), record.size());
    return doc.IsArray() && doc.Size() > 9 && doc[9].IsString() ? doc[9].GetString() : std::string();
}

// Indexed by rarity itself, hence the empty entry at 0; callers clamp to 1..5 first.
const char* const kStars[] = {"", "★1", "★2", "★3", "★4", "★5"};

// Guards the list, not the catalogues in it, which are no longer changed once they are in use.
std::mutex catalogMutex;
// Every catalogue set stays for the life of the process (one or two per run), so a command may
// keep a plain reference while another server in the same process sets a new one.
std::vector<std::unique_ptr<const LotteryCatalog>>& catalogs() {
    // The list holds pointers, so when it grows only the pointers move and the catalogues stay
    // where callers refer to them.
    static std::vector<std::unique_ptr<const LotteryCatalog>> all;
    return all;
}

} // namespace

// Two prizes with weights 3 and 1 are listed with 75.00% and 25.00%. The shares come from
// `totalWeight`, the same figure draw() uses.
std::string Lottery::rateText() const {
    // One line per prize, in list order, with the share of the weight it really has.
    std::string out = sequence ? "テスト用：順番に出ます\n" : "";
    for (const auto& p : prizes) {
        std::string label;
        if (p.kind == "avator" || p.kind == "weapon") label = recordName(p.record);
        else if (p.kind == "ring") label = "リング×" + std::to_string(p.amount);
        else if (p.kind == "rainbowRing") label = "虹のリング×" + std::to_string(p.amount);
        else label = p.name + (p.amount > 1 ? "×" + std::to_string(p.amount) : "");
        out += label + "（" + kStars[std::clamp<int64_t>(p.rarity, 1, 5)] + "）　" + percent(p.weight, totalWeight) + "\n";
    }
    // Removes the line break after the last line; the text may be empty when there are no prizes.
    if (!out.empty()) out.pop_back();
    return out;
}

// `index` matters only for a sequence lottery: with three prizes, index 7 gives 7 % 3 = 1, the
// second prize. Other lotteries ignore it and draw by weight.
const Prize& Lottery::draw(size_t index) const {
    // Must come first: an empty list would make the remainder below divide by zero and leave
    // nothing to return.
    if (prizes.empty()) throw ServerError("lottery " + name + " has no prizes");
    if (sequence) return prizes[index % prizes.size()];
    uint64_t pick = random().below(totalWeight);
    // Each prize owns a stretch as long as its weight. With weights 5, 3 and 2, a pick of 6 passes
    // the first, becomes 1, and falls within the second prize's 3.
    for (const auto& prize : prizes) {
        if (pick < prize.weight) return prize;
        pick -= prize.weight;
    }
    // Reached only if the pick is not below the sum of the weights, so `totalWeight` has to match
    // the list, as the loader sees to.
    return prizes.back();
}

// Returns a pointer into the catalogue, or null for an unknown name; it is valid only as long as
// that catalogue is neither changed nor destroyed.
const Lottery* LotteryCatalog::find(const std::string& name) const {
    for (const auto& l : lotteries)
        if (l.name == name) return &l;
    return nullptr;
}

const ShopOffer* LotteryCatalog::findOffer(int64_t id) const {
    for (const auto& o : shop)
        if (o.id == id) return &o;
    return nullptr;
}

const ItemKind* LotteryCatalog::findItem(int64_t id) const {
    const auto it = items.find(id);
    return it == items.end() ? nullptr : &it->second;
}

int64_t LotteryCatalog::ringsForDuplicate(int64_t rarity) const {
    if (duplicateRings.empty()) return 0;
    // A rarity outside the list uses the nearest end: with five counts, 7 takes the fifth and 0
    // the first. The empty list is handled above because the clamp needs an upper bound of at
    // least 1.
    const auto index = static_cast<size_t>(std::clamp<int64_t>(rarity, 1, static_cast<int64_t>(duplicateRings.size())) - 1);
    return duplicateRings[index];
}

std::vector<Stage> LotteryCatalog::stagesFor(const Lottery& lottery, int64_t bestRarity) const {
    // Stages given by the lottery itself are used exactly as written, with no shut stage added.
    if (lottery.fixedStages) return lottery.stages;
    // The best rarity's row, else the nearest row below it; always ends with one shut stage.
    std::vector<Stage> stages;
    // Walks from the highest rarity down. With rows for 3 and 5 and a best rarity of 4, row 5 is
    // passed over and row 3 is used.
    for (auto it = stagesByRarity.rbegin(); it != stagesByRarity.rend(); ++it) {
        if (it->first <= bestRarity) {
            stages = it->second;
            break;
        }
    }
    if (stages.empty() || stages.back().opened) stages.push_back(Stage{});
    return stages;
}

// Order matters in here: items come before the offers and lotteries that name them. The result is
// returned only if the whole file passes, so a failed load leaves the catalogue in use untouched.
LotteryCatalog loadLotteryCatalog(const Path& file, const Path& masterDir, bool withTests) {
    const rapidjson::Document doc = readJsonObjectFile(file);
    LotteryCatalog catalog;

    for (const auto& i : list(doc, "items", file).GetArray()) {
        if (!i.IsObject()) bad(file, "an item is an object");
        ItemKind item;
        item.id = number(i, "id", file, 0, 1, INT32_MAX);
        item.image = text(i, "image", file, true);
        item.name = text(i, "name", file, true);
        item.description = text(i, "description", file);
        // emplace does not replace an existing entry; it reports the clash, which is how a
        // repeated id is noticed.
        if (!catalog.items.emplace(item.id, item).second) bad(file, "item " + std::to_string(item.id) + " listed twice");
    }

    if (const auto it = doc.FindMember("duplicateRings"); it != doc.MemberEnd()) {
        // Five entries, because ringsForDuplicate() uses the rarity less one as the index.
        if (!it->value.IsArray() || it->value.Size() != 5) bad(file, "\"duplicateRings\" lists five counts, rarity 1 to 5");
        // The list in the file replaces the one the catalogue starts with; without the key that
        // one stays.
        catalog.duplicateRings.clear();
        for (const auto& n : it->value.GetArray()) {
            if (!n.IsInt64() || n.GetInt64() < 0) bad(file, "\"duplicateRings\" lists whole numbers");
            catalog.duplicateRings.push_back(n.GetInt64());
        }
    }
    if (const auto it = doc.FindMember("stages"); it != doc.MemberEnd()) {
        if (!it->value.IsObject()) bad(file, "\"stages\" maps a rarity to its stage list");
        for (const auto& row : it->value.GetObject()) {
            if (!row.value.IsArray()) bad(file, "\"stages\" maps a rarity to its stage list");
            catalog.stagesByRarity[std::atoll(row.name.GetString())] = readStages(row.value, file);
        }
    }

    for (const auto& s : list(doc, "shop", file).GetArray()) {
        if (!s.IsObject()) bad(file, "a shop offer is an object");
        ShopOffer offer;
        offer.id = number(s, "id", file, 0, 1, INT32_MAX);
        offer.name = text(s, "name", file, true);
        offer.picture = text(s, "picture", file, true);
        offer.price = number(s, "price", file, 0, 0, INT32_MAX);
        offer.item = number(s, "item", file, 0, 1, INT32_MAX);
        offer.amount = number(s, "amount", file, 1, 1, INT32_MAX);
        offer.limited = s.HasMember("limited") && s["limited"].IsTrue();
        // Checked against the items read above, so an offer in the finished catalogue has an item
        // that findItem() can return.
        if (!catalog.findItem(offer.item)) bad(file, "shop offer " + offer.name + " gives an unknown item");
        if (catalog.findOffer(offer.id)) bad(file, "shop offer " + std::to_string(offer.id) + " listed twice");
        catalog.shop.push_back(offer);
    }

    rapidjson::Document avatorMaster;
    rapidjson::Document weaponMaster;
    // The two master files are read once, when the first avator or weapon prize turns up; a
    // catalogue without such prizes does not need them.
    bool mastersRead = false;
    for (const auto& l : list(doc, "lotteries", file).GetArray()) {
        if (!l.IsObject()) bad(file, "a lottery is an object");
        Lottery lottery;
        lottery.name = text(l, "name", file, true);
        lottery.test = l.HasMember("test") && l["test"].IsTrue();
        // Skipped before the remaining fields are read, so the rest of a test lottery is checked
        // only when tests are wanted.
        if (lottery.test && !withTests) continue;
        // The upper bound is 214748364, so ten times the price still fits a 32-bit integer.
        lottery.price = number(l, "price", file, 0, 1, INT32_MAX / 10);
        lottery.category = text(l, "category", file, true);
        if (lottery.category != "avator" && lottery.category != "weapon" && lottery.category != "limited") {
            bad(file, lottery.name + ": the category is avator, weapon or limited");
        }
        lottery.payItem = number(l, "payItem", file, 0, 0, INT32_MAX);
        // Zero means that no item is named, so there is nothing to look up.
        if (lottery.payItem != 0 && !catalog.findItem(lottery.payItem)) bad(file, lottery.name + " is paid with an unknown item");
        lottery.mode = text(l, "mode", file);
        if (lottery.mode.empty()) lottery.mode = "normal";
        lottery.sequence = text(l, "draw", file) == "sequence";
        if (const auto stages = l.FindMember("stages"); stages != l.MemberEnd()) {
            if (!stages->value.IsArray()) bad(file, lottery.name + ": \"stages\" must be a list");
            lottery.stages = readStages(stages->value, file);
            // Set by the presence of the key, so even an empty list overrides the rows chosen by
            // rarity.
            lottery.fixedStages = true;
        }
        if (catalog.find(lottery.name)) bad(file, "lottery " + lottery.name + " listed twice");

        bool complete = true;
        for (const auto& p : list(l, "prizes", file).GetArray()) {
            if (!p.IsObject()) bad(file, lottery.name + ": a prize is an object");
            Prize prize;
            prize.kind = text(p, "kind", file, true);
            prize.weight = static_cast<uint64_t>(number(p, "weight", file, 1, 1, INT32_MAX));
            prize.id = number(p, "id", file, 0, 0, INT32_MAX);
            prize.amount = number(p, "amount", file, 1, 1, INT32_MAX);
            prize.rarity = number(p, "rarity", file, 1, 1, 5);
            prize.picture = text(p, "picture", file);
            prize.skin = text(p, "skin", file);
            prize.name = text(p, "name", file);
            prize.group = text(p, "group", file);
            if (prize.kind == "avator" || prize.kind == "weapon") {
                const bool weapon = prize.kind == "weapon";
                if (!mastersRead) {
                    avatorMaster = readJsonObjectFile(masterDir / "GDT_avator.json");
                    weaponMaster = readJsonObjectFile(masterDir / "GDT_weapon.json");
                    mastersRead = true;
                }
                // Only building the record is forgiven; a master file that cannot be read is
                // reported from above this block and fails the load.
                try {
                    prize.record = makeMasterRecord(weapon ? weaponMaster : avatorMaster, prize.id, weapon,
                                              masterDir / (weapon ? "GDT_weapon.json" : "GDT_avator.json"))
                                       .record;
                } catch (const ServerError&) {
                    complete = false;
                    // The loop goes on, so mistakes in the later prizes are still reported
                    // although this lottery will be left out.
                    continue;
                }
                // The record decides the rarity of an avator or weapon and replaces any "rarity"
                // given with the prize.
                prize.rarity = std::clamp<int64_t>(recordRarity(prize.record), 1, 5);
            } else if (prize.kind == "item") {
                const ItemKind* item = catalog.findItem(prize.id);
                if (!item) bad(file, lottery.name + ": a prize names an unknown item");
                if (prize.name.empty()) prize.name = item->name;
            } else if (prize.kind == "skin") {
                if (prize.skin.empty() || prize.name.empty() || prize.id == 0) bad(file, lottery.name + ": a skin needs id, skin and name");
            } else if (prize.kind == "accessory") {
                if (prize.name.empty() || prize.group.empty() || prize.skin.empty()) {
                    bad(file, lottery.name + ": an accessory needs name, group and skin (its image name)");
                }
            } else if (prize.kind != "ring" && prize.kind != "rainbowRing") {
                bad(file, lottery.name + ": unknown prize kind " + prize.kind);
            }
            // Grows together with the list, so the total is the sum of the weights that draw()
            // walks through.
            lottery.totalWeight += prize.weight;
            lottery.prizes.push_back(std::move(prize));
        }
        // One missing record leaves out the whole lottery. Dropping just that prize would change
        // the other odds: with weights 1, 1 and 2, losing the last would raise the others from 25%
        // to 50%.
        if (!complete || lottery.prizes.empty()) {
            catalog.leftOut.push_back(lottery.name);
            continue;
        }
        catalog.lotteries.push_back(std::move(lottery));
    }
    return catalog;
}

// Before any catalogue is set this makes an empty one, so there is always something to refer to. A
// second call may return a newer catalogue, so work that must be consistent should keep the first
// reference.
const LotteryCatalog& lotteryCatalog() {
    std::lock_guard lock(catalogMutex);
    if (catalogs().empty()) catalogs().push_back(std::make_unique<LotteryCatalog>());
    return *catalogs().back();
}

// Adds the catalogue at the end of the list, where lotteryCatalog() looks; code that holds an
// earlier reference goes on seeing the earlier one.
void setLotteryCatalog(LotteryCatalog catalog) {
    std::lock_guard lock(catalogMutex);
    catalogs().push_back(std::make_unique<const LotteryCatalog>(std::move(catalog)));
}

} // namespace server
