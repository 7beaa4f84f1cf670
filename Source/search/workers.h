// The pool of search threads, parked between jobs: worker 0 runs the master
// of every search, workers 1 and up its helpers and the shares of a table
// clear. Workers are started, and waited for until parked, when their number
// is set, so that a search or a clear only wakes threads that already wait.
// A worker ends only when its number is lowered, and is joined then: one
// still tearing down while the process ends is more than the Windows
// emulator survives.
#pragma once

#include "platform/threads.h"

// Workers there are.
int workers_count();
// Starts one more worker and waits until it is parked; false when its thread
// cannot be started.
bool workers_add();
// Ends the last worker and joins its thread; it must be parked.
void workers_remove_last();

// Hands job to workers first .. n - 1, each called with a pointer to its own
// index (an int); a worker still busy with its last job is waited for first.
void workers_run(int first, int n, ThreadFunction job);
// Waits until workers first .. n - 1 are parked again.
void workers_wait(int first, int n);
