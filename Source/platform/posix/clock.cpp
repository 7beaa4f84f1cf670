/*
 * Reads the monotonic clock as whole nanoseconds, from which the seconds are derived, and the wall
 * clock through the C library.
 */
#include "platform/clock.h"

#include <ctime>

uint64_t monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

double monotonic_seconds()
{
    return double(monotonic_ns()) * 1e-9;
}

int64_t wall_clock_seconds()
{
    return int64_t(std::time(nullptr));
}
