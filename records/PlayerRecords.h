#pragma once

namespace engine {
class Array;
}

// What records need of the player's state. The player state sits above the records, so it
// registers itself here when it is made; records never include it.
class PlayerRecords {
public:
    virtual ~PlayerRecords() = default;

    // Owned characters and weapons, as the server last listed them (never none).
    virtual engine::Array* ownedAvators() const = 0;
    virtual engine::Array* ownedWeapons() const = 0;
    // Speed factor of battle animations: 1 normal, 0.5 fast.
    virtual float currentBattleSpeed() const = 0;

    // The registered source; none until the player state exists (tests register their own).
    static PlayerRecords* shared() { return slot(); }
    static void setShared(PlayerRecords* source) { slot() = source; }

private:
    static PlayerRecords*& slot()
    {
        static PlayerRecords* source = nullptr;
        return source;
    }
};
