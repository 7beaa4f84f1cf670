// The alpha-beta search below the root: the node entry with its cut-offs and
// pruning stages, the interior move loop and the quiescence search.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr int SEARCH_MAX_PLY = 65;  // deeper nodes return their static evaluation
constexpr int SCORE_INFINITE = 10001;
constexpr int SCORE_MATE = 10000;   // mated at ply p scores p - SCORE_MATE
constexpr int SCORE_TB_WIN = 9800;  // a tablebase win first seen at ply p scores 9800 - p
constexpr int SCORE_IN_CHECK = -9999; // static score recorded for a side in check

// Every node below the root is entered here (ply 2 or more). pv is the
// caller's line buffer indexed by ply; the node writes its line from pv[ply].
// The score is for the side to move; 0 once the stop flag is set.
int search_node(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, uint16_t* pv);

// The move loop of an interior node (in check at any depth, else depth 1 or
// more); fail-soft, stores its result in the transposition table.
int search_moves(Position* pos, int side, int ply, int depth, int alpha, int beta, int in_check, int node_type,
                 uint16_t* pv);

// Captures, promotions, pushes to the seventh rank and (at depth 0 or more)
// quiet checks until the position is quiet; stand-pat score from the node's
// stack entry.
int quiescence_search(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type,
                      uint16_t* pv);

// pv[ply] := move, then the child's line from ply + 1 up to its first MOVE_NONE.
void update_pv(uint16_t* pv, const uint16_t* child, uint16_t move, int ply);
