/*
 * Runs threads, parking and mutexes on pthreads. A thread id travels as raw bytes in the handle
 * from thread_start to thread_join. A Parking holds its mutex and condition within its own bytes,
 * so parking_init comes before the other parking calls, while a ProcessMutex points to a heap
 * mutex that process_mutex_create makes.
 */
#include "platform/threads.h"

#include <cstring>
#include <pthread.h>

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a thread id fits the handle");

int thread_start(ThreadHandle* handle, ThreadFunction fn, void* arg, bool detached)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return -1;
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    pthread_t id;
    int rc = pthread_create(&id, &attr, fn, arg);
    pthread_attr_destroy(&attr);
    // Zeroed first, so that the bytes an id narrower than uintptr_t leaves uncovered are defined.
    handle->id = 0;
    std::memcpy(&handle->id, &id, sizeof id);
    return rc;
}

int thread_join(ThreadHandle* handle)
{
    pthread_t id;
    std::memcpy(&id, &handle->id, sizeof id);
    return pthread_join(id, nullptr);
}

namespace {

struct ParkingParts {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
};
static_assert(sizeof(ParkingParts) <= sizeof(Parking::system) && alignof(ParkingParts) <= 8);

ParkingParts& parts(Parking& p)
{
    return *reinterpret_cast<ParkingParts*>(p.system);
}

} // namespace

void parking_init(Parking& p)
{
    pthread_mutex_init(&parts(p).mutex, nullptr);
    pthread_cond_init(&parts(p).cond, nullptr);
}

void parking_lock(Parking& p)
{
    pthread_mutex_lock(&parts(p).mutex);
}

void parking_unlock(Parking& p)
{
    pthread_mutex_unlock(&parts(p).mutex);
}

void parking_wait(Parking& p)
{
    // Releasing the mutex and starting to wait are one step: a waker that changes the condition
    // under the lock cannot slip in between.
    pthread_cond_wait(&parts(p).cond, &parts(p).mutex);
}

void parking_wake_all(Parking& p)
{
    pthread_cond_broadcast(&parts(p).cond);
}

bool process_mutex_create(ProcessMutex& mutex)
{
    // A repeated call keeps the mutex that threads may already hold.
    if (mutex.handle)
        return true;
    pthread_mutex_t* m = new pthread_mutex_t;
    if (pthread_mutex_init(m, nullptr) != 0) {
        delete m;
        return false;
    }
    mutex.handle = m;
    return true;
}

void process_mutex_lock(ProcessMutex& mutex)
{
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex.handle));
}

void process_mutex_unlock(ProcessMutex& mutex)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex.handle));
}
