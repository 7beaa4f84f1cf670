/*
 * Fills the lookup tables behind move generation and attack tests, and answers whether a square is
 * attacked. init_attack_tables has to run first: until then the arrays are zero, and the slider
 * lookups in the header would read empty rays. The attack test works backwards from the target
 * square, intersecting what a man standing there would reach with the attacker's men.
 */
#include "board/bitboard.h"

#include "board/position.h"

uint64_t knight_attacks[65];
uint64_t king_attacks[65];
uint64_t pawn_attacks[2][65];
uint64_t rank_neighbours[65];
uint64_t passed_pawn_span[2][65];
uint64_t ray_east[65], ray_west[65], ray_north[65], ray_south[65];
uint64_t ray_north_east[65], ray_north_west[65], ray_south_east[65], ray_south_west[65];
uint64_t rook_rays[65];
uint64_t bishop_rays[65];
uint64_t between_squares[65][65];
uint64_t adjacent_files[8];
uint64_t ranks_above[8];
uint64_t ranks_below[8];

// The target of one step (file and rank deltas) from sq, or 0 off the board.
static uint64_t step_target(int sq, int df, int dr)
{
    // File and rank are stepped separately so that nothing wraps: one step east of h1 gives f = 8
    // and an empty set, not a2.
    int f = square_file(sq) + df, r = square_rank(sq) + dr;
    return (f >= 0 && f < 8 && r >= 0 && r < 8) ? square_bit(make_square(f, r)) : 0;
}

static uint64_t ray(int sq, int df, int dr)
{
    uint64_t set = 0;
    // Starts one step out, so sq is not in its own ray. The slider lookups rely on this: XOR with
    // the blocker's ray removes the squares behind it but keeps the blocker.
    for (int f = square_file(sq) + df, r = square_rank(sq) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
        set |= square_bit(make_square(f, r));
    return set;
}

static int sign(int x) { return (x > 0) - (x < 0); }

void init_attack_tables()
{
    static const int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int f = 0; f < 8; f++) {
        uint64_t file = FILE_A << f;
        // Without the edge guard, the a-file shifted down by one bit would land on h-file squares.
        adjacent_files[f] = (f > 0 ? file >> 1 : 0) | (f < 7 ? file << 1 : 0);
        // Here f counts ranks. The last rank is a separate case because a shift by 64 is
        // undefined.
        ranks_above[f] = f < 7 ? ~0ULL << (8 * (f + 1)) : 0;
        ranks_below[f] = f > 0 ? ~0ULL >> (8 * (8 - f)) : 0;
    }
    for (int sq = 0; sq < 64; sq++) {
        int file = square_file(sq), rank = square_rank(sq);
        knight_attacks[sq] = king_attacks[sq] = 0;
        for (auto& s : knight_steps)
            knight_attacks[sq] |= step_target(sq, s[0], s[1]);
        for (int dr = -1; dr <= 1; dr++)
            for (int df = -1; df <= 1; df++)
                if (df || dr)
                    king_attacks[sq] |= step_target(sq, df, dr);
        pawn_attacks[WHITE][sq] = step_target(sq, -1, 1) | step_target(sq, 1, 1);
        pawn_attacks[BLACK][sq] = step_target(sq, -1, -1) | step_target(sq, 1, -1);
        rank_neighbours[sq] = step_target(sq, -1, 0) | step_target(sq, 1, 0);
        uint64_t span_files = (FILE_A << file) | adjacent_files[file];
        passed_pawn_span[WHITE][sq] = ranks_above[rank] & span_files;
        passed_pawn_span[BLACK][sq] = ranks_below[rank] & span_files;
        ray_east[sq] = ray(sq, 1, 0);
        ray_west[sq] = ray(sq, -1, 0);
        ray_north[sq] = ray(sq, 0, 1);
        ray_south[sq] = ray(sq, 0, -1);
        ray_north_east[sq] = ray(sq, 1, 1);
        ray_north_west[sq] = ray(sq, -1, 1);
        ray_south_east[sq] = ray(sq, 1, -1);
        ray_south_west[sq] = ray(sq, -1, -1);
        rook_rays[sq] = ray_east[sq] | ray_west[sq] | ray_north[sq] | ray_south[sq];
        bishop_rays[sq] = ray_north_east[sq] | ray_north_west[sq] | ray_south_east[sq] | ray_south_west[sq];
    }
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            int df = square_file(b) - square_file(a), dr = square_rank(b) - square_rank(a);
            between_squares[a][b] = 0;
            // Pairs that share no rank, file or diagonal keep an empty set, as do neighbours.
            if (a == b || !(df == 0 || dr == 0 || df == dr || df == -dr))
                continue;
            // From a1 (0) to c3 (18) the step is 8 + 1 = 9, so the loop adds b2 (9) and stops at
            // 18.
            int step = sign(dr) * 8 + sign(df);
            for (int s = a + step; s != b; s += step)
                between_squares[a][b] |= square_bit(s);
        }
    }
}

int is_square_attacked_occ(const Position* pos, int sq, int colour, uint64_t occ)
{
    const uint64_t* p = &pos->pieces[8 * colour];
    // A pawn of colour attacks sq exactly when an enemy pawn on sq would attack that pawn, hence
    // colour ^ 1.
    if (((p[PAWN] & pawn_attacks[colour ^ 1][sq]) | (p[KNIGHT] & knight_attacks[sq]) | (p[KING] & king_attacks[sq])) & occ)
        return 1;
    // Testing the open-board rays first skips the blocker lookup when no slider is lined up with
    // sq.
    uint64_t diagonal = (p[BISHOP] | p[QUEEN]) & bishop_rays[sq] & occ;
    if (diagonal && (bishop_attacks(sq, occ) & diagonal))
        return 1;
    uint64_t straight = (p[ROOK] | p[QUEEN]) & rook_rays[sq] & occ;
    return straight && (rook_attacks(sq, occ) & straight) ? 1 : 0;
}

int is_square_attacked(const Position* pos, int sq, int colour)
{
    return is_square_attacked_occ(pos, sq, colour, occupancy(pos));
}
