/*
 * Simulates and draws a particle emitter configured from a property list. load() copies the list
 * into base values with variances and finds a texture, and the create functions return null if
 * that fails. Once the node enters, update() runs on the scheduler: it emits new particles, then
 * ages and moves the live ones and drops the dead, and draw() turns each survivor into one
 * textured quad. emit() works out per-second rates of change for a particle, so update() only has
 * to add them scaled by dt.
 */
#include "engine/ParticleSystem.h"

#include "engine/Base64.h"
#include "engine/Dictionary.h"
#include "engine/FileUtils.h"
#include "engine/Plist.h"
#include "engine/TextureCache.h"
#include "engine/render/Decompress.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;
// Lists with absurd counts must not exhaust memory.
constexpr size_t kMaxParticles = 10000;

uint8_t channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Keeps the trailing slash, so "fx/fire.plist" gives "fx/". A path without a slash gives an empty
// string, and load() then skips the lookup beside the list.
std::string directoryOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

ParticleSystem::ParticleSystem() { setAnchorPoint({0.5f, 0.5f}); }
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::setTexture(Texture* texture) { texture_ = texture; }

ParticleSystem* ParticleSystem::create(const std::string& plist)
{
    std::string path = FileUtils::shared().fullPathForFilename(plist);
    if (path.empty()) return nullptr;
    RefPtr<Dictionary> values = loadPlistDictionary(path);
    if (!values) return nullptr;
    auto* system = makeAutoreleased<ParticleSystem>();
    // Set before load(), which may use it in the cache key of an embedded picture.
    system->file_ = plist;
    return system->load(*values, directoryOf(path)) ? system : nullptr;
}

ParticleSystem* ParticleSystem::createWithDictionary(const Dictionary& values, const std::string& directory)
{
    auto* system = makeAutoreleased<ParticleSystem>();
    return system->load(values, directory) ? system : nullptr;
}

bool ParticleSystem::load(const Dictionary& d, const std::string& directory)
{
    auto f = [&](const char* key, double fallback = 0) { return float(d.getNumber(key, fallback)); };
    auto color = [&](const char* prefix) {
        std::string p(prefix);
        return Color4F{f((p + "Red").c_str()), f((p + "Green").c_str()), f((p + "Blue").c_str()), f((p + "Alpha").c_str())};
    };
    double count = d.getNumber("maxParticles");
    // Written as a negated comparison so that NaN is refused along with counts below 1. The cap is
    // then applied while the value is still a double, since converting an out-of-range double to
    // size_t is undefined.
    if (!(count >= 1)) return false;
    totalParticles_ = size_t(std::min(count, double(kMaxParticles)));
    particles_.reserve(totalParticles_);
    angle_ = f("angle"), angleVar_ = f("angleVariance");
    duration_ = f("duration", -1);
    blend_ = {uint32_t(d.getInt("blendFuncSource", 770)), uint32_t(d.getInt("blendFuncDestination", 771))};
    startColor_ = color("startColor"), startColorVar_ = color("startColorVariance");
    endColor_ = color("finishColor"), endColorVar_ = color("finishColorVariance");
    startSize_ = f("startParticleSize"), startSizeVar_ = f("startParticleSizeVariance");
    // A negative finish size tells emit() to keep each particle at its start size; a missing key
    // means the same.
    endSize_ = f("finishParticleSize", -1), endSizeVar_ = f("finishParticleSizeVariance");
    sourcePos_ = {f("sourcePositionx"), f("sourcePositiony")};
    sourcePosVar_ = {f("sourcePositionVariancex"), f("sourcePositionVariancey")};
    startSpin_ = f("rotationStart"), startSpinVar_ = f("rotationStartVariance");
    endSpin_ = f("rotationEnd"), endSpinVar_ = f("rotationEndVariance");
    mode_ = d.getInt("emitterType") == 1 ? Mode::Radius : Mode::Gravity;
    gravity_ = {f("gravityx"), f("gravityy")};
    speed_ = f("speed"), speedVar_ = f("speedVariance");
    radialAccel_ = f("radialAcceleration"), radialAccelVar_ = f("radialAccelVariance");
    tangentialAccel_ = f("tangentialAcceleration"), tangentialAccelVar_ = f("tangentialAccelVariance");
    rotationIsDir_ = d.getBool("rotationIsDir");
    startRadius_ = f("maxRadius"), startRadiusVar_ = f("maxRadiusVariance");
    endRadius_ = f("minRadius"), endRadiusVar_ = f("minRadiusVariance");
    rotatePerSecond_ = f("rotatePerSecond"), rotatePerSecondVar_ = f("rotatePerSecondVariance");
    life_ = std::max(0.0f, f("particleLifespan")), lifeVar_ = f("particleLifespanVariance");
    // 100 particles that live 2 seconds give 50 a second, which about fills the pool in one
    // lifetime. With a lifespan of 0 the division is avoided and the count itself is the rate.
    emissionRate_ = life_ > 0 ? float(totalParticles_) / life_ : float(totalParticles_);

    std::string textureName = d.getString("textureFileName");
    auto& cache = TextureCache::shared();
    if (!textureName.empty()) {
        // A name in the list is read beside it first; only a plain name may fall back to the
        // search paths, so a list cannot point outside its directory by "..".
        if (!directory.empty() && FileUtils::isConfinedRelativePath(textureName))
            texture_ = cache.addImage(directory + textureName);
        if (!texture_ && textureName.find('/') == std::string::npos) texture_ = cache.addImage(textureName);
    }
    std::string embedded = d.getString("textureImageData");
    // The embedded picture is decoded only when no file gave a texture and the cache has none
    // under this key. A decoding step that fails leaves texture_ null, which makes load() return
    // false.
    if (!texture_ && !embedded.empty()) {
        std::string key = "particle:" + (textureName.empty() ? file_ : textureName) + ":" + std::to_string(embedded.size());
        texture_ = cache.textureForKey(key);
        if (!texture_) {
            std::string compact;
            for (char c : embedded)
                if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
            if (auto bytes = base64Decode(compact))
                if (auto png = decompressIfPacked(*bytes))
                    if (RefPtr<Image> image = Image::createWithData(reinterpret_cast<const uint8_t*>(png->data()), png->size()))
                        texture_ = cache.addImage(image.get(), key);
        }
    }
    return texture_ != nullptr;
}

