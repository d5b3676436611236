/*
 * Exercises particle systems end to end: property lists are built in memory, written to a
 * temporary folder on the search path, loaded by name and stepped with update(), and two tests
 * also read back rendered pixels. sparks() gives a base set of values that tests alter as needed
 * before plist() turns it into XML, and gzip() packs the embedded texture for the one test that
 * wants it compressed. The fixture encodes a small white PNG, so drawn colours come from the
 * particles. Time advances only through the explicit update() calls, which makes the particle
 * counts predictable.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/Base64.h"
#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/render/Decompress.h"
#include "engine/render/Texture.h"

#include <cstdlib>
#include <map>

extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int length, int* outLength, int quality);

using namespace engine;

namespace {

// The compressor yields a zlib stream, so its wrapper is cut off and a gzip header and trailer are
// put round the same deflate data.
std::string gzip(const std::string& bytes)
{
    int length = 0;
    unsigned char* z = stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                                          int(bytes.size()), &length, 8);
    // zlib's 2-byte header and 4-byte checksum around the raw deflate stream.
    std::string raw(reinterpret_cast<char*>(z) + 2, size_t(length - 6));
    std::free(z);
    // The explicit length of 10 matters: the header holds zero bytes, and a plain C string would
    // end after the first three.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += raw;
    // A gzip trailer carries a checksum and the unpacked length. Both are zero here, so this data
    // loads only through a reader that does not compare them.
    out += std::string(8, '\0');
    return out;
}

std::string plist(const std::map<std::string, std::string>& values)
{
    std::string body;
    for (const auto& [key, value] : values) {
        // The first character picks the element: "-1" becomes a real, "spark.png" a string. Base64
        // textures stay strings because PNG data encodes to iVBO... and gzip data to H4sI....
        // Nothing is escaped, so values must hold no angle brackets or ampersands.
        bool number = !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-');
        body += "<key>" + key + "</key>" + (number ? "<real>" + value + "</real>" : "<string>" + value + "</string>");
    }
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

std::map<std::string, std::string> sparks(const std::string& textureData)
{
    // Speed and gravity are zero, so particles of emitter type 0 stay where they were born and the
    // pixel at the emitter can be tested.
    return {{"maxParticles", "10"}, {"particleLifespan", "1"}, {"particleLifespanVariance", "0"},
            {"duration", "0.5"}, {"emitterType", "0"}, {"speed", "0"}, {"gravityx", "0"}, {"gravityy", "0"},
            {"startParticleSize", "8"}, {"finishParticleSize", "-1"}, {"startColorRed", "1"},
            {"startColorGreen", "1"}, {"startColorBlue", "1"}, {"startColorAlpha", "1"}, {"finishColorRed", "1"},
            {"finishColorGreen", "1"}, {"finishColorBlue", "1"}, {"finishColorAlpha", "1"},
            {"blendFuncSource", "770"}, {"blendFuncDestination", "771"}, {"textureImageData", textureData}};
}

class Particles : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        Image white(2, 2);
        for (int i = 0; i < 4; ++i) white.setRgbaAt(i % 2, i / 2, rgba(255, 255, 255));
        auto bytes = white.encodePNG();
        png_.assign(bytes.begin(), bytes.end());
        FileUtils::shared().addSearchPath(dir_.path(), true);
    }
    void TearDown() override
    {
        // The search path and file lookups are shared by the whole process; left in place, they
        // would point later tests at a folder that is gone.
        FileUtils::shared().removeSearchPath(dir_.path());
        FileUtils::shared().purgeCachedEntries();
        RenderFixture::TearDown();
    }
    std::string png_;
    TempDir dir_;
};

} // namespace

TEST_F(Particles, EmitsAtTheRateThenFinishesAndRemovesItself)
{
    dir_.write("sparks.plist", plist(sparks(base64Encode(gzip(png_)))));
    RefPtr<Node> parent = Node::create();
    ParticleSystem* system = ParticleSystem::create("sparks.plist");
    ASSERT_TRUE(system) << "gzip-packed embedded texture";
    EXPECT_EQ(system->texture()->contentSize(), Size(2, 2));
    EXPECT_FLOAT_EQ(system->emissionRate(), 10);  // 10 particles over a life of 1 s
    system->setAutoRemoveOnFinish(true);
    system->setPosition({32, 32});
    parent->addChild(system);

    // 0.25 s at 10 a second is 2.5 particles, of which two are whole.
    system->update(0.25f);
    EXPECT_EQ(system->particleCount(), 2u);
    system->update(0.3f);  // past the 0.5 s duration: emitting stops
    EXPECT_FALSE(system->isActive());
    size_t emitted = system->particleCount();
    // The full 0.5 s allows five; the bound of four leaves room for rounding at the cut-off.
    EXPECT_GE(emitted, 4u);

    beginFrame();
    parent->visit(*renderer_, Transform());
    Image* image = endFrame();
    EXPECT_EQ(hex(at(image, 32, 32)), hex(rgba(255, 255, 255)));
    EXPECT_EQ(hex(at(image, 5, 5)), hex(rgba(0, 0, 0)));

    // The clock reaches 1.05 s. Particles born late in the first 0.5 s have not lived their full
    // second, so the system must stay attached.
    system->update(0.5f);
    EXPECT_EQ(system->parent(), parent.get()) << "still has live particles";
    // At 1.65 s even a particle born in the second step, which ended at 0.55 s, has outlived its
    // second.
    system->update(0.6f);
    EXPECT_EQ(system->particleCount(), 0u);
    EXPECT_EQ(parent->childCount(), 0u) << "removed itself when finished";
}

TEST_F(Particles, StopResetStartColourAndTextureSources)
{
    auto values = sparks(base64Encode(png_));  // plain PNG, not packed
    values["duration"] = "-1";
    dir_.write("plain.plist", plist(values));
    RefPtr<ParticleSystem> system = ParticleSystem::create("plain.plist");
    ASSERT_TRUE(system);
    system->setStartColor({0.9173116f, 0.6300697f, 0.4334848f, 1});
    // Two seconds is twice the lifespan, so early particles have died and been replaced by the
    // time the count is checked.
    for (int i = 0; i < 20; ++i) system->update(0.1f);
    EXPECT_TRUE(system->isActive()) << "a duration of -1 runs until stopped";
    EXPECT_GE(system->particleCount(), system->totalParticles() - 1) << "emission keeps up with deaths";
    system->stopSystem();
    // Longer than one lifespan, so nothing emitted before the stop can survive.
    system->update(1.1f);
    EXPECT_EQ(system->particleCount(), 0u);
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    // 0.15 s gives 1.5 particles, so exactly one after the restart.
    system->update(0.15f);
    EXPECT_EQ(system->particleCount(), 1u);

    // A texture file named in the list is read beside it.
    dir_.write("spark.png", png_);
    values.erase("textureImageData");
    values["textureFileName"] = "spark.png";
    dir_.write("file.plist", plist(values));
    EXPECT_TRUE(ParticleSystem::create("file.plist"));

    struct Broken {
        const char* what;
        std::string key, value;
    };
    for (const Broken& b : {Broken{"no texture anywhere", "textureFileName", "missing.png"},
                            Broken{"outside its folder", "textureFileName", "../spark.png"},
                            Broken{"no particles", "maxParticles", "0"}}) {
        // A fresh copy with one key overridden, so each case differs from the loadable list in a
        // single value.
        auto broken = values;
        broken[b.key] = b.value;
        dir_.write("broken.plist", plist(broken));
        EXPECT_EQ(ParticleSystem::create("broken.plist"), nullptr) << b.what;
    }
    EXPECT_EQ(ParticleSystem::create("no-such.plist"), nullptr);
    // A correct gzip header followed by bytes that do not inflate. The length of 27 is 10 header
    // bytes, 16 of text and the terminator, and it keeps the embedded zeros.
    EXPECT_FALSE(decompressIfPacked(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff garbage garbage", 27)));
}

TEST_F(Particles, RadiusModeCirclesTheEmitter)
{
    auto values = sparks(base64Encode(png_));
    values["emitterType"] = "1";
    // Equal radii keep the distance from the emitter constant while the particles turn.
    values["maxRadius"] = "20";
    values["minRadius"] = "20";
    values["rotatePerSecond"] = "90";
    dir_.write("ring.plist", plist(values));
    RefPtr<ParticleSystem> ring = ParticleSystem::create("ring.plist");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->mode(), ParticleSystem::Mode::Radius);
    ring->setPosition({32, 32});
    ring->setStartColor({1, 0, 0, 1});
    ring->setEndColor({1, 0, 0, 1});
    ring->update(0.15f);
    ring->update(0.25f);
    beginFrame();
    ring->visit(*renderer_, Transform());
    Image* image = endFrame();
    int lit = 0, near = 0, red = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (at(image, x, y) != rgba(0, 0, 0)) {
                ++lit;
                red += at(image, x, y) == rgba(255, 0, 0);
                // Measured from the pixel's centre. An 8-unit square reaches about 5.7 units from
                // its middle (4 × √2), so a band of 7 holds it at any angle.
                float r = Vec2(x + 0.5f - 32, y + 0.5f - 32).length();
                if (r > 20 - 7 && r < 20 + 7) ++near;
            }
    // Without this, a blank frame would satisfy both equalities below with zeros.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(near, lit) << "every particle sits on the 20-unit circle";
    EXPECT_EQ(red, lit) << "in the start colour set by code";
}
