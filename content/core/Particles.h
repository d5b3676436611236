#pragma once

#include <string>

namespace content {

struct ParticleSpec {
    std::string name;            // file name, e.g. "UnLock.plist"
    std::string texture;         // picture file next to it
    std::string set = {};        // the content set that serves it; empty: an application file
    int emitterType = 0;         // 0 gravity, 1 radius
    int maxParticles = 60;
    double duration = -1;        // -1 = runs until stopped
    double lifespan = 1.0, lifespanVariance = 0.3;
    double angle = 90, angleVariance = 30;
    double speed = 120, speedVariance = 40;
    double gravityX = 0, gravityY = -80;
    double sourceVarianceX = 10, sourceVarianceY = 10;
    double startSize = 24, finishSize = 4;
    double maxRadius = 120, minRadius = 0, rotatePerSecond = 180;
    double start[4] = {1, 1, 1, 1}, startVariance[4] = {0, 0, 0, 0};
    double finish[4] = {1, 1, 1, 0};
    int blendSource = 770;       // GL_SRC_ALPHA
    int blendDestination = 1;    // GL_ONE: additive sparkle
};

std::string particlePlist(const ParticleSpec& spec);

} // namespace content
