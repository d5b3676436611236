/*
 * Draws random 64-bit values from OpenSSL or, once a seed is set, from a repeatable xoshiro256**
 * sequence. Ranged draws are built on the raw ones, and one mutex guards the seed and the four
 * state words. A seeded draw advances that state, so equal seeds give equal results only for the
 * same order of calls.
 */
#include "server/core/RandomService.h"

#include <openssl/rand.h>

#include "server/core/ServerError.h"

namespace server {
namespace {

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// `k` must be 1 to 63; at 0 the right shift would be by 64, which is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

uint64_t RandomService::next() {
    std::lock_guard lock(mutex_);
    if (!seed_) {
        uint64_t value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
            throw ServerError("the system random generator failed");
        }
        return value;
    }
    // xoshiro256**
    uint64_t* s = state_;
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    // Taken before s[1] changes; the updates below depend on their order.
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// Must not hold the mutex here, since next() locks it for each draw and it is not recursive.
uint64_t RandomService::below(uint64_t n) {
    if (n == 0) throw ServerError("random range is empty");
    // Values at or above the largest multiple of n are drawn again, so every remainder is
    // equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    // For n = 10 the limit is UINT64_MAX - 5, so the top six values are redrawn.
    for (;;) {
        const uint64_t value = next();
        if (value < limit) return value % n;
    }
}

void RandomService::reseed(std::optional<uint64_t> seed) {
    std::lock_guard lock(mutex_);
    seed_ = seed;
    if (seed) {
        uint64_t x = *seed;
        // The four mixed words come from different counters, so they cannot all be zero, a state
        // xoshiro would never leave.
        for (auto& word : state_) word = splitmix(x);
    }
}

bool RandomService::deterministic() const {
    std::lock_guard lock(mutex_);
    return seed_.has_value();
}

std::string RandomService::describe() const {
    std::lock_guard lock(mutex_);
    return seed_ ? "random: DETERMINISTIC generator, seed " + std::to_string(*seed_) + " (for tests only)"
                 : "random: system CSPRNG";
}

RandomService& random() {
    static RandomService service;
    return service;
}

} // namespace server
