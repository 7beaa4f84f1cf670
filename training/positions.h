// Which positions go into the training data: the network must see them, and
// their score must describe the position as it stands (side to move not in
// check, best move not a capture or promotion).
#pragma once
#include "board/bitboard.h"
#include "board/position.h"

// The evaluation entry's choice of evaluator: false for the lopsided,
// pawnless-and-thin and king-and-pawn material that goes to the
// hand-crafted evaluation.
inline bool network_evaluates(const Position* pos)
{
    const int pw = pos->piece_counts[WHITE] & 15, pb = pos->piece_counts[BLACK] & 15;
    const int nw = pos->non_pawn_material[WHITE], nb = pos->non_pawn_material[BLACK];
    if (nw + pw >= nb + 2 * pb + 4 && nb <= 10)
        return false;
    if (nb + pb >= nw + 2 * pw + 4 && nw <= 10)
        return false;
    if (pw + pb == 0 && nw + nb <= 6)
        return false;
    return !(pw + pb == 1 && nw + nb == 0);
}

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
    return network_evaluates(pos) && !side_in_check(pos) && !changes_material(pos, best);
}
