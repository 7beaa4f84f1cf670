// The small system services of Windows: memory, standard streams and the
// timer period.
#include <cstdio>
#include <malloc.h>
#include <windows.h>
#include <mmsystem.h>

#include "platform/memory.h"
#include "platform/std_streams.h"
#include "platform/timer_resolution.h"

void* aligned_block_alloc(size_t align, size_t bytes)
{
    return _aligned_malloc(bytes, align);
}

void aligned_block_free(void* block)
{
    _aligned_free(block);
}

// The C library here has no line buffering (it buffers fully instead), so
// standard output is unbuffered: each printed piece is written at once.
// Writing to a closed pipe fails with an error; there is no signal to ignore.
void std_streams_setup()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

bool timer_period_range(uint32_t* min_ms, uint32_t* max_ms)
{
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR)
        return false;
    *min_ms = caps.wPeriodMin;
    *max_ms = caps.wPeriodMax;
    return true;
}

bool timer_period_begin(uint32_t ms)
{
    return timeBeginPeriod(ms) == TIMERR_NOERROR;
}

void timer_period_end(uint32_t ms)
{
    timeEndPeriod(ms);
}
