#include "platform/control_wait.h"

#include <windows.h>

// An auto-reset event: control_wake sets it, control_wait takes it, so a wake
// is never lost between two waits. Made before any thread starts. Input is
// not waited on here (a pipe handle cannot be): the input reader wakes the
// control loop when it has read.
static const HANDLE wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);

void control_wait(int ms, bool)
{
    if (wake_event)
        WaitForSingleObjectEx(wake_event, DWORD(ms), TRUE);
    else
        SleepEx(DWORD(ms), TRUE);
}

void control_wake()
{
    if (wake_event)
        SetEvent(wake_event);
}
