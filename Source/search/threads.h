// The search threads: one master kept for the whole run, its helpers, and the
// search state as the front end drives it.
#pragma once
#include <cstdint>

#include "platform/spin_lock.h"

// Held while a block is installed in or removed from thread_data, and by a
// thread outside the search (the time check) while it reads other threads'
// blocks, so that it never reads a block being freed.
extern SpinLock thread_blocks_lock;

// Prepares block i for a search from the game position and its history,
// allocating it on first use; 0 when ready, -1 when it cannot be allocated.
int init_thread_data(int i);
// Takes block i out of the table and frees it with its network buffers: the
// next search on it starts from a new block, as every threaded search does.
void free_thread_block(int i);

// Copies the game's root for the search threads, sets the state to mode
// (SEARCH_RUNNING, SEARCH_PONDERING or SEARCH_BATCH) and wakes the master,
// starting it on first use. 0 on success; on failure nothing runs and the
// state is back to idle.
int start_search_thread(uint8_t mode);
// Start routine of a helper (argument: a pointer to its index).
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
