// Developer views of the search: the parameter dump and the search trace.
#pragma once

#include "board/position.h"

// Rebuilds the search tables and prints them to standard output.
void print_search_params();
// Writes a move about to be made in the search (MOVE_NONE: the null move)
// into "trace.txt" when its ply is within engine_state.trace.
void trace_search_move(Position* pos, Move move);
