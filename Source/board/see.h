// Static exchange evaluation and check detection; nothing here writes the position.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "search/thread_data.h"

// An attacker of the square of that colour (cheapest first), or NO_SQUARE;
// every man is a candidate, sliders are blocked by occ.
int square_attacker(const Position* pos, int sq, int colour, uint64_t occ);
// The same, but only men inside occ are candidates.
int least_valuable_attacker(const Position* pos, int sq, int colour, uint64_t occ);
// What side gains at best by capturing the victim on sq and going on (>= 0).
int32_t see_recursive(const Position* pos, int side, int sq, int victim_type, uint64_t occ);
// Exchange value of from -> to for side; from = NO_SQUARE: its cheapest capture on to.
int32_t see_move(const Position* pos, int side, int from, int to);
// 1 when the move, made by side, attacks the enemy king.
int move_gives_check(const Position* pos, int side, const MoveRecord* rec);
