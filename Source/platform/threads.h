// Thread start and join, and a process-wide mutex.
#pragma once
#include <pthread.h>

typedef void* (*ThreadFunction)(void*);

struct ThreadHandle {
    pthread_t id;
};

// Starts a thread with an 8 MB stack; returns 0 on success.
int thread_start(ThreadHandle* handle, ThreadFunction fn, void* arg, bool detached);
// Joins a joinable thread; returns 0 on success.
int thread_join(ThreadHandle* handle);

struct ProcessMutex {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
};

inline void process_mutex_lock(ProcessMutex& mutex)
{
    pthread_mutex_lock(&mutex.m);
}

inline void process_mutex_unlock(ProcessMutex& mutex)
{
    pthread_mutex_unlock(&mutex.m);
}
