// Thread start and join, and a system mutex.
#pragma once
#include <cstdint>

typedef void* (*ThreadFunction)(void*);

struct ThreadHandle {
    uintptr_t id;
};

// Starts a thread with an 8 MB stack; returns 0 on success.
int thread_start(ThreadHandle* handle, ThreadFunction fn, void* arg, bool detached);
// Joins a joinable thread; returns 0 on success.
int thread_join(ThreadHandle* handle);

// A mutex of the system, for locks held across slow work (file loading).
struct ProcessMutex {
    void* handle = nullptr;
};

// Creates the mutex, unowned, if it does not exist yet; false on failure.
bool process_mutex_create(ProcessMutex& mutex);
void process_mutex_lock(ProcessMutex& mutex);
void process_mutex_unlock(ProcessMutex& mutex);
