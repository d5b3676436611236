#pragma once

#include <array>

namespace engine {
class Node;
class Sprite;
}
class Medal;
class TwoStateButton;

// The party panel the formation page and the member choice before a battle share: four slot
// frames side by side (the first for the leader), the three party tabs, the main-party marker,
// and a slot's character with its level, hit points and attack.
namespace partypanel {

float slotX(int slot);
float mainMarkerX(int party);
// The frame of a slot at height y, added to `parent`.
engine::Sprite* slotFrame(engine::Node* parent, int slot, float y);
void leaderLabel(engine::Node* parent, float y);
// The tabs of parties 1 to 3 at height y, none chosen.
std::array<TwoStateButton*, 3> tabs(engine::Node* parent, float y);
// Empties the frame and shows the owned character `id` in it; none (and an empty frame) when
// the slot is empty or the character is no longer owned.
Medal* showMember(engine::Sprite* frame, int id);

} // namespace partypanel
