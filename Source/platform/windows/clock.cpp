/*
 * Derives monotonic time from the performance counter and wall time from the C library.
 */
#include "platform/clock.h"

#include <ctime>
#include <windows.h>

uint64_t monotonic_ns()
{
    // The frequency is fixed while the system runs, so one query is enough.
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return uint64_t(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // At 10 MHz, 25000000 ticks give 2 s plus 5000000 * 10^9 / 10^7 = 500000000 ns.
    uint64_t ticks = uint64_t(now.QuadPart);
    // Whole seconds and the rest apart, so the product cannot overflow.
    return ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
}

double monotonic_seconds()
{
    return double(monotonic_ns()) * 1e-9;
}

int64_t wall_clock_seconds()
{
    return int64_t(std::time(nullptr));
}
