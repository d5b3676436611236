// Particle property lists (the texture beside them is valid), then a second of emission.
#include "engine/Dictionary.h"
#include "engine/ParticleSystem.h"
#include "engine/Plist.h"
#include "engine/Ref.h"
#include "tests/fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Written once per process; the property list is the only part that varies.
    static const std::string texture = fuzz::writeScratch("particle.png", fuzz::tinyPng());
    // The cast gives null when parsing fails or the root isn't a dictionary, and the input is then
    // skipped.
    auto* values = dynamic_cast<engine::Dictionary*>(engine::parsePlist(fuzz::text(data, size)));
    if (values) {
        if (engine::ParticleSystem* system = engine::ParticleSystem::createWithDictionary(*values, fuzz::scratchDir())) {
            // A fixed seed lets a failing input replay the same way.
            system->setSeed(1);
            for (int frame = 0; frame < 30; ++frame) system->update(1 / 30.0f);
        }
    }
    engine::AutoreleasePool::drain();
    return 0;
}
