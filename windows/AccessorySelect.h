#pragma once

#include "records/Accessory.h"
#include "windows/DressSelect.h"

// The accessory picker: "なし" and the player's accessories of the character's group.
class AccessorySelect : public DressSelect {
public:
    static AccessorySelect* create(int characterId, engine::Ref* target, Answer answer);
    // The player's accessories of that group, in the player state's order.
    static std::vector<engine::RefPtr<Accessory>> fitting(const std::string& group);

    void accessorySave(engine::Ref* reply) { saved(reply); }
    const Accessory* choice(int index) const { return choices_.at(static_cast<size_t>(index)).get(); }
    std::string kindName() const override { return "AccessorySelect"; }

protected:
    void loadChoices(Avator& character, int& worn) override;
    int choiceTotal() const override { return static_cast<int>(choices_.size()); }
    std::string choiceName(int index) const override { return choice(index)->displayName; }
    void dress(Avator& copy, int index) const override;
    void fillRequest(engine::Dictionary& request, int index) const override;

private:
    AccessorySelect() = default;
    std::vector<engine::RefPtr<Accessory>> choices_;
};
