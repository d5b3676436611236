#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Real-time work the game is waiting for (a transfer, a page fetch, a file check on a worker).
// The layers that start such work register it here; the test driver lets frames pass until
// none is left, so play scripts never have to guess how long the work takes. The engine knows
// only names, never the kinds of work, so every folder still depends downward.
class IdlingResources {
public:
    // Held while the work runs; releasing it (or destroying it) marks the work done.
    class Busy {
    public:
        Busy() = default;
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        Busy(Busy&& other) noexcept;
        Busy& operator=(Busy&& other) noexcept;
        ~Busy() { release(); }
        void release();
        bool held() const { return id_ != 0; }

    private:
        friend class IdlingResources;
        explicit Busy(uint64_t id) : id_(id) {}
        uint64_t id_ = 0;
    };

    // Registers running work under a name that says what it is ("GdtHttpRequest URL").
    [[nodiscard]] static Busy busy(std::string name);
    static bool idle();
    // What is still running, oldest first.
    static std::vector<std::string> busyNames();
};

} // namespace engine
