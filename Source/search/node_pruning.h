// The pruning stages that follow the node entry for a node of depth 1 or more
// that is not in check: razoring, the static null-move test, the null move
// and internal deepening, then the move loop.
#pragma once

#include "board/position.h"

// What the transposition table told the node entry.
struct NodeHints {
    bool fail_low;    // a stored score at or below alpha that is not a lower bound
    bool fail_high;   // a stored score at or above beta that is not an upper bound
    int stored_depth; // 0 without a hit
};

// alpha and beta are the node's window after the mate-distance clamp, d its
// depth after extensions; the node's static evaluation is in its stack entry.
int search_pruned_node(Position* pos, int side, int ply, int d, int alpha, int beta, int node_type, uint16_t* pv,
                       NodeHints hints);
