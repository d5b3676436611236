#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace server {

// An item the lottery, the shop or a present can hand out: the 8-element item array's fixed parts.
struct ItemKind {
    int64_t id = 0;
    std::string image;       // icon key: "present_icon_" + image + ".png"
    std::string name;        // code text, shown as the item's name
    std::string description;
};

// One prize of a lottery and its weight in the draw.
struct Prize {
    std::string kind;     // avator, weapon, ring, rainbowRing, item, skin, accessory
    int64_t id = 0;       // avator/weapon baseId, item id, skin baseId
    int64_t amount = 0;   // ring, rainbowRing, item
    int64_t rarity = 1;   // shown rarity (avator/weapon: the record's own)
    std::string picture;  // item, skin, accessory: a file of the GDT set
    std::string skin;     // skin: the skeleton skin name
    std::string name;     // skin, accessory: display name
    std::string group;    // accessory: which characters it fits
    std::string record;   // avator, weapon: the fresh level-1 record (JSON text)
    uint64_t weight = 0;
};

// A stage of the staged draw: door, lock, opened, effect flags.
struct Stage {
    int64_t door = 1;
    int64_t lock = 1;
    bool opened = false;
    int64_t flags = 0;
};

struct Lottery {
    std::string name;
    int64_t price = 0;
    std::string category;   // avator, weapon, limited
    int64_t payItem = 0;    // 0: keys
    std::string mode;       // speech picture of the draw
    std::vector<Prize> prizes;
    // Test lotteries give their prizes in list order instead of by weight, and may fix the stages.
    bool sequence = false;
    bool fixedStages = false;
    std::vector<Stage> stages;
    bool test = false;
    uint64_t totalWeight = 0;

    // The line-up [kind, baseId text] and the rates text, both made from `prizes`, so what the
    // player is shown is what the draw uses.
    std::string rateText() const;
    // The prize of draw `index` (counted from 0 within one request): by weight from the random
    // service, or the list in order for a sequence lottery.
    const Prize& draw(size_t index) const;
};

struct ShopOffer {
    int64_t id = 0;        // sent back as "itemId"
    std::string name;
    std::string picture;   // GDT file base name
    int64_t price = 0;     // keys
    int64_t item = 0;      // the item given
    int64_t amount = 1;
    bool limited = false;  // sold once per player
};

// The lotteries, the shop and the items, loaded once at start from the server's data file and
// checked against the content's master data.
struct LotteryCatalog {
    std::vector<Lottery> lotteries;
    std::vector<ShopOffer> shop;
    std::map<int64_t, ItemKind> items;
    std::vector<int64_t> duplicateRings = {9, 10, 30, 50, 100}; // by rarity 1..5
    std::map<int64_t, std::vector<Stage>> stagesByRarity;       // opened stages, then the shut one
    std::vector<std::string> leftOut;                           // lotteries whose records the content lacks

    const Lottery* find(const std::string& name) const;
    const ShopOffer* findOffer(int64_t id) const;
    const ItemKind* findItem(int64_t id) const;
    int64_t ringsForDuplicate(int64_t rarity) const;
    std::vector<Stage> stagesFor(const Lottery& lottery, int64_t bestRarity) const;
};

// `masterDir` holds GDT_avator.json and GDT_weapon.json. Test lotteries are kept only with
// `withTests`. A lottery naming a record the master data lacks is left out (listed in leftOut);
// a malformed file is a ServerError.
LotteryCatalog loadLotteryCatalog(const std::filesystem::path& file, const std::filesystem::path& masterDir,
                                  bool withTests);

// The catalogue the commands use; the server sets it at start.
const LotteryCatalog& lotteryCatalog();
void setLotteryCatalog(LotteryCatalog catalog);

} // namespace server
