#pragma once

#include "records/AvatorSkin.h"
#include "windows/DressSelect.h"

// The skin picker: "標準" and the player's skins of the character's kind.
class SkinSelect : public DressSelectOf<AvatorSkin> {
public:
    static SkinSelect* create(int characterId, engine::Ref* target, Answer answer);
    // The player's skins that fit characters of that kind, in the player state's order.
    static std::vector<engine::RefPtr<AvatorSkin>> fitting(int baseId);

    void skinSave(engine::Ref* reply) { saved(reply); }
    std::string kindName() const override { return "SkinSelect"; }

protected:
    void loadChoices(Avator& character, int& worn) override;
    void dress(Avator& copy, int index) const override;
    void fillRequest(engine::Dictionary& request, int index) const override;

private:
    SkinSelect() = default;
};
