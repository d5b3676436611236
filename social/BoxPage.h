#pragma once

namespace engine {
class Node;
class Sprite;
}
class ScrollNode;

// The present box's paper, its list container and its home button, which the item page shares.
struct BoxPage {
    static constexpr const char* kAtlas = "present_images.plist";
    ScrollNode* list = nullptr;
    engine::Sprite* home = nullptr;

    static BoxPage build(engine::Node* page);
};
