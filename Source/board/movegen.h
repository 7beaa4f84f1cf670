// Pseudo-legal move generation by kind, into stacked move lists.
#pragma once

#include "board/position.h"
#include "search/thread_data.h"

constexpr int8_t pawn_push[2] = {8, -8};
constexpr uint64_t promo_rank[2] = {0x00FF000000000000ULL, 0x000000000000FF00ULL};
constexpr uint64_t pre_promo_rank[2] = {0x0000FF0000000000ULL, 0x0000000000FF0000ULL};

// Captures other than promotions, en passant included; with a checker square
// the pieces' and pawns' targets are that square only.
MoveRecord* gen_captures(const Position* pos, int side, MoveRecord* cursor, int checker);
// Promotions by push and capture; queens only unless asked for all four.
MoveRecord* gen_promotions(const Position* pos, int side, int with_underpromotions, MoveRecord* cursor);
// Quiet moves other than promotions and pushes to the seventh rank, castling
// included; with a target square only interpositions for pieces and pawns.
MoveRecord* gen_quiet_moves(const Position* pos, int side, MoveRecord* cursor, int target);
// Every pseudo-legal move of the side to move into list, terminated; returns
// the terminator. The list needs MAX_MOVES_PER_PLY records.
MoveRecord* gen_moves_into(const Position* pos, MoveRecord* list);
// Fills and terminates the list of the owner's current ply.
void gen_all_moves(Position* pos);
// 1 when the side to move has no legal move (uses a local list).
int no_legal_moves(const Position* pos);
