#pragma once

#include "engine/Node.h"

#include <vector>

namespace engine {

class Sprite;

// Shows part of a sprite: a radial sweep clockwise from twelve o'clock about the midpoint, or
// a bar that grows from the midpoint along the change rate (midpoint (0, y) with rate (1, 0):
// fills from the left). Percentage 0–100.
class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    ProgressTimer();
    ~ProgressTimer() override;
    // None without a sprite.
    static ProgressTimer* create(Sprite* sprite);

    void setType(Type type) { type_ = type; }
    Type type() const { return type_; }
    void setPercentage(float percentage);
    float percentage() const { return percentage_; }
    void setMidpoint(const Vec2& midpoint) { midpoint_ = midpoint; }
    const Vec2& midpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate) { barChangeRate_ = rate; }
    const Vec2& barChangeRate() const { return barChangeRate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    Sprite* sprite() const { return sprite_.get(); }
    void setSprite(Sprite* sprite);

    // The shown region as points in the sprite's unit square (0..1 both ways), a convex fan
    // around the first point for radial timers, a rectangle for bars.
    std::vector<Vec2> shownRegion() const;

    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "ProgressTimer"; }
    std::string displayedImageName() const override;

private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::Radial;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
    bool reverse_ = false;
};

} // namespace engine
