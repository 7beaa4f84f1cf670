/*
 * Plays out captures on one square without touching the position. The occupancy passed down is the
 * only record of the exchange: removing a man from it both retires him as an attacker and opens
 * the line behind him for sliders. One shared search for the cheapest attacker serves the exchange
 * values and the check test.
 */
#include "board/see.h"

#include "board/bitboard.h"
#include "eval/see_values.h"

int16_t see_value[8] = {0, 100, 350, 350, 550, 1075, 9000, 0};

constexpr int32_t KING_CAPTURE = 9999;

// The cheapest man among candidates (sets[t] = men of type t of the colour)
// that attacks sq over occ: pawns, knights, bishops, rooks, queens, king.
static int cheapest_attacker(const uint64_t* sets, int colour, int sq, uint64_t occ, uint64_t candidates)
{
    // Attack tables are read backwards: the squares a pawn of the other colour would attack from
    // sq are those from which this colour's pawns attack sq.
    uint64_t a = sets[PAWN] & pawn_attacks[colour ^ 1][sq] & candidates;
    if (a)
        return lsb_index(a);
    if ((a = sets[KNIGHT] & knight_attacks[sq] & candidates))
        return lsb_index(a);
    uint64_t diagonal = bishop_rays[sq] & (sets[BISHOP] | sets[QUEEN]) & candidates;
    uint64_t diagonal_hits = diagonal ? bishop_attacks(sq, occ) & diagonal : 0;
    if ((a = diagonal_hits & sets[BISHOP]))
        return lsb_index(a);
    uint64_t straight = rook_rays[sq] & (sets[ROOK] | sets[QUEEN]) & candidates;
    uint64_t straight_hits = straight ? rook_attacks(sq, occ) & straight : 0;
    if ((a = straight_hits & sets[ROOK]))
        return lsb_index(a);
    // A queen is tried after the rooks, so both slider lookups are already at hand.
    if ((a = (diagonal_hits | straight_hits) & sets[QUEEN]))
        return lsb_index(a);
    if ((a = sets[KING] & king_attacks[sq] & candidates))
        return lsb_index(a);
    return NO_SQUARE;
}

int square_attacker(const Position* pos, int sq, int colour, uint64_t occ)
{
    return cheapest_attacker(&pos->pieces[8 * colour], colour, sq, occ, ~0ULL);
}

int least_valuable_attacker(const Position* pos, int sq, int colour, uint64_t occ)
{
    return cheapest_attacker(&pos->pieces[8 * colour], colour, sq, occ, occ);
}

// Each level uses up one man, so the recursion ends. A rook taking a pawn guarded by a pawn, with
// no further support, yields 100 - 550 = -450, which becomes 0 because side may decline.
int32_t see_recursive(const Position* pos, int side, int sq, int victim_type, uint64_t occ)
{
    int a = least_valuable_attacker(pos, sq, side, occ);
    if (a == NO_SQUARE)
        return 0;
    // This makes a king's capture on a still attacked square so costly that the level above
    // declines it.
    if (victim_type == KING)
        return KING_CAPTURE;
    int32_t r = see_value[victim_type]
        - see_recursive(pos, side ^ 1, sq, piece_type(pos->board[a]), occ & ~square_bit(a));
    return r > 0 ? r : 0;
}

// With a real from-square the first move is forced, so the result can be negative. A knight taking
// a pawn guarded by one pawn scores 100 - 350 = -250; if a pawn of side can recapture, the loss
// shrinks to 100 - 250 = -150.
int32_t see_move(const Position* pos, int side, int from, int to)
{
    uint64_t occ = occupancy(pos);
    int victim = piece_type(pos->board[to]);
    if (from == NO_SQUARE)
        return see_recursive(pos, side, to, victim, occ);
    occ &= ~square_bit(from);
    int32_t score = see_value[victim];
    int a = least_valuable_attacker(pos, to, side ^ 1, occ);
    if (a == NO_SQUARE)
        return score;
    int mover = piece_type(pos->board[from]);
    if (mover == KING)
        return score - KING_CAPTURE;
    occ &= ~square_bit(a);
    int32_t gain = see_value[mover];
    int b = least_valuable_attacker(pos, to, side, occ);
    if (b != NO_SQUARE) {
        int a_type = piece_type(pos->board[a]);
        if (a_type == KING) {
            gain -= KING_CAPTURE;
        } else {
            int32_t back = see_value[a_type]
                - see_recursive(pos, side ^ 1, to, piece_type(pos->board[b]), occ & ~square_bit(b));
            gain -= back > 0 ? back : 0;
        }
    }
    // The opponent also may decline to recapture, so the reply never adds to the score.
    if (gain < 0)
        gain = 0;
    return score - gain;
}

int move_gives_check(const Position* pos, int side, const MoveRecord* rec)
{
    int from = move_from(rec->move), to = move_to(rec->move);
    int king = pos->king_square[side ^ 1];
    if (from == to || king == NO_SQUARE)
        return 0;
    int type = piece_type(rec->piece);
    if (type == PAWN && move_flags(rec->move))
        type = promotion_type(move_flags(rec->move));
    uint64_t sets[8];
    for (int t = 0; t < 8; t++)
        sets[t] = pos->pieces[8 * side + t];
    // The mover's old bit stays in the set but is ignored, because its from-square is missing from
    // occ, which also limits the candidates. That same gap exposes discovered checks.
    sets[type] |= square_bit(to);
    uint64_t occ = (occupancy(pos) & ~square_bit(from)) | square_bit(to);
    return cheapest_attacker(sets, side, king, occ, occ) != NO_SQUARE;
}
