/*
 * Runs threads, parking and mutexes on the Windows API. thread_start passes function and argument
 * to thread_entry in a heap block, and a joinable thread's handle stays open until thread_join
 * closes it. Parking keeps a slim lock and a condition variable in its own bytes; ProcessMutex
 * holds a kernel mutex handle.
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
    // Copied and freed before fn runs, since fn may never return.
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.fn(start.arg);
    return 0;
}

} // namespace

int thread_start(ThreadHandle* handle, ThreadFunction fn, void* arg, bool detached)
{
    ThreadStart* start = new ThreadStart{fn, arg};
    // The flag makes the 8 MB reserved address space; without it the size would be committed
    // memory.
    uintptr_t h = _beginthreadex(nullptr, 8u << 20, thread_entry, start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!h) {
        // No thread runs to free the block.
        delete start;
        return -1;
    }
    // Closing the handle does not stop the thread; the id becomes 0, as nothing is left to join.
    if (detached)
        CloseHandle(HANDLE(h));
    handle->id = detached ? 0 : h;
    return 0;
}

int thread_join(ThreadHandle* handle)
{
    HANDLE h = HANDLE(handle->id);
    if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
        return -1;
    // The handle is gone after this, so a thread is joined once.
    CloseHandle(h);
    return 0;
}

namespace {

// Slim locks and condition variables are plain words that their
// initialisation zeroes: no first use sets anything up behind a global lock.
struct ParkingParts {
    SRWLOCK lock;
    CONDITION_VARIABLE cond;
};
static_assert(sizeof(ParkingParts) <= sizeof(Parking::system) && alignof(ParkingParts) <= 8);

ParkingParts& parts(Parking& p)
{
    return *reinterpret_cast<ParkingParts*>(p.system);
}

} // namespace

void parking_init(Parking& p)
{
    InitializeSRWLock(&parts(p).lock);
    InitializeConditionVariable(&parts(p).cond);
}

void parking_lock(Parking& p)
{
    AcquireSRWLockExclusive(&parts(p).lock);
}

void parking_unlock(Parking& p)
{
    ReleaseSRWLockExclusive(&parts(p).lock);
}

void parking_wait(Parking& p)
{
    SleepConditionVariableSRW(&parts(p).cond, &parts(p).lock, INFINITE, 0);
}

void parking_wake_all(Parking& p)
{
    WakeAllConditionVariable(&parts(p).cond);
}

bool process_mutex_create(ProcessMutex& mutex)
{
    if (!mutex.handle)
        mutex.handle = CreateMutexA(nullptr, FALSE, nullptr);
    return mutex.handle != nullptr;
}

void process_mutex_lock(ProcessMutex& mutex)
{
    // The owning thread may lock again without blocking, and then owes one unlock for each lock.
    WaitForSingleObject(HANDLE(mutex.handle), INFINITE);
}

void process_mutex_unlock(ProcessMutex& mutex)
{
    ReleaseMutex(HANDLE(mutex.handle));
}
