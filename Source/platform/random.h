// The engine's one random generator, shared by every thread: search-thread
// seeds, network noise seeds, node-limit jitter, book picks. Its own
// arithmetic, so a seed gives the same numbers on every system.
#pragma once
#include <cstdint>

// Restarts the sequence from seed.
void engine_srand(uint32_t seed);
// The next number of the sequence, 0..32767; any thread may draw.
int engine_rand();
