/*
 * Rejects unusable boards step by step: the king counts come first, so that the attack test has a
 * king square to look at.
 */
#include "tools/position_check.h"

#include "board/bitboard.h"

int position_is_valid(const Position* pos)
{
    if (popcount64(pieces_of(pos, WHITE, KING)) != 1 || popcount64(pieces_of(pos, BLACK, KING)) != 1)
        return 0;
    if ((pieces_of(pos, WHITE, PAWN) | pieces_of(pos, BLACK, PAWN)) & (RANK_1 | RANK_8))
        return 0;
    int side = pos->side_to_move;
    return !is_square_attacked(pos, pos->king_square[side ^ 1], side);
}
