// Monotonic and wall clocks.
#pragma once
#include <cstdint>

// Monotonic clock in nanoseconds.
uint64_t monotonic_ns();
// Monotonic clock in seconds.
double monotonic_seconds();
// Wall-clock seconds since the epoch.
int64_t wall_clock_seconds();
