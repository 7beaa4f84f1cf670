// Which positions go into the training data: the network must see them, and
// their score must describe the position as it stands (side to move not in
// check, best move not a capture or promotion).
#pragma once
#include "board/bitboard.h"
#include "board/position.h"
#include "engine_search.h"

inline bool side_in_check(const Position* pos)
{
    const int us = pos->side_to_move;
    return pos->king_square[us] != NO_SQUARE && is_square_attacked(pos, pos->king_square[us], us ^ 1);
}

// Captures (en passant included) and promotions change the material at once.
inline bool changes_material(const Position* pos, Move m)
{
    const int from = move_from(m), to = move_to(m), us = pos->side_to_move;
    const int victim = pos->board[to];
    if (victim && piece_colour(victim) != us)
        return true;
    if (piece_type(pos->board[from]) != PAWN)
        return false;
    return square_file(from) != square_file(to) || square_rank(to) == 0 || square_rank(to) == 7;
}

// A position worth keeping, with the move that the search chose in it.
inline bool keep_for_training(const Position* pos, Move best)
{
    return network_would_evaluate(pos) && !side_in_check(pos) && !changes_material(pos, best);
}
