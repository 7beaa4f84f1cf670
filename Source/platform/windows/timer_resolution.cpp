// The system timer's period, which the sleeps and waits are rounded to.
#include <windows.h>
#include <mmsystem.h>

#include "platform/timer_resolution.h"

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
