// The move loop of the root and the publication of the master's result.
#pragma once

#include "board/position.h"
#include "search/thread_data.h"

// Searches the root moves from record k of the root list (k: the MultiPV line;
// the records before it hold the earlier lines' moves) in the window
// (alpha, beta). Keeps the thread's root result and leaves ordering scores in
// the records for the next call. The best score, or 0 once the stop flag is set.
int search_root(Position* pos, int side, int depth, int alpha, int beta, int k);

// Copies the block's root result into search_control and prints the PV line.
void publish_root_pv(ThreadData* td);
