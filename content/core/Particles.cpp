/*
 * Turns a particle spec into the property-list text of an emitter. Keys and values go through one
 * PlistWriter in a fixed sequence, so equal specs give equal text. Settings the spec has no field
 * for are written as zero, and the values for both emitter types are written whatever
 * `emitterType` says.
 */
#include "content/core/Particles.h"

#include "content/core/PlistWriter.h"

namespace content {

std::string particlePlist(const ParticleSpec& s)
{
    PlistWriter w;
    w.beginDict();
    // A property-list dictionary is a flat run of key and value pairs, so the key has to be
    // written directly before its value.
    auto real = [&](const char* k, double v) {
        w.key(k);
        w.real(v);
    };
    auto integer = [&](const char* k, long long v) {
        w.key(k);
        w.integer(v);
    };
    real("angle", s.angle);
    real("angleVariance", s.angleVariance);
    integer("blendFuncDestination", s.blendDestination);
    integer("blendFuncSource", s.blendSource);
    w.key("configName");
    w.string(s.name);
    real("duration", s.duration);
    integer("emitterType", s.emitterType);
    static const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
    // Builds keys such as "finishColorRed"; the temporary string lives until the call returns,
    // which is long enough for c_str().
    for (int i = 0; i < 4; ++i) {
        real((std::string("finishColor") + channels[i]).c_str(), s.finish[i]);
        real((std::string("finishColorVariance") + channels[i]).c_str(), 0);
    }
    real("finishParticleSize", s.finishSize);
    real("finishParticleSizeVariance", 0);
    real("gravityx", s.gravityX);
    real("gravityy", s.gravityY);
    integer("maxParticles", s.maxParticles);
    real("maxRadius", s.maxRadius);
    real("maxRadiusVariance", 0);
    real("minRadius", s.minRadius);
    real("minRadiusVariance", 0);
    real("particleLifespan", s.lifespan);
    real("particleLifespanVariance", s.lifespanVariance);
    real("radialAccelVariance", 0);
    real("radialAcceleration", 0);
    real("rotatePerSecond", s.rotatePerSecond);
    real("rotatePerSecondVariance", 0);
    real("rotationEnd", 0);
    real("rotationEndVariance", 0);
    real("rotationStart", 0);
    real("rotationStartVariance", 0);
    real("sourcePositionVariancex", s.sourceVarianceX);
    real("sourcePositionVariancey", s.sourceVarianceY);
    real("sourcePositionx", 0);
    real("sourcePositiony", 0);
    real("speed", s.speed);
    real("speedVariance", s.speedVariance);
    for (int i = 0; i < 4; ++i) {
        real((std::string("startColor") + channels[i]).c_str(), s.start[i]);
        real((std::string("startColorVariance") + channels[i]).c_str(), s.startVariance[i]);
    }
    real("startParticleSize", s.startSize);
    // The size spread is derived rather than set: a start size of 24 varies by 6, so changing the
    // start size changes both.
    real("startParticleSizeVariance", s.startSize / 4);
    real("tangentialAccelVariance", 0);
    real("tangentialAcceleration", 0);
    w.key("textureFileName");
    w.string(s.texture);
    w.endDict();
    return w.finish();
}

} // namespace content
