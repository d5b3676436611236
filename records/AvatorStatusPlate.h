#pragma once

#include "engine/Node.h"

#include <functional>

class Avator;

// The plate over a fighter that shows its hit-point and skill bars. The battle screen owns
// the plate's looks and registers the maker; the character only drives the bars.
class AvatorStatusPlate : public engine::Node {
public:
    // Move the bar towards `percent` (by a step per call, or at once); true when it is there.
    virtual bool updateHp(float percent, bool atOnce) = 0;
    virtual bool updateSkill(float percent, bool atOnce) = 0;
    // The turns left until a plain enemy attacks.
    virtual void updateAt(int turns) = 0;

    // mode 0: the normal plate, 1: the boss plate. None when nothing is registered.
    using Maker = std::function<AvatorStatusPlate*(Avator* fighter, int mode)>;
    static void setMaker(Maker maker) { maker_() = std::move(maker); }
    static AvatorStatusPlate* make(Avator* fighter, int mode) { return maker_() ? maker_()(fighter, mode) : nullptr; }

private:
    static Maker& maker_()
    {
        static Maker maker;
        return maker;
    }
};
