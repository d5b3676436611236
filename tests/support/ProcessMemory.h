#pragma once

#include <cstdint>

namespace testsupport {

// This process's peak resident memory (VmHWM) in bytes, -1 when it cannot be read.
int64_t peakResidentBytes();
// Starts a new peak from the present resident size; false when the system does not allow it
// (the peak then still counts from earlier).
bool resetPeakResident();

} // namespace testsupport