// Each call draws from random_, even with a variance of 0, so adding or reordering calls changes
// what a seeded run produces. A base of 90 with variance 10 gives values from 80 to 100.
float ParticleSystem::spread(float base, float variance)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    return base + variance * unit(random_);
}

void ParticleSystem::emit()
{
    Particle p;
    p.life = std::max(0.0f, spread(life_, lifeVar_));
    p.pos = {spread(sourcePos_.x, sourcePosVar_.x), spread(sourcePos_.y, sourcePosVar_.y)};
    p.start = position();
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    Color4F start{clamp01(spread(startColor_.r, startColorVar_.r)), clamp01(spread(startColor_.g, startColorVar_.g)),
                  clamp01(spread(startColor_.b, startColorVar_.b)), clamp01(spread(startColor_.a, startColorVar_.a))};
    Color4F end{clamp01(spread(endColor_.r, endColorVar_.r)), clamp01(spread(endColor_.g, endColorVar_.g)),
                clamp01(spread(endColor_.b, endColorVar_.b)), clamp01(spread(endColor_.a, endColorVar_.a))};
    p.color = start;
    // Changes are stored per second: a colour channel going from 1 to 0 over 2 seconds gets −0.5.
    // A particle without life gets rates of 0 and is dropped by the same update.
    float inv = p.life > 0 ? 1 / p.life : 0;
    p.deltaColor = {(end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv, (end.a - start.a) * inv};
    p.size = std::max(0.0f, spread(startSize_, startSizeVar_));
    float endSize = endSize_ < 0 ? p.size : std::max(0.0f, spread(endSize_, endSizeVar_));
    p.deltaSize = (endSize - p.size) * inv;
    p.rotation = spread(startSpin_, startSpinVar_);
    p.deltaRotation = (spread(endSpin_, endSpinVar_) - p.rotation) * inv;
    float a = spread(angle_, angleVar_) * kRadians;
    if (mode_ == Mode::Gravity) {
        float s = spread(speed_, speedVar_);
        p.dir = {std::cos(a) * s, std::sin(a) * s};
        p.radialAccel = spread(radialAccel_, radialAccelVar_);
        p.tangentialAccel = spread(tangentialAccel_, tangentialAccelVar_);
        // The minus turns the counter-clockwise angle into the clockwise one used for rotation.
        // Moving straight up gives −90, which draw() negates again, so the picture's right side
        // points up.
        if (rotationIsDir_) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kRadians;
    } else {
        p.radius = spread(startRadius_, startRadiusVar_);
        p.deltaRadius = (spread(endRadius_, endRadiusVar_) - p.radius) * inv;
        p.angle = a;
        // Holds radians per second, in spite of the field's name, because update() adds it to an
        // angle in radians.
        p.degreesPerSecond = spread(rotatePerSecond_, rotatePerSecondVar_) * kRadians;
    }
    particles_.push_back(p);
}

void ParticleSystem::stopSystem()
{
    // Live particles stay and play out their lives; only emission ends.
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem()
{
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::update(float dt)
{
    if (dt < 0) dt = 0;
    if (active_ && emissionRate_ > 0) {
        // Seconds between two particles. At 50 a second this is 0.02; starting from an empty
        // counter, a dt of 0.05 emits two and leaves about 0.01 for the next update.
        float rate = 1.0f / emissionRate_;
        if (particles_.size() < totalParticles_) emitCounter_ += dt;
        while (particles_.size() < totalParticles_ && emitCounter_ > rate) {
            emit();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        if (duration_ >= 0 && elapsed_ > duration_) stopSystem();
    }
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) {
            // The last particle fills the gap and i stays put, so the moved one is handled next.
            // This avoids shifting the vector but changes the drawing order.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (mode_ == Mode::Gravity) {
            Vec2 radial;
            float length = p.pos.length();
            if (length > 0) radial = p.pos * (1 / length);
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The position is rebuilt from angle and radius, so the one picked in emit() is
            // replaced. Because of the signs, angle 0 with radius 10 puts the particle at (−10,
            // 0).
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt, p.color.b + p.deltaColor.b * dt,
                   p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    if (!active_ && particles_.empty() && autoRemove_ && parent()) {
        // Removal may drop the last outside reference, so this one keeps the object alive until
        // the block ends.
        RefPtr<ParticleSystem> self(this);
        unscheduleUpdate();
        removeFromParent(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const Transform& world)
{
    if (!texture_ || particles_.empty()) return;
    unsigned opacity = displayedOpacity();
    // If an unscaled, unrotated emitter went from x 100 to 150, start − here is −50, which cancels
    // the shift that world now carries.
    Vec2 here = position();
    float tw = float(texture_->pixelWidth()), th = float(texture_->pixelHeight());
    // The particle size is the quad's width: size 32 with a 64 by 128 texture draws 32 by 64.
    float aspect = tw > 0 ? th / tw : 1;
    DrawState state;
    state.texture = texture_.get();
    state.blend = blend_;
    for (const Particle& p : particles_) {
        // Emitted particles stay where they were emitted when the system moves.
        Vec2 centre = p.pos + (p.start - here);
        float half = p.size / 2;
        float r = -p.rotation * kRadians;
        float c = std::cos(r), s = std::sin(r);
        Vec2 corners[4] = {{-half, -half * aspect}, {half, -half * aspect}, {-half, half * aspect}, {half, half * aspect}};
        Quad q;
        // corners, v and uv share one order (bottom-left, bottom-right, top-left, top-right) and
        // must change together.
        Vertex* v[4] = {&q.bl, &q.br, &q.tl, &q.tr};
        const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
        for (int k = 0; k < 4; ++k) {
            Vec2 local(centre.x + corners[k].x * c - corners[k].y * s, centre.y + corners[k].x * s + corners[k].y * c);
            Vec2 w = world.apply(local);
            *v[k] = {w.x, w.y, 0, channel(p.color.r), channel(p.color.g), channel(p.color.b),
                     uint8_t((channel(p.color.a) * opacity + 127) / 255), uv[k][0], uv[k][1]};
        }
        renderer.drawQuad(q, state);
    }
}

} // namespace engine
