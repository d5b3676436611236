#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace server {

// Every choice the server leaves to chance goes through this one service. By default it draws
// from OpenSSL's CSPRNG, so no player can predict or replay a draw; with a seed it becomes a
// deterministic generator, for tests that need the same draws on every run.
class RandomService {
public:
    // A value in [0, n) with every value equally likely (rejection sampling, no modulo bias).
    // n must be at least 1.
    uint64_t below(uint64_t n);
    // A uniform 64-bit value.
    uint64_t next();

    // nullopt: the CSPRNG; a value: the deterministic generator from that seed.
    void reseed(std::optional<uint64_t> seed);
    bool deterministic() const;
    // One line for the start-up output.
    std::string describe() const;

private:
    mutable std::mutex mutex_;
    std::optional<uint64_t> seed_;
    uint64_t state_[4] = {};
};

// The process's service; the server configures it once at start.
RandomService& random();

} // namespace server
