#pragma once

// The CPU time of the whole benchmark process (every thread: the database thread, the pool, the main thread), so
// that work done off the main thread is counted, and a loaded machine's waits are not.

#include <sys/resource.h>

namespace tessaly::bench {

inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) { return double(time.tv_sec) * 1000.0 + double(time.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace tessaly::bench
