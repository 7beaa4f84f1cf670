// Endings scored by rule before the evaluation proper: too little material to
// win, king and pawn against king, and the mating endings against a bare king.
#include "eval/hce.h"
#include "eval/hce_stages.h"

// Weak king's square in the ending with a dark-squared bishop: high in the
// corners a1 and h8, where the mate can be forced. Rank 1 first.
static const int16_t kbnk_corner[64] = {
    9, 8, 7, 6, 5, 4, 3, 2,
    8, 7, 6, 5, 4, 3, 2, 3,
    7, 6, 4, 3, 2, 1, 3, 4,
    6, 5, 3, 1, 0, 2, 4, 5,
    5, 4, 2, 0, 1, 3, 5, 6,
    4, 3, 1, 2, 3, 4, 6, 7,
    3, 2, 3, 4, 5, 6, 7, 8,
    2, 3, 4, 5, 6, 7, 8, 9,
};

// The strong king belongs in the centre.
static const int16_t kbnk_centre[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 0,
    0, 1, 2, 2, 2, 2, 1, 0,
    0, 1, 2, 2, 2, 2, 1, 0,
    0, 1, 2, 2, 2, 2, 1, 0,
    0, 1, 2, 2, 2, 2, 1, 0,
    0, 1, 1, 1, 1, 1, 1, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};

// The weak king's distance from the centre, for rook and queen mates.
static const int16_t edge_distance[64] = {
    60, 50, 40, 30, 30, 40, 50, 60,
    50, 40, 30, 20, 20, 30, 40, 50,
    40, 30, 20, 10, 10, 20, 30, 40,
    30, 20, 10,  0,  0, 10, 20, 30,
    30, 20, 10,  0,  0, 10, 20, 30,
    40, 30, 20, 10, 10, 20, 30, 40,
    50, 40, 30, 20, 20, 30, 40, 50,
    60, 50, 40, 30, 30, 40, 50, 60,
};

static int king_and_pawn(const Position* pos, int strong, int side)
{
    int weak = strong ^ 1;
    int pawn = lsb_index(pos->pieces[piece_code(strong, PAWN)]);
    int sk = pos->king_square[strong], wk = pos->king_square[weak];
    int promotion = make_square(square_file(pawn), strong == WHITE ? 7 : 0);
    int v = square_distance(wk, promotion) + 4 * square_rank(pawn ^ rank_flip[strong])
            - square_distance(sk, promotion);
    // The bitbase has the pawn moving up on files a-d.
    if (strong == BLACK) {
        pawn = 63 - pawn;
        sk = 63 - sk;
        wk = 63 - wk;
    }
    if (square_file(pawn) >= 4) {
        pawn ^= 7;
        sk ^= 7;
        wk ^= 7;
    }
    if (kpk_bitbase[strong == side ? 0 : 1][kpk_index(pawn, sk, wk)] == 2)
        v += 800;
    return strong == side ? v : -v;
}

static int bishop_and_knight(const Position* pos, int strong, int side)
{
    int sk = pos->king_square[strong], wk = pos->king_square[strong ^ 1];
    int corner_square = (pos->pieces[piece_code(strong, BISHOP)] & LIGHT_SQUARES) ? wk ^ 7 : wk;
    int v = 700 + 16 * kbnk_corner[corner_square] + 8 * kbnk_centre[sk] - 8 * square_distance(sk, wk);
    return strong == side ? v : -v;
}

static int major_against_king(const Position* pos, int strong, int side)
{
    int s[2] = {100 * pos->non_pawn_material[WHITE], 100 * pos->non_pawn_material[BLACK]};
    int wk = pos->king_square[strong ^ 1];
    s[strong] += 100 + 4 * (edge_distance[wk] - 4 * square_distance(pos->king_square[strong], wk));
    return s[side] - s[side ^ 1];
}

// No pawns, no rook or queen, and at most two knights or a lone bishop.
static bool cannot_win(const Position* pos, int c)
{
    int n = men_count(pos, c, KNIGHT), b = men_count(pos, c, BISHOP);
    return !men_count(pos, c, ROOK) && !men_count(pos, c, QUEEN) && ((n <= 2 && b == 0) || (b == 1 && n == 0));
}

int hce_special_endgame(const Position* pos, int side, int* score)
{
    if (!(pos->pieces[W_PAWN] | pos->pieces[B_PAWN]) && cannot_win(pos, WHITE) && cannot_win(pos, BLACK)) {
        *score = 0;
        return 1;
    }
    int strong;
    if (pos->piece_counts[BLACK] == 0 && pos->piece_counts[WHITE] != 0)
        strong = WHITE;
    else if (pos->piece_counts[WHITE] == 0 && pos->piece_counts[BLACK] != 0)
        strong = BLACK;
    else
        return 0;
    uint32_t material = pos->piece_counts[strong];
    if (material == material_step[PAWN])
        *score = king_and_pawn(pos, strong, side);
    else if (material == material_step[BISHOP] + material_step[KNIGHT])
        *score = bishop_and_knight(pos, strong, side);
    else if (men_count(pos, strong, ROOK) || men_count(pos, strong, QUEEN))
        *score = major_against_king(pos, strong, side);
    else
        return 0;
    return 1;
}
