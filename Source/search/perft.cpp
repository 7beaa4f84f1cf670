/*
 * Counts leaf positions by recursion: each level fills its stack entry for the move picker, then
 * makes, descends into and unmakes each legal move, while depth 1 adds its legal moves without
 * making them.
 */
#include "search/perft.h"

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/see.h"
#include "search/move_picker.h"

void perft(ThreadData* block, int side, int ply, int depth)
{
    if (depth <= 0) {
        block->nodes++;
        return;
    }
    Position* pos = &block->pos;
    SearchStackEntry* e = &block->stack[ply];
    int king = pos->king_square[side];
    // A side without a king counts as not in check.
    int checker = king == NO_SQUARE ? int(NO_SQUARE) : square_attacker(pos, king, side ^ 1, occupancy(pos));
    e->checker = uint8_t(checker);
    e->in_check = checker != NO_SQUARE;
    e->hash_move = MOVE_NONE;
    e->picker_stage = PICK_FULL;

    while (MoveRecord* rec = next_move(pos)) {
        if (!is_legal(pos, side, rec->move))
            continue;
        if (depth == 1) {
            block->nodes++;
            continue;
        }
        make_move(pos, rec->move);
        perft(block, side ^ 1, ply + 1, depth - 1);
        unmake_move(pos);
    }
}
