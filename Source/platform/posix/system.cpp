// The small system services of Linux: memory, standard streams and the
// timer period.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/memory.h"
#include "platform/std_streams.h"
#include "platform/timer_resolution.h"

void* aligned_block_alloc(size_t align, size_t bytes)
{
    return std::aligned_alloc(align, bytes);
}

void aligned_block_free(void* block)
{
    std::free(block);
}

void std_streams_setup()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
}

// Linux timers are fine-grained already: any period is accepted and none
// needs beginning.
bool timer_period_range(uint32_t* min_ms, uint32_t* max_ms)
{
    *min_ms = 1;
    *max_ms = 1000000;
    return true;
}

bool timer_period_begin(uint32_t)
{
    return true;
}

void timer_period_end(uint32_t) {}
