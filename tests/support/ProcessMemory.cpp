/*
 * Reads and resets the process's peak resident memory through Linux's /proc. Resetting before a
 * piece of work and reading after it gives the peak since the reset.
 */
#include "tests/support/ProcessMemory.h"

#include <fstream>
#include <string>

namespace testsupport {

int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // "VmHWM:    2048 kB" loses its 6-character label, stoll skips the blanks and stops at the
    // unit, and 2048 * 1024 gives 2097152 bytes.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    // Also reached when the file cannot be opened, as the loop then reads nothing.
    return -1;
}

bool resetPeakResident()
{
    // "5" resets the peak resident size (Linux 4.0 and later).
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    // Flushing makes the write happen now, so a refusal by the kernel shows in the stream state
    // returned below.
    refs.flush();
    return static_cast<bool>(refs);
}

} // namespace testsupport
