/*
 * Draws a layer as one untextured quad in its node colour and opacity. fillRect() is static and
 * takes all it needs as arguments, so other code can fill a rectangle without a layer.
 */
#include "engine/LayerColor.h"

#include "engine/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

LayerColor* LayerColor::create(const Color4B& color)
{
    return makeAutoreleased<LayerColor>(color, Director::shared().visibleSize());
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return makeAutoreleased<LayerColor>(color, Size(width, height));
}

LayerColor::LayerColor(const Color4B& color, const Size& size)
{
    setColor({color.r, color.g, color.b});
    // Alpha is kept as the node's opacity, so draw() gets it back through displayedOpacity().
    setOpacity(color.a);
    setContentSize(size);
}

void LayerColor::draw(Renderer& renderer, const Transform& world)
{
    const Color3B& c = color();
    fillRect(renderer, world, contentSize(), {c.r, c.g, c.b, displayedOpacity()});
}

void LayerColor::fillRect(Renderer& renderer, const Transform& world, const Size& size, const Color4B& color)
{
    // Nothing is submitted for a fully transparent colour or an empty size.
    if (color.a == 0 || size.width <= 0 || size.height <= 0) return;
    auto corner = [&](float x, float y) {
        Vec2 p = world.apply({x, y});
        Vertex v;
        v.x = p.x;
        v.y = p.y;
        v.r = color.r;
        v.g = color.g;
        v.b = color.b;
        v.a = color.a;
        return v;
    };
    Quad quad{corner(0, 0), corner(size.width, 0), corner(0, size.height), corner(size.width, size.height)};
    renderer.drawQuad(quad, DrawState{});
}

} // namespace engine
