#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server {

// What one dropping enemy gives when its battle is cleared.
struct BattleDrop {
    std::string kind; // "ring", "key" or "item"
    int64_t amount = 0;
    int64_t itemId = 0;
};

// A question as the client receives it, with the number the results are reported under.
struct CatalogQuestion {
    std::string json;           // the question object, sent as is
    std::optional<int64_t> quizId; // absent for a deliberately broken test question
};

// One battle area of the content: where it lies, what opens it, and what its battle holds.
struct BattleArea {
    std::string areaId;
    std::string map;                   // quest map id; the clear flag is map_areaId_clear
    std::vector<std::string> previous; // one of these cleared shows the area (none: always)
    bool locked = false;               // needs the flag areaId_unlock
    std::vector<std::string> missions; // mission types, for the accepted mission flag keys
    bool hostile = false;              // a deliberately broken battle: only with --test-control
    std::string battleDat;             // the "battleDat" object as JSON text
    std::vector<int64_t> normal, hard, majority; // question keys, handed out in this order
    int64_t rewardRing = 0;
    int64_t rewardExp = 0;
    std::vector<BattleDrop> drops;
};

// A support member offered by "extraMember" that no account stands behind.
struct SampleMember {
    int64_t memberId = 0;
    std::string name;
    int64_t secondsSinceLogin = 0;
    double organization = 0;
    std::string avatorJson; // the 27-element support character, weapon included
    int64_t avatorId = 0;
};

// The battles the content generator compiled (server/battles.json beside the served folder),
// checked once at start-up so that a broken file stops the server.
class BattleCatalog {
public:
    BattleCatalog() = default;
    // `masterDir` holds GDT_avator.json and GDT_weapon.json, which the sample members are made from.
    static BattleCatalog load(const std::filesystem::path& file, const std::filesystem::path& masterDir);

    const BattleArea* area(const std::string& areaId) const;
    const CatalogQuestion* question(int64_t key) const;
    const std::vector<SampleMember>& members() const { return members_; }
    bool empty() const { return areas_.empty(); }

private:
    std::map<std::string, BattleArea> areas_;
    std::map<int64_t, CatalogQuestion> questions_;
    std::vector<SampleMember> members_;
};

// Where the catalog lies when --battles is not given: server/battles.json next to the content
// folder (the generator writes serve/ and server/ side by side).
std::filesystem::path defaultBattleCatalog(const std::filesystem::path& contentDir);

} // namespace server
