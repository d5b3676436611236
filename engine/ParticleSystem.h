#pragma once

#include "engine/Node.h"

#include <random>
#include <string>
#include <vector>

namespace engine {

class Dictionary;
class Texture;

// Particles from a particle property list: gravity or radius mode, colours, sizes, spins and
// life with their variances, emission rate from count and life, a duration (−1: forever), a
// texture file beside the list or an embedded base64 picture (gzip, zlib or plain PNG).
// Particles live in the parent's space: moving the emitter leaves emitted ones behind.
class ParticleSystem : public Node {
public:
    enum class Mode { Gravity = 0, Radius = 1 };

    ParticleSystem();
    ~ParticleSystem() override;
    // Through the search paths or by full path; none when it cannot be read or has no usable
    // texture.
    static ParticleSystem* create(const std::string& plist);
    static ParticleSystem* createWithDictionary(const Dictionary& values, const std::string& directory = {});

    void stopSystem();
    // Back to the start: no particles, emitting again for the full duration.
    void resetSystem();
    bool isActive() const { return active_; }
    size_t particleCount() const { return particles_.size(); }
    // Removes itself from its parent once it has stopped and its last particle died.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    void setStartColor(const Color4F& color) { startColor_ = color; }
    const Color4F& startColor() const { return startColor_; }
    void setStartColorVar(const Color4F& color) { startColorVar_ = color; }
    void setEndColor(const Color4F& color) { endColor_ = color; }
    float duration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    float emissionRate() const { return emissionRate_; }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    Mode mode() const { return mode_; }
    size_t totalParticles() const { return totalParticles_; }
    Texture* texture() const { return texture_.get(); }
    void setTexture(Texture* texture);
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& blendFunc() const { return blend_; }
    // Seeds the variances, for reproducible runs.
    void setSeed(uint32_t seed) { random_.seed(seed); }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "ParticleSystem"; }
    std::string displayedImageName() const override { return file_; }

private:
    struct Particle {
        Vec2 pos, start;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float life = 0;
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };
    bool load(const Dictionary& values, const std::string& directory);
    void emit();
    float spread(float base, float variance);

    std::vector<Particle> particles_;
    std::mt19937 random_{0x5eed};
    RefPtr<Texture> texture_;
    std::string file_;
    BlendFunc blend_;
    Mode mode_ = Mode::Gravity;
    size_t totalParticles_ = 0;
    float duration_ = -1, elapsed_ = 0, emitCounter_ = 0, emissionRate_ = 0;
    bool active_ = true, autoRemove_ = false;
    float life_ = 1, lifeVar_ = 0, angle_ = 0, angleVar_ = 0;
    Vec2 sourcePos_, sourcePosVar_;
    Color4F startColor_, startColorVar_{0, 0, 0, 0}, endColor_, endColorVar_{0, 0, 0, 0};
    float startSize_ = 1, startSizeVar_ = 0, endSize_ = -1, endSizeVar_ = 0;
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    // Gravity mode.
    Vec2 gravity_;
    float speed_ = 0, speedVar_ = 0, radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0,
          tangentialAccelVar_ = 0;
    bool rotationIsDir_ = false;
    // Radius mode.
    float startRadius_ = 0, startRadiusVar_ = 0, endRadius_ = 0, endRadiusVar_ = 0, rotatePerSecond_ = 0,
          rotatePerSecondVar_ = 0;
};

} // namespace engine
