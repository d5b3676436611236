#pragma once

#include "records/AvatorSkin.h"
#include "windows/DressSelect.h"

// The skin picker: "標準" and the player's skins of the character's kind.
class SkinSelect : public DressSelect {
public:
    static SkinSelect* create(int characterId, engine::Ref* target, Answer answer);
    // The player's skins that fit characters of that kind, in the player state's order.
    static std::vector<engine::RefPtr<AvatorSkin>> fitting(int baseId);

    void skinSave(engine::Ref* reply) { saved(reply); }
    const AvatorSkin* choice(int index) const { return choices_.at(static_cast<size_t>(index)).get(); }
    std::string kindName() const override { return "SkinSelect"; }

protected:
    void loadChoices(Avator& character, int& worn) override;
    int choiceTotal() const override { return static_cast<int>(choices_.size()); }
    std::string choiceName(int index) const override { return choice(index)->displayName; }
    void dress(Avator& copy, int index) const override;
    void fillRequest(engine::Dictionary& request, int index) const override;

private:
    SkinSelect() = default;
    std::vector<engine::RefPtr<AvatorSkin>> choices_;
};
