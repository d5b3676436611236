/*
 * Provides separate random streams: the Rand48 arithmetic, a replaceable source behind random32,
 * and a Mersenne Twister for shuffling. The shared objects are function-local statics, built at
 * first use.
 */
#include "engine/Random.h"

#include <cstdlib>
#include <ctime>

namespace engine {

namespace {

constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kIncrement = 0xB;
constexpr uint64_t kMask = (1ULL << 48) - 1;

std::function<uint32_t()>& random32Source()
{
    static std::function<uint32_t()> source;
    return source;
}

} // namespace

void Rand48::setSeed(uint32_t seed)
{
    // Seed 1 gives state 0x1330E.
    state_ = (uint64_t(seed) << 16 | 0x330E) & kMask;
}

uint32_t Rand48::next()
{
    // Wrapping at 64 bits does no harm, as only the low 48 are kept.
    state_ = (kMultiplier * state_ + kIncrement) & kMask;
    // Dropping 17 of 48 bits leaves 31.
    return uint32_t(state_ >> 17);
}

Rand48& Rand48::shared()
{
    static Rand48 generator(static_cast<uint32_t>(std::time(nullptr)));
    return generator;
}

uint32_t random32()
{
    if (auto& source = random32Source()) return source();
    return ::arc4random();
}

uint32_t random32Modulo(uint32_t n)
{
    return n == 0 ? 0 : random32() % n;
}

void setRandom32Source(std::function<uint32_t()> source)
{
    random32Source() = std::move(source);
}

std::mt19937& shuffleGenerator()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace engine
