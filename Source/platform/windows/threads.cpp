/*
 * Wraps Windows thread and mutex handles behind small platform-neutral calls. A heap-allocated
 * record carries the function and argument from the creating thread into the new one, which frees
 * it.
 */
#include "platform/threads.h"

#include <process.h>
#include <windows.h>

namespace {

struct ThreadStart {
    ThreadFunction fn;
    void* arg;
};

unsigned __stdcall thread_entry(void* p)
{
    // Copied and freed before the call, so the record does not live as long as the thread's work.
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.fn(start.arg);
    return 0;
}

} // namespace

int thread_start(ThreadHandle* handle, ThreadFunction fn, void* arg, bool detached)
{
    ThreadStart* start = new ThreadStart{fn, arg};
    // Asks for 8 MiB of stack, reserved rather than committed up front.
    uintptr_t h = _beginthreadex(nullptr, 8u << 20, thread_entry, start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!h) {
        delete start;
        return -1;
    }
    if (detached)
        CloseHandle(HANDLE(h));
    // A detached thread leaves 0 here, so a later thread_join fails its wait and returns -1.
    handle->id = detached ? 0 : h;
    return 0;
}

int thread_join(ThreadHandle* handle)
{
    HANDLE h = HANDLE(handle->id);
    if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
        return -1;
    CloseHandle(h);
    return 0;
}

bool process_mutex_create(ProcessMutex& mutex)
{
    if (!mutex.handle)
        mutex.handle = CreateMutexA(nullptr, FALSE, nullptr);
    return mutex.handle != nullptr;
}

void process_mutex_lock(ProcessMutex& mutex)
{
    WaitForSingleObject(HANDLE(mutex.handle), INFINITE);
}

void process_mutex_unlock(ProcessMutex& mutex)
{
    ReleaseMutex(HANDLE(mutex.handle));
}
