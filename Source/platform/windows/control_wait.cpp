#include "platform/control_wait.h"

#include <atomic>
#include <windows.h>

// An auto-reset event: control_wake sets it, control_wait takes it. Input is
// not waited on here (a pipe handle cannot be), so the wait is the caller's
// short timeout at most.
static std::atomic<HANDLE> wake_event{nullptr};

static HANDLE the_event()
{
    HANDLE e = wake_event.load(std::memory_order_acquire);
    if (!e) {
        e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        wake_event.store(e, std::memory_order_release);
    }
    return e;
}

void control_wait(int ms, bool)
{
    HANDLE e = the_event();
    if (e)
        WaitForSingleObjectEx(e, DWORD(ms), TRUE);
    else
        SleepEx(DWORD(ms), TRUE);
}

void control_wake()
{
    if (HANDLE e = wake_event.load(std::memory_order_acquire))
        SetEvent(e);
}
