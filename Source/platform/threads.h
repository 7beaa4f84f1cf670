// Thread start and join, a lock with a condition to park threads on, and a
// system mutex.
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

// A lock and a condition of the system's own, for threads that wait until
// told to go on. Ready once parking_init has run: nothing in it is set up on
// its first use, so the first wait costs no more than any other.
struct Parking {
    alignas(8) unsigned char system[96];
};

void parking_init(Parking& p);
void parking_lock(Parking& p);
void parking_unlock(Parking& p);
// With the lock held: releases it until parking_wake_all (or a spurious
// wake), then holds it again. Callers wait in a loop on their own condition.
void parking_wait(Parking& p);
void parking_wake_all(Parking& p);

// A mutex of the system, for locks held across slow work (file loading).
struct ProcessMutex {
    void* handle = nullptr;
};

// Creates the mutex, unowned, if it does not exist yet; false on failure.
bool process_mutex_create(ProcessMutex& mutex);
void process_mutex_lock(ProcessMutex& mutex);
void process_mutex_unlock(ProcessMutex& mutex);
