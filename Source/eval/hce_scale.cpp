// Scale factor of endings where the side ahead may not be able to win.
#include <initializer_list>

#include "eval/hce_stages.h"

static uint64_t squares_of_colour(int sq) { return (LIGHT_SQUARES & square_bit(sq)) ? LIGHT_SQUARES : DARK_SQUARES; }

static int piece_men(const Position* pos, int c)
{
    return men_count(pos, c, KNIGHT) + men_count(pos, c, BISHOP) + men_count(pos, c, ROOK) + men_count(pos, c, QUEEN);
}

// The side ahead has no pawns left to promote.
static float pawnless_factor(const Position* pos, int a)
{
    int o = a ^ 1;
    bool two_bishops = pos->piece_counts[a] == 2 * material_step[BISHOP];
    bool lone_knight = pos->piece_counts[o] == material_step[KNIGHT];
    if (two_bishops && lone_knight)
        return 0.75f;
    return float(0.1 + 0.007 * pos->non_pawn_material[a]);
}

// Bishops only, rook pawns only, and the defending king in front of a
// promotion square that no bishop of the side ahead can cover.
static bool wrong_rook_pawn(const Position* pos, int a)
{
    if (men_count(pos, a, KNIGHT) || men_count(pos, a, ROOK) || men_count(pos, a, QUEEN))
        return false;
    uint64_t pawns = pos->pieces[piece_code(a, PAWN)], bishops = pos->pieces[piece_code(a, BISHOP)];
    for (uint64_t file : {FILE_A, FILE_H}) {
        if (pawns & ~file)
            continue;
        int promotion = lsb_index(file & (a == WHITE ? RANK_8 : RANK_1));
        if (square_distance(pos->king_square[a ^ 1], promotion) <= 1 && !(bishops & squares_of_colour(promotion)))
            return true;
    }
    return false;
}

// Every pawn of the side ahead is on the defending king's file or next to it,
// not past the king.
static bool pawns_held_by_king(const Position* pos, int a)
{
    int k = pos->king_square[a ^ 1];
    for (uint64_t b = pos->pieces[piece_code(a, PAWN)]; b;) {
        int sq = pop_lsb(&b);
        if (std::abs(square_file(sq) - square_file(k)) > 1)
            return false;
        if (a == WHITE ? square_rank(sq) > square_rank(k) : square_rank(sq) < square_rank(k))
            return false;
    }
    return true;
}

float hce_scale_factor(const Position* pos, int v)
{
    int nw = pos->non_pawn_material[WHITE], nb = pos->non_pawn_material[BLACK];
    if (v == 0 || nw > 10 || nb > 10 || std::abs(nw - nb) > 3)
        return 1.0f;
    int a = v > 0 ? WHITE : BLACK, o = a ^ 1;
    int pawns_a = men_count(pos, a, PAWN), pawns_o = men_count(pos, o, PAWN);
    if (pawns_a == 0)
        return pawnless_factor(pos, a);
    if (wrong_rook_pawn(pos, a))
        return 0.05f;

    float sf = 1.0f;
    uint64_t bishops = pos->pieces[W_BISHOP] | pos->pieces[B_BISHOP];
    if (nw == nb && men_count(pos, WHITE, BISHOP) == 1 && men_count(pos, BLACK, BISHOP) == 1
        && std::abs(pawns_a - pawns_o) <= 2 && popcount64(bishops & LIGHT_SQUARES) == 1)
        sf = (men_count(pos, a, ROOK) || men_count(pos, a, QUEEN)) ? 0.9f : 0.6f;

    int npm_a = pos->non_pawn_material[a], npm_o = pos->non_pawn_material[o];
    if (pawns_a <= 2 && npm_a + pawns_a <= npm_o + pawns_o + 1 && npm_o > 0) {
        bool minors = men_count(pos, o, KNIGHT) || men_count(pos, o, BISHOP);
        double f = minors ? (pawns_a == 1 ? 0.6 : 0.8) : (pawns_a == 1 ? 0.8 : 0.9);
        sf = float(sf * f);
        if (pawns_held_by_king(pos, a))
            sf = sf * 0.75f;
    }
    if (piece_men(pos, a) == 1 && piece_men(pos, o) > 1)
        sf = float(sf * 0.8);
    return sf;
}
