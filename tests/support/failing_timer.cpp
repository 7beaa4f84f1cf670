// The system's timer functions as on a system that cannot tell its timer
// periods; linked into a test engine in place of the real ones.
#include "platform/timer_resolution.h"

bool timer_period_range(uint32_t*, uint32_t*)
{
    return false;
}

bool timer_period_begin(uint32_t)
{
    return true;
}

void timer_period_end(uint32_t) {}
