/*
 * Builds keyframe tables in code for figures, accessories and effects, each returned as a new map
 * from animation name to timelines. The figure's kind decides how much a humanoid gets: Home has a
 * single resting motion, Small stops after idle and win, and other kinds go on to running, being
 * hit, dying and attacking. No state is shared between calls.
 */
#include "content/core/FigureAnimations.h"

#include <algorithm>

namespace content {

std::map<std::string, Animation> humanoidAnimations(const FigureSpec& spec)
{
    std::map<std::string, Animation> out;
    // Three keys that leave the offset and come back to it, so the motion repeats without a jump:
    // swing(1.6f, 4) gives 0 at time 0, 4 at 0.8 and 0 at 1.6.
    auto swing = [](float period, float amplitude, float offset = 0) {
        return std::vector<MotionKey>{{0, offset}, {period / 2, offset + amplitude}, {period, offset}};
    };
    if (spec.kind == FigureKind::Home) {
        Animation& a = out["body_normal"];
        a.translate["torso"] = {{0, 0, 0}, {0.8f, 0, 8}, {1.6f, 0, 0}};
        a.rotate["head"] = swing(1.6f, 4);
        a.rotate["armL"] = swing(1.6f, -6);
        a.rotate["armR"] = swing(1.6f, 6);
        return out;
    }
    {
        Animation& a = out["idle"];
        a.translate["torso"] = {{0, 0, 0}, {0.5f, 0, 5}, {1.0f, 0, 0}};
        a.rotate["armL"] = swing(1.0f, 5);
        a.rotate["armR"] = swing(1.0f, -5);
    }
    {
        Animation& a = out["win"];
        // The jump is over at 0.5; the last key holds the hip still while the raised arms stay up
        // until 1.0.
        a.translate["hip"] = {{0, 0, 0}, {0.25f, 0, 40}, {0.5f, 0, 0}, {1.0f, 0, 0}};
        a.rotate["armR"] = {{0, 0}, {0.25f, 150}, {1.0f, 150}};
        a.rotate["armL"] = {{0, 0}, {0.25f, -150}, {1.0f, -150}};
    }
    // From here on a Small figure gets nothing, so its attackAnimations are not read.
    if (spec.kind == FigureKind::Small)
        return out;
    {
        Animation& a = out["run"];
        a.rotate["legL"] = {{0, 30}, {0.3f, -30}, {0.6f, 30}};
        a.rotate["legR"] = {{0, -30}, {0.3f, 30}, {0.6f, -30}};
        a.rotate["armL"] = {{0, -25}, {0.3f, 25}, {0.6f, -25}};
        a.rotate["armR"] = {{0, 25}, {0.3f, -25}, {0.6f, 25}};
        // The hip rises twice per cycle, at 0.15 and 0.45, midway between the keys where the legs
        // are furthest apart.
        a.translate["hip"] = {{0, 0, 0}, {0.15f, 0, 10}, {0.3f, 0, 0}, {0.45f, 0, 10}, {0.6f, 0, 0}};
    }
    {
        Animation& a = out["damege"];
        a.rotate["torso"] = {{0, 0}, {0.1f, -15}, {0.4f, 0}};
        a.translate["root"] = {{0, 0, 0}, {0.1f, -30, 0}, {0.4f, 0, 0}};
        for (const char* slot : {"torso", "head"})
            a.color[slot] = {{0, {255, 255, 255, 255}}, {0.1f, {255, 90, 90, 255}}, {0.4f, {255, 255, 255, 255}}};
    }
    {
        Animation& a = out["dead"];
        // Unlike the looping motions this one ends away from its start: the figure lies turned by
        // 90 and lowered by 110 just as the slots below reach alpha 0. A slot left out of that
        // list would stay visible.
        a.rotate["hip"] = {{0, 0}, {0.5f, 80}, {0.8f, 90}};
        a.translate["hip"] = {{0, 0, 0}, {0.5f, 0, -80}, {0.8f, 0, -110}};
        for (const char* slot : {"legL", "legR", "armL", "torso", "head", "armR", "weapon"})
            a.color[slot] = {{0, {255, 255, 255, 255}}, {0.8f, {255, 255, 255, 0}}};
    }
    std::vector<std::string> attacks = spec.attackAnimations;
    // attack_slash_01 is added when the spec lacks it, so even an empty list yields one attack.
    if (std::find(attacks.begin(), attacks.end(), "attack_slash_01") == attacks.end())
        attacks.push_back("attack_slash_01");
    for (const std::string& name : attacks) {
        Animation& a = out[name];
        // Variation by name so different attacks look different; the blow always lands at the peak.
        float reach = name.find("throw") != std::string::npos ? 0.0f : 80.0f;
        float lift = name.find("magic") != std::string::npos ? 40.0f : 0.0f;
        // The root holds its furthest point from 0.3 to 0.5, which brackets the hit at 0.4. A
        // slash moves 80 forward with no lift, while a name containing "throw" stays in place.
        a.translate["root"] = {{0, 0, 0}, {0.3f, reach, lift}, {0.5f, reach, lift}, {0.8f, 0, 0}};
        a.rotate["armR"] = {{0, 0}, {0.25f, 140}, {0.4f, -70}, {0.8f, 0}};
        a.rotate["torso"] = {{0, 0}, {0.25f, 8}, {0.4f, -10}, {0.8f, 0}};
        // The time equals the arm's -70 key above; move both together. Events are appended while
        // tracks are assigned, so names in the list need to be distinct.
        a.events.push_back({0.4f, "hit"});
    }
    return out;
}

std::map<std::string, Animation> accessoryAnimations()
{
    std::map<std::string, Animation> out;
    Animation& a = out["idle"];
    a.rotate["fx"] = {{0, -8}, {0.6f, 8}, {1.2f, -8}};
    // The accessory bobs between 330 and 338, in step with the rotation, and both end where they
    // began.
    a.translate["fx"] = {{0, 0, 330}, {0.6f, 0, 338}, {1.2f, 0, 330}};
    return out;
}

std::map<std::string, Animation> effectAnimations()
{
    std::map<std::string, Animation> out;
    Animation& a = out["effect"];
    // Growth, turn and fade all end at 0.6, when the effect is fully transparent. The last keys
    // differ from the first, so it is shaped to play once.
    a.scale["fx"] = {{0, 0.2f, 0.2f}, {0.3f, 1.2f, 1.2f}, {0.6f, 1.6f, 1.6f}};
    a.rotate["fx"] = {{0, 0}, {0.6f, 90}};
    a.color["fx"] = {{0, {255, 255, 255, 255}}, {0.3f, {255, 255, 255, 220}}, {0.6f, {255, 255, 255, 0}}};
    return out;
}


} // namespace content
