#pragma once

#include "engine/Node.h"

namespace engine {

// The root of what the director shows; as large as the visible window.
class Scene : public Node {
public:
    static Scene* create();
    Scene();
    std::string kindName() const override { return "Scene"; }
};

} // namespace engine
