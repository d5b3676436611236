#pragma once

#include <chrono>
#include <cstddef>

namespace engine {

// Every bound on an enemy script, with its default. A load and each call start afresh.
struct ScriptLimits {
    // Everything the interpreter holds, scripts and library together.
    size_t memoryBytes = 16u << 20;
    // What a loaded script may keep between runs; more is dropped so the next one has room.
    size_t retainedBytes = 4u << 20;
    long long instructionsPerCall = 20'000'000;
    // Wall-clock time per load or call (the setting luaDeadlineMs); zero checks no clock.
    std::chrono::milliseconds deadline{50};
    // The hook runs every this many instructions on a small heap...
    int hookInterval = 1000;
    // ...and more often as scripts' data grows, since one instruction (a concatenation, a
    // string function) may touch all of it: data bytes × interval stay under this. Zero: fixed.
    size_t workBytesPerCheck = 16u << 20;
    // Pattern functions run to the end in C, so they are refused beforehand when the subject
    // or the pattern is long or the estimated backtracking is large.
    size_t patternSubjectBytes = 64u << 10;
    size_t patternBytes = 256;
    double patternWork = 1e7;
    // table.sort also runs in C.
    size_t sortElements = 1u << 16;
};

} // namespace engine
