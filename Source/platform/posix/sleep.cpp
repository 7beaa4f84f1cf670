/*
 * Sleeps and yields through the POSIX calls.
 */
#include "platform/sleep.h"

#include <sched.h>
#include <time.h>

void sleep_ms(int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in ts, so the loop sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void yield_thread()
{
    sched_yield();
}
