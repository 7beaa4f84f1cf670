#include "platform/random.h"

#include <atomic>

// A counter stepped by the golden ratio and a mixing function of it
// (splitmix64): one atomic add per draw, so threads that draw at the same
// time take distinct steps without a lock.
constexpr uint64_t RANDOM_STEP = 0x9E3779B97F4A7C15ull;

static std::atomic<uint64_t> random_state;

void engine_srand(uint32_t seed)
{
    random_state.store(seed, std::memory_order_relaxed);
}

int engine_rand()
{
    uint64_t z = random_state.fetch_add(RANDOM_STEP, std::memory_order_relaxed) + RANDOM_STEP;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return int(z >> 49);
}
