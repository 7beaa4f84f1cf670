/*
 * Starts and joins POSIX threads, with the handle's id serving directly as the pthread_t.
 */
#include "platform/threads.h"

int thread_start(ThreadHandle* handle, ThreadFunction fn, void* arg, bool detached)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return -1;
    pthread_attr_setstacksize(&attr, 8u << 20);
    // Only a joinable thread may later be passed to thread_join.
    pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    int rc = pthread_create(&handle->id, &attr, fn, arg);
    // The attributes are needed only during creation.
    pthread_attr_destroy(&attr);
    return rc;
}

int thread_join(ThreadHandle* handle)
{
    return pthread_join(handle->id, nullptr);
}
