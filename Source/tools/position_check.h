// The sanity test for positions read from files by the offline tools.
#pragma once

#include "board/position.h"

// 1 when the board can be searched: one king per side, no pawn on the first
// or last rank, and the side not to move not in check; else 0.
int position_is_valid(const Position* pos);
