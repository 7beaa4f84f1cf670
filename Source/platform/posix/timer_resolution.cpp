// The system timer's period, which the sleeps and waits are rounded to.
#include "platform/timer_resolution.h"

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
