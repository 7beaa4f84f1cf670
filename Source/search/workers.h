// Threads that stay for the whole run, parked between jobs: the search
// helpers and the table-clearing workers. A thread started per job costs
// its start each time, and one that ends while the program runs can still
// be tearing down when the process ends, which the Windows emulator does
// not survive.
#pragma once
#include <cstdint>

#include "platform/threads.h"
#include "search/thread_data.h"

struct Worker;

// The workers of one use; workers are started on first need and kept.
struct WorkerGroup {
    Worker* workers[MAX_THREADS - 1]; // the one for share i at i - 1
    int count;
};

// Hands job(&indexes[i]) to a worker of the group for each i = 1 .. n - 1
// (indexes[i] set to i), starting the workers not started yet: share 0 is
// the caller's own. 0, or -1 (and no job handed) when a worker cannot be
// started.
int workers_start(WorkerGroup& group, ThreadFunction job, int* indexes, int n);
// Waits until the jobs of the last workers_start with n have ended.
void workers_wait(WorkerGroup& group, int n);
