/*
 * Builds the pieces of a party display on a panel that the caller supplies: slot frames, tabs, the
 * leader label and the contents of a slot. No state is kept here, and the x positions of frames,
 * tabs and label are measured from the middle of the screen, so they stay centred at any width. A
 * frame from slotFrame is filled, and can be filled again later, by showMember.
 */
#include "windows/PartyPanel.h"

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "widgets/Medal.h"
#include "windows/TwoStateButton.h"

#include <string>

using namespace engine;

namespace partypanel {
namespace {

float halfWidth() { return Director::shared().visibleSize().width / 2; }

void addNumber(Node* parent, int number, Vec2 at)
{
    TKSutil::addNumStr(parent, number, "training_num_%c.png", at, 15, 1.0f, Node::kNoTag, TKSutil::kAlignRight);
}

} // namespace

// On a screen 960 wide slot 0 stands at x 155 and slot 3 at 815.
float slotX(int slot) { return halfWidth() - 325 + 220.0f * static_cast<float>(slot); }

float mainMarkerX(int party) { return halfWidth() - 354 + 116.0f * static_cast<float>(party); }

Sprite* slotFrame(Node* parent, int slot, float y)
{
    Sprite* frame = records::frameSprite(slot == 0 ? "party_avatorframe_leader.png" : "party_avatorframe.png");
    frame->setPosition({slotX(slot), y});
    frame->setCascadeOpacityEnabled(true);
    parent->addChild(frame, 1);
    return frame;
}

void leaderLabel(Node* parent, float y)
{
    Sprite* label = records::frameSprite("party_leader_label.png");
    label->setPosition({halfWidth() - 320, y});
    parent->addChild(label, 10);
}

std::array<TwoStateButton*, 3> tabs(Node* parent, float y)
{
    std::array<TwoStateButton*, 3> all{};
    const float xs[3] = {halfWidth() - 347, halfWidth() - 230, halfWidth() - 113};
    for (size_t i = 0; i < all.size(); ++i) {
        // Picture names count from 1, so index 0 uses party_party1.
        const std::string name = "party_party" + std::to_string(i + 1);
        all[i] = TwoStateButton::create(name + ".png", name + "_selected.png");
        all[i]->setPosition({xs[i], y});
        parent->addChild(all[i], 2);
    }
    return all;
}

Medal* showMember(Sprite* frame, int id)
{
    // Clearing comes first, so the frame can be reused and is left empty for id 0 or an id that
    // does not load.
    frame->removeAllChildren();
    Avator* avator = id > 0 ? Avator::loadFromId(id) : nullptr;
    if (!avator) return nullptr;
    Medal* medal = Medal::createWithAvator(avator, true, true);
    medal->setScale(0.77f);
    medal->setPosition({107, 228});
    // The tag is the character's id. Returning the medal lets the caller hang further marks on it.
    frame->addChild(medal, 1, id);
    Sprite* status = records::frameSprite("party_status.png");
    status->setPosition({105, 65});
    // Under the numbers, which are added after it at the same depth.
    frame->addChild(status, 0);
    addNumber(frame, avator->level, {175, 96});
    addNumber(frame, avator->maxHp, {175, 63});
    addNumber(frame, avator->attack, {175, 29});
    return medal;
}

} // namespace partypanel
