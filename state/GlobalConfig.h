#pragma once

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Ref.h"
#include "records/EventDat.h"
#include "records/Item.h"
#include "records/Member.h"
#include "records/PlayerRecords.h"

#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

// The player's state as the server last reported it, the local settings kept in
// "config.dat", and the values pages hand to each other across scene changes. One instance
// for the life of the process.
class GlobalConfig : public PlayerRecords {
public:
    static GlobalConfig* sharedObject();

    // Reads "config.dat" from `directory` (created when missing). The program uses
    // sharedObject, which passes the writable directory; tests and tools make their own.
    explicit GlobalConfig(std::string directory);
    ~GlobalConfig() override;
    GlobalConfig(const GlobalConfig&) = delete;
    GlobalConfig& operator=(const GlobalConfig&) = delete;

    // The support member chosen for the next battle (a Member record). Setting retains the
    // new one and releases the old one; the same object again changes nothing.
    virtual Member* getExtraMember() const { return extraMember_.get(); }
    virtual void setExtraMember(Member* member) { extraMember_.reset(member); }

    // Replaces "config.dat" atomically. False when it cannot be written: the state stays in
    // memory and the old file, if any, stays as it was.
    bool saveObject();
    // The exact bytes saveObject writes.
    std::string configText() const;
    const std::string& configPath() const { return configPath_; }

    // How the last start found "config.dat". An unreadable or unparsable file is renamed
    // (kept for inspection) and the start values are used.
    enum class ConfigLoad { Missing, Loaded, SetAside };
    ConfigLoad configLoad() const { return configLoad_; }
    const std::string& setAsidePath() const { return setAsidePath_; }

    // Applies a parsed server reply: only the keys present, and each only when its JSON type
    // is the expected one; the rest keeps its value. Saves the file afterwards.
    void updateUserInfo(const rapidjson::Value& reply);
    // updateUserInfo, then the quest result window for "questComplete" (closing it calls
    // `selector`), or else the tutorials listed in "tutorial".
    void updateUserInfoQuestSelector(const rapidjson::Value& reply, engine::Node* node, std::function<void()> selector);

    // Raid stamina 0..3: one point per 1800 seconds since lastUseStamina.
    int stamina() const { return stamina(now()); }
    int stamina(int64_t now) const;
    // Seconds until the stamina is full, and until the trap cool-down ends; 0 when past.
    int64_t staminaFullIn(int64_t now) const;
    int64_t trapCoolDownLeft(int64_t now) const;
    // [⌊o/100⌋ × 0.5, ⌊o/100⌋ × 0.5, ⌊o/1000⌋] of organization.
    std::array<float, 3> organizationPower() const;

    // The item made from the last matching entry of `items`; none when nothing matches.
    Item* findItemById(int id) const;
    Item* findItem(const std::string& code) const;

    // Shows the tutorial window for the key once (without force), recording it in
    // tutorialFlg; with force it always shows it and leaves the flag alone. `onClose` runs
    // when the window closes.
    void tutorial(const std::string& key, std::function<void()> onClose, bool force);
    void tutorial(const std::string& key, bool force) { tutorial(key, nullptr, force); }
    // Shows the talk pictures and records the key, shown before or not.
    void talk(const std::string& key, const std::vector<std::string>& files);

    // Merges one event entry: an event already listed takes only the new progress values
    // (points and new-boss count); a new one is appended.
    void setEventDat(const engine::Array* entry);

    // The windows and displays this state opens; the screens that own them fill these in.
    // A tutorial with no window to show counts as closed at once.
    struct Presenters {
        std::function<void(const std::string& key, std::function<void()> onClose)> showTutorial;
        std::function<void(const std::vector<std::string>& files)> showTalk;
        std::function<void(engine::Array* questComplete, engine::Node* node, std::function<void()> onClose)> showQuestResult;
        // The menu bar redraws its status (it counts currencies up from the prev* values).
        std::function<void()> refreshMenuStatus;
    };
    Presenters presenters;

    // Seconds since 1970; tests replace it.
    std::function<int64_t()> clock;
    int64_t now() const;

    // PlayerRecords
    engine::Array* ownedAvators() const override { return avators.get(); }
    engine::Array* ownedWeapons() const override { return weapons.get(); }
    float currentBattleSpeed() const override { return battleSpeed; }

    // Members in the order of the player state; containers are never none.
    engine::RefPtr<engine::Dictionary> downloadCompleteFlg;
    engine::RefPtr<engine::Array> presents;
    engine::RefPtr<engine::Array> thread;
    uint32_t friendId = 0;
    uint32_t lastUpdate = 0;
    std::string userId;
    std::string userName;
    int point = 0;
    int ring = 0;
    int ringRainbow = 0;
    int key = 0;
    // 4294967295 (−1 in 32 bits) records a failed download.
    uint32_t catalogVersion = 0;
    // The version the downloader compares with: signed, so the failed-download mark reads −1,
    // older than any set, and the next start checks every file.
    int downloaderVersion() const { return static_cast<int32_t>(catalogVersion); }
    float organization = 0;
    engine::RefPtr<engine::Array> party;
    int mainParty = 0;
    engine::RefPtr<engine::Array> avators;
    engine::RefPtr<engine::Array> weapons;
    engine::RefPtr<engine::Array> skins;
    engine::RefPtr<engine::Array> accessories;
    engine::RefPtr<engine::Array> items;
    engine::RefPtr<engine::Dictionary> clearFlg;
    engine::RefPtr<engine::Dictionary> lastAreaId;
    engine::RefPtr<engine::Array> friends;
    std::string token;
    std::vector<engine::RefPtr<EventDat>> events;
    uint32_t lastUseStamina = 0;
    int lastUseTrap = 0;
    std::string backgroundImage = "base_title";
    std::string backgroundParticle;
    bool backgroundAvator = true;
    engine::RefPtr<engine::Dictionary> tutorialFlg;
    int lastInfo = 0;
    bool showInfo = true;
    engine::RefPtr<engine::Dictionary> pageParams;
    float battleSpeed = 1;
    uint32_t partyIdx = 0;
    // The quest block being played (a StoryBlock record).
    engine::RefPtr<engine::Ref> storyBlock;
    std::string storyMapId;
    uint32_t sortAttribute = 15;
    uint32_t sortType = 1000;
    uint32_t sortOrder = 1;
    uint32_t showStatus = 11;
    uint32_t weaponSortAttribute = 15;
    uint32_t weaponSortType = 1004;
    uint32_t weaponSortOrder = 1;
    std::string lastShowNews;
    int prevRing = 0;
    int prevRingRainbow = 0;
    int prevKey = 0;

private:
    void loadObject();
    void applyConfig(const rapidjson::Value& config);

    std::string configPath_;
    ConfigLoad configLoad_ = ConfigLoad::Missing;
    std::string setAsidePath_;
    engine::RefPtr<Member> extraMember_;
};
