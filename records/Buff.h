#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Node;
}

// A timed effect on one fighter (kinds 1 to 40) or on the whole battle (50, 60), counted
// down once a turn.
class Buff : public engine::Ref {
public:
    enum Kind {
        kDamageUp = 1,
        kCriticalUp = 2,
        kDamageDown = 10,
        kGoad = 11,
        kRegenerate = 20,
        kPoison = 30,
        kNoReduce = 40,
        kAnswer = 50,
        kAttributeChange = 60,
    };

    static Buff* create(int kind, int value, int turns);

    // The skeleton name of the kind's effect; empty for kinds without a picture (the
    // battle-wide ones and kinds a script invents).
    static std::string effectName(int kind);
    // A skeleton node that plays the kind's effect once and then removes itself from its
    // parent; none when the kind has no picture or its files are missing. The caller adds
    // it to the fighter at depth 500.
    engine::Node* buffEffect() const;
    // The same for an effect by its skeleton name (the heal and power pictures of skills).
    static engine::Node* effectNamed(const std::string& name);

    int kind = 0;
    int value = 0;
    int turns = 0; // turns left
};
