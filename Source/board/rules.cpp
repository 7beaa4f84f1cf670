// The legality test and the draw rules.
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/thread_data.h"

int position_is_playable(const Position* pos)
{
    uint64_t kings[2] = {pieces_of(pos, WHITE, KING), pieces_of(pos, BLACK, KING)};
    // Exactly one king a side is needed before lsb_index can name the king's square below.
    if (popcount64(kings[WHITE]) != 1 || popcount64(kings[BLACK]) != 1)
        return 0;
    if ((pieces_of(pos, WHITE, PAWN) | pieces_of(pos, BLACK, PAWN)) & (RANK_1 | RANK_8))
        return 0;
    int waiting = pos->side_to_move ^ 1;
    // The side not to move must not be in check: with White to move, Black's king is tested
    // against White's men.
    return !is_square_attacked(pos, lsb_index(kings[waiting]), waiting ^ 1);
}

// Judges the board as it would stand after m, without making the move. How the man moves and
// whether the castling squares are empty are not tested here.
int is_legal(const Position* pos, int side, Move m)
{
    if (m == MOVE_NONE)
        return 0;
    int from = move_from(m), to = move_to(m), flags = move_flags(m);
    int mover = pos->board[from];
    int enemy = side ^ 1;
    uint64_t occ = occupancy(pos);

    if (flags && piece_type(mover) == KING) {
        // The king's path, both ends included; the castling rook is lifted so
        // that it cannot shield a square it is about to leave.
        bool king_side = flags & FLAG_Q_OR_KINGSIDE;
        // Keeps the rank and sets the g- or c-file: queen-side from E8 (60) gives 56 | 2 = 58, so
        // 60, 59 and 58 are tested.
        to = (from & 56) | (king_side ? 6 : 2);
        occ &= ~square_bit(pos->castle_rook[2 * side + (king_side ? 0 : 1)]);
        int step = to > from ? 1 : -1;
        for (int sq = from;; sq += step) {
            if (is_square_attacked_occ(pos, sq, enemy, occ))
                return 0;
            if (sq == to)
                return 1;
        }
    }

    uint64_t removed = square_bit(to);
    // Emptying from exposes discovered checks, and stops a king that retreats along a slider's
    // line from hiding behind its old square.
    occ = (occ & ~square_bit(from)) | square_bit(to);
    if (piece_type(mover) == PAWN && to == pos->ep_square) {
        uint64_t captured = square_bit(to - pawn_push[side]);
        occ &= ~captured;
        removed |= captured;
    }
    int ksq = piece_type(mover) == KING ? to : pos->king_square[side];
    if (ksq == NO_SQUARE)
        return 1;
    const uint64_t* p = &pos->pieces[8 * enemy];
    uint64_t keep = ~removed;
    uint64_t queens = p[QUEEN];
    uint64_t attackers = (p[PAWN] & pawn_attacks[side][ksq]) | (p[KNIGHT] & knight_attacks[ksq])
        | (p[KING] & king_attacks[ksq]);
    if (attackers & keep)
        return 0;
    // Only a slider on one of the king's lines justifies the blocker-aware lookup; keep drops a
    // man just captured.
    uint64_t diagonal = (p[BISHOP] | queens) & keep & bishop_rays[ksq];
    if (diagonal && (bishop_attacks(ksq, occ) & diagonal))
        return 0;
    uint64_t straight = (p[ROOK] | queens) & keep & rook_rays[ksq];
    if (straight && (rook_attacks(ksq, occ) & straight))
        return 0;
    return 1;
}

int is_draw(const Position* pos, int ply)
{
    int rule50 = pos->rule50;
    // A position cannot recur in under four reversible plies.
    if (rule50 <= 3)
        return 0;
    if (rule50 > 100) {
        if (ply > 0)
            return 1;
        // At game level the fifty-move rule gives way only to a mate on the board.
        return !(no_legal_moves(pos) && is_square_attacked(pos, pos->king_square[pos->side_to_move], pos->side_to_move ^ 1));
    }
    const ThreadData* td = pos->owner;
    int n = td->history_count;
    int repeats = 0;
    // Steps of two visit only positions with the same side to move.
    for (int i = n - 2; i >= 0; i -= 2) {
        const HistoryEntry* e = &td->history[i];
        if (e->move == MOVE_NONE)
            return 0;
        if (e->key == pos->key) {
            // One match suffices after the search root, two are needed from the root back. With n
            // = 20 and ply = 4, index 18 draws at once while 16, the root, only counts; at ply 0
            // every match needs a second.
            if (i > n - ply || ++repeats >= 2)
                return 1;
        }
    }
    return 0;
}
