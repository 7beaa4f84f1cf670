// The staged move picker: a node's moves one at a time, best first, generated
// lazily so that an early cut-off never generates the quiet moves.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "search/thread_data.h"

// Option bits of SearchStackEntry.picker_stage, above the stage in bits 0-3.
constexpr uint16_t PICK_HASH_MOVE = 0x10;    // the hash move before any generation
constexpr uint16_t PICK_FULL = 0x40;         // under-promotions, exchange ordering, quiet moves
constexpr uint16_t PICK_QUIET_CHECKS = 0x80; // quiet checking moves after the captures
constexpr uint16_t PICK_STAGE_MASK = 0x0F;

// Ordering value of a capture by the victim's type (MVV/LVA subtracts the mover's type).
constexpr int16_t mvv_score[8] = {210, 220, 230, 230, 240, 250, 0, 0};

// The next record of the owner's current ply, or null when none is left.
MoveRecord* next_move(Position* pos);
// Swaps the best-scored record from rec to the end of its list into rec (the
// first of equal scores wins).
void pick_best(MoveRecord* rec);
