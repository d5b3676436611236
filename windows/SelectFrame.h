#pragma once

#include "engine/Node.h"

namespace engine {
class Sprite;
}
class ScrollNode;

// The frame the full-screen pickers share: the picker sized to the screen over the select
// backdrop, the scrolling list clipped below the title line, and the back button.
struct SelectFrame {
    ScrollNode* list = nullptr;
    engine::Sprite* back = nullptr;
};
SelectFrame buildSelectFrame(engine::Node& picker);

// A picker's title, sliding in from the left as it fades in.
void addSelectTitle(engine::Node& picker, const char* frame, int tag = engine::Node::kNoTag);
