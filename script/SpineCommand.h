#pragma once

#include "engine/Array.h"
#include "engine/Ref.h"

#include <string>

// One queued skeleton animation of a layer command: [animation, track, count, delay ms,
// random ms, time scale, clear]. count ≥ 1 plays it that many times, −1 loops it, −2 repeats
// it with pauses; other counts do nothing.
class SpineCommand : public engine::Ref {
public:
    static SpineCommand* create();
    SpineCommand* clone() const;

    std::string animation;
    int track = 0;
    int count = 0;
    float delay = 0;
    int random = 0;
    float timeScale = 1;
    bool clear = false;
};

namespace SpineUtil {

// One command per inner array. Missing or mistyped elements take their defaults (time
// scale 1), and entries that are no arrays are skipped.
engine::Array* ParseFromArray(const engine::Array* arrays);
// The same for a JSON text holding an array of arrays; empty for anything else.
engine::Array* Parse(const std::string& json);

} // namespace SpineUtil
