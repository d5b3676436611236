/*
 * Raises the process's soft descriptor limit towards its hard limit and returns the soft limit, or
 * -1 when the limits cannot be read.
 */
#include "server/core/OpenFileLimit.h"

#include <sys/resource.h>

#include <fstream>

namespace server {

long long raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    rlim_t wanted = limit.rlim_max;
    if (wanted == RLIM_INFINITY) {
        // An unlimited hard limit still stops at the kernel's per-process ceiling.
        std::ifstream ceiling("/proc/sys/fs/nr_open");
        long long value = 0;
        wanted = ceiling >> value && value > 0 ? static_cast<rlim_t>(value) : 1048576;
    }
    if (limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        // A refused raise leaves limit untouched, so the old soft limit is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<long long>(limit.rlim_cur);
}

} // namespace server
