#pragma once

#include "content/core/Canvas.h"
#include "content/core/SpineFigure.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace content {

// One key of a bone timeline.
struct MotionKey {
    float time;
    float a; // angle, or x
    float b = 0; // y
};

// One animation: bone timelines keyed by bone, then optional slot colours and events.
struct Animation {
    std::map<std::string, std::vector<MotionKey>> rotate, translate, scale;
    std::map<std::string, std::vector<std::pair<float, Rgba>>> color;
    std::vector<std::pair<float, std::string>> events;
};

// The motions of each kind of figure, by animation name.
std::map<std::string, Animation> humanoidAnimations(const FigureSpec& spec);
std::map<std::string, Animation> accessoryAnimations();
std::map<std::string, Animation> effectAnimations();

} // namespace content
