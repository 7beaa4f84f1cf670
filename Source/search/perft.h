// Move-path counting through the search's own move picker.
#pragma once

#include "search/thread_data.h"

// Adds the number of legal move sequences of length depth from the block's
// position to block->nodes (1 for depth 0 or less: the empty sequence).
void perft(ThreadData* block, int side, int ply, int depth);
