#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace engine {

// The 48-bit linear congruential generator (the lrand48 family) for presentation effects.
// Its own state, so effects cannot disturb other users of the C library's generator.
class Rand48 {
public:
    explicit Rand48(uint32_t seed = 0) { setSeed(seed); }
    // Same state layout as srand48: the seed is the high 32 bits, 0x330E the low 16.
    void setSeed(uint32_t seed);
    // 31 random bits: [0, 2^31).
    uint32_t next();
    // next() / 2^31: uniform in [0, 1).
    double uniform() { return next() / 2147483648.0; }

    // The program's instance; seeded with the time at first use, reseeded at launch.
    static Rand48& shared();

private:
    uint64_t state_ = 0;
};

// Self-seeding 32-bit generator for game chances.
uint32_t random32();
// random32() % n; 0 when n is 0, so an empty list can never divide by zero.
uint32_t random32Modulo(uint32_t n);
// Tests replace the source with a scripted one; an empty function restores the system's.
void setRandom32Source(std::function<uint32_t()> source);

// MT19937 seeded once from the system's random device, for the answer shuffle.
std::mt19937& shuffleGenerator();

} // namespace engine
