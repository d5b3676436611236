#pragma once

#include "records/Accessory.h"
#include "windows/DressSelect.h"

// The accessory picker: "なし" and the player's accessories of the character's group.
class AccessorySelect : public DressSelectOf<Accessory> {
public:
    static AccessorySelect* create(int characterId, engine::Ref* target, Answer answer);
    // The player's accessories of that group, in the player state's order.
    static std::vector<engine::RefPtr<Accessory>> fitting(const std::string& group);

    void accessorySave(engine::Ref* reply) { saved(reply); }
    std::string kindName() const override { return "AccessorySelect"; }

protected:
    void loadChoices(Avator& character, int& worn) override;
    void dress(Avator& copy, int index) const override;
    void fillRequest(engine::Dictionary& request, int index) const override;

private:
    AccessorySelect() = default;
};
