// The search threads: a master and its helpers, kept parked between
// searches, and the search state as the front end drives it.
#pragma once
#include <cstdint>

// Makes or ends search threads so that n of them (1 .. 160) are there, each
// with its block and the block's network buffers, which this (the control)
// thread makes for it, so that a search thread allocates nothing itself.
// Surplus threads are ended and joined, their blocks freed. Where not all can
// be made, the threads made are the ones that search, and a line says how
// many. search_control.threads becomes the number there is (at least 1); the
// result is that number, 0 when not even the master could be made. Only
// while no search runs.
int search_threads_set(int n);

// Prepares block i for a search from the game position and its history, in
// the thread that calls it, allocating the block and its buffers when missing;
// 0 when ready, -1 when they cannot be allocated.
int init_thread_data(int i);
// Takes block i out of the table and frees it with its network buffers.
void free_thread_block(int i);

// Copies the game's root for the search threads, sets the state to mode
// (SEARCH_RUNNING, SEARCH_PONDERING or SEARCH_BATCH) and wakes the master.
// 0 on success; -1 when there is no master thread, and then nothing runs and
// the state is back to idle.
int start_search_thread(uint8_t mode);
// Job of a helper (argument: a pointer to its index).
void* helper_thread_entry(void* arg);

// Stops a running search and waits for its end; the state is idle afterwards.
// Returns at once when no search thread was started.
void stop_search_and_wait();

// "ponderhit": a pondering search becomes a timed one. Only a search still
// pondering changes, so a finished bit set at the same moment is kept.
// 1 when it changed.
int search_ponderhit();
// 1 once the master has ended (or the search was not needed).
int search_finished();
