/*
 * Each worker is a thread looping over a job slot: workers_run fills the slot and wakes the
 * thread, which runs the job unlocked and then empties the slot. An empty slot is the sign of a
 * parked worker, so workers_wait just waits for it. The array and its count carry no lock, so one
 * thread at a time must drive the pool.
 */
#include "search/workers.h"

#include <cstdlib>

#include "search/thread_data.h"

struct Worker {
    Parking parking;
    // Guarded by the parking's lock: the job to run, null while parked.
    ThreadFunction job;
    bool leave; // told to end its thread
    int index;
    ThreadHandle thread;
};

static Worker* workers[MAX_THREADS];
static int worker_total;

// A new worker's first job: running it and parking afterwards tells its
// starter that the worker waits.
static void* no_job(void*)
{
    return nullptr;
}

static void* worker_main(void* arg)
{
    Worker* w = static_cast<Worker*>(arg);
    parking_lock(w->parking);
    for (;;) {
        while (!w->job && !w->leave)
            parking_wait(w->parking);
        if (w->leave)
            break;
        ThreadFunction job = w->job;
        parking_unlock(w->parking);
        job(&w->index);
        parking_lock(w->parking);
        // Emptied only after the job has returned, so a waiting caller cannot take a running
        // worker for a parked one.
        w->job = nullptr;
        parking_wake_all(w->parking);
    }
    parking_unlock(w->parking);
    return nullptr;
}

int workers_count()
{
    return worker_total;
}

bool workers_add()
{
    if (worker_total == MAX_THREADS)
        return false;
    Worker* w = new Worker{};
    parking_init(w->parking);
    w->index = worker_total;
    // Set before the thread starts, so that the workers_wait below blocks until the new thread has
    // run it.
    w->job = no_job;
    if (thread_start(&w->thread, worker_main, w, false) != 0) {
        delete w;
        return false;
    }
    workers[worker_total++] = w;
    workers_wait(w->index, w->index + 1);
    return true;
}

void workers_remove_last()
{
    Worker* w = workers[--worker_total];
    workers[worker_total] = nullptr;
    parking_lock(w->parking);
    w->leave = true;
    parking_wake_all(w->parking);
    parking_unlock(w->parking);
    if (thread_join(&w->thread) != 0)
        std::exit(-1);
    // The thread uses its parking until it ends, so the memory goes only after the join.
    delete w;
}

void workers_run(int first, int n, ThreadFunction job)
{
    for (int i = first; i < n; i++) {
        Worker* w = workers[i];
        parking_lock(w->parking);
        while (w->job)
            parking_wait(w->parking);
        w->job = job;
        parking_wake_all(w->parking);
        parking_unlock(w->parking);
    }
}

void workers_wait(int first, int n)
{
    for (int i = first; i < n; i++) {
        Worker* w = workers[i];
        parking_lock(w->parking);
        while (w->job)
            parking_wait(w->parking);
        parking_unlock(w->parking);
    }
}
