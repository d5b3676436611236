#pragma once

#include "engine/Layer.h"

namespace engine {

class Renderer;

// A layer filled with one colour at its opacity (cascaded like every node's).
class LayerColor : public Layer {
public:
    // The size defaults to the visible window.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    LayerColor(const Color4B& color, const Size& size);

    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "LayerColor"; }

    // Fills the rectangle (0, 0)–size of the space `world` maps from.
    static void fillRect(Renderer& renderer, const Transform& world, const Size& size, const Color4B& color);
};

} // namespace engine
