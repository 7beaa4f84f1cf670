/*
 * Sleeps and yields through Win32; the sleep is alertable, so a queued asynchronous call can end
 * it early.
 */
#include "platform/sleep.h"

#include <windows.h>

void sleep_ms(int ms)
{
    SleepEx(DWORD(ms), TRUE);
}

void yield_thread()
{
    SwitchToThread();
}
