#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace server {

// A character or weapon a new player receives: its owned record as JSON text (level 1, no id yet).
struct StarterRecord {
    int64_t baseId = 0;
    std::string record;
};

// A support conversation a new player finds waiting; `unread` marks the operator's messages not yet read.
struct StarterThread {
    std::string title;
    std::vector<std::string> messages;
    bool unread = false;
};

struct StarterPresent {
    std::string kind;
    int64_t amount = 0;
    std::string message;
    int64_t itemId = 0;
};

// A skin or an accessory a new player owns (the test kits dress characters with them).
struct StarterDress {
    int64_t baseId = 0;     // skins: the kind they fit
    std::string name;
    std::string skinName;   // skins
    std::string imageName;  // accessories
    std::string group;      // accessories
};

// What a new account starts with, checked against the content's master data at start-up so that
// a mismatch stops the server instead of creating broken accounts.
struct StarterKit {
    int64_t ring = 0;
    int64_t ringRainbow = 0;
    int64_t key = 0;
    int64_t point = 0;
    std::vector<StarterRecord> avators;       // without "parties", the first four form the main party, leader first
    // "parties": per party (up to three), per slot (up to four), an index into avators or -1.
    std::vector<std::vector<int64_t>> parties;
    std::vector<StarterRecord> weapons;
    std::vector<int64_t> equippedWeapon;      // per avator: index into weapons, or -1
    std::vector<StarterPresent> presents;
    std::vector<std::string> tutorials;       // shown once after the first login
    // Sample players made with each new account, one in each friend list in this order: a
    // friend, a request sent, a request received, the last search result (the play setup).
    std::vector<std::string> sampleFriends;
    std::vector<StarterThread> supportThreads;
    std::vector<StarterDress> skins;
    std::vector<StarterDress> accessories;
};

// A JSON object file; ServerError when it cannot be read or is no object.
rapidjson::Document readJsonObjectFile(const std::filesystem::path& file);
// The master entry of `baseId` (27 elements, or 23 for a weapon) copied and set to a fresh
// level-1 record; ServerError when the master data has no such entry.
StarterRecord makeMasterRecord(const rapidjson::Document& master, int64_t baseId, bool isWeapon,
                               const std::filesystem::path& masterFile);

// `masterDir` holds "GDT_avator.json" and "GDT_weapon.json" (the content's set folder).
StarterKit loadStarterKit(const std::filesystem::path& starterFile, const std::filesystem::path& masterDir);

} // namespace server
