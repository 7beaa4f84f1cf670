#include "platform/control_wait.h"

#include <windows.h>

// A wake flag under a slim lock with its condition: control_wake sets it,
// control_wait takes it, so a wake is never lost between two waits. Both are
// plain words, ready before any thread starts; unlike an event they are no
// object of the system's, whose every set and wait is a system call (under
// the emulator a round trip to its server, slow while many search threads
// fill the processors).
// Input is not waited on here (a pipe handle cannot be): the input reader
// wakes the control loop when it has read.
static SRWLOCK wake_lock = SRWLOCK_INIT;
static CONDITION_VARIABLE wake_cond = CONDITION_VARIABLE_INIT;
static bool woken;

void control_wait(int ms, bool)
{
    AcquireSRWLockExclusive(&wake_lock);
    if (!woken)
        SleepConditionVariableSRW(&wake_cond, &wake_lock, DWORD(ms), 0);
    woken = false;
    ReleaseSRWLockExclusive(&wake_lock);
}

void control_wake()
{
    AcquireSRWLockExclusive(&wake_lock);
    woken = true;
    ReleaseSRWLockExclusive(&wake_lock);
    WakeConditionVariable(&wake_cond);
}
