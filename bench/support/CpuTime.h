#pragma once
// The CPU time the calling thread has used, in nanoseconds: what the A/B benchmarks compare, so
// that other work on a busy machine inflates a figure little.
#include <ctime>

inline double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}
