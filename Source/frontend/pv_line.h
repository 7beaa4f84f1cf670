// The lines that report a search: PV lines, root progress lines, the
// branching factor and the console's last-move and evaluation display.
#pragma once
#include <cstdint>

#include "board/types.h"

// Prints the line of a result once the search is old enough (or stopped):
// "info ... pv ..." in UCI mode, a table row on the console. multipv_index:
// 0 during a single-line search, 1 for the final line, k for the k-th line of
// a MultiPV search. score is from the root side's view; pv[1] the best move,
// ended by MOVE_NONE.
void print_pv_line(int thread_index, int multipv_index, int depth, int score, const uint16_t* pv);

// The master's progress at the root (UCI): the depth line before the first
// move of a root search (first_move set) and, with one PV line, the move
// about to be searched with its number.
void print_root_progress(int first_move, Move move, int move_number);

// Fourth root of the node growth over the last four completed depths; 2.0
// when there are too few.
float branching_factor();

// Console: the last game move and the evaluation breakdown of the game position.
void print_last_move_and_eval();
