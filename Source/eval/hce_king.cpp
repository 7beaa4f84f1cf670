// King placement, king safety against a side with pieces, the trapped king,
// and the king's distance to the pawns.
#include <algorithm>

#include "eval/hce_stages.h"

// Indexed by the number of expansions; entry 0 is not used, as a distance of 0 adds no term.
static const float king_pawn_distance_factor[8] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};

// Runs after the piece stages, because it reads both sides' attack sets and the attack units they
// gathered against this king.
static void king_safety(EvalWork* ew, int c)
{
    const Position* pos = ew->pos;
    int e = c ^ 1;
    int k = pos->king_square[c];
    const uint64_t* ea = ew->attacks[e];

    uint64_t p = pos->pieces[piece_code(c, PAWN)];
    // The zone moves one rank forward, and each pawn covers its own square and the two ahead. With
    // a king on g1, pawns on f2, g2 and h2 fill all nine squares of f2-h4, making the factor 0; no
    // pawns give about -1.
    uint64_t shield_area = c == WHITE ? ew->king_zone[c] << 8 : ew->king_zone[c] >> 8;
    uint64_t cover = c == WHITE ? p | p << 8 | p << 16 : p | p >> 8 | p >> 16;
    int shield = std::min(popcount64(cover & shield_area), 9);
    scaled_add(ew, c, float((shield - 9) * 0.111), pawn_shield);

    // Squares where an enemy checker can stand without being taken at once.
    uint64_t unsafe = (ew->attacks[c][ATK_ALL] & ~ew->double_attacks[e]) | ew->minor_rook_attacks[c]
                      | ew->double_attacks[c] | pos->pieces[8 * e];
    // A defended square still counts as safe for the checker if the king or queen is its sole
    // defender and the enemy attacks it twice.
    uint64_t safe = ~unsafe;
    uint64_t diagonal = bishop_attacks(k, ew->occupied), straight = rook_attacks(k, ew->occupied);
    uint64_t bishop_checks = diagonal & safe, rook_checks = straight & safe;
    uint64_t knight_checks = knight_attacks[k] & safe & ea[KNIGHT];
    // Bishops, rooks and knights count per checking square, the queen at most once per kind of
    // line.
    int checks = popcount64((ea[BISHOP] & bishop_checks) | (ea[ROOK] & rook_checks) | knight_checks)
                 + ((ea[QUEEN] & rook_checks) != 0) + ((ea[QUEEN] & bishop_checks) != 0);

    uint64_t zone = ew->king_zone[c];
    int pz = popcount64(zone & ea[PAWN] & ~ew->attacks[c][PAWN]);
    int nn = popcount64((ea[KNIGHT] & zone & ~ew->minor_attacks[c]) | knight_checks);
    int bn = popcount64(ea[BISHOP] & (bishop_checks | (zone & ~ew->minor_attacks[c])));
    int rn = popcount64(ea[ROOK] & (rook_checks | (zone & ~ew->minor_rook_attacks[c])));
    int qn = popcount64(ea[QUEEN] & ((safe & (diagonal | straight)) | (zone & ~ew->piece_attacks[c])));
    int danger = 3 * bn + 2 * (pz + 2 * nn) + 4 * rn + std::min(5 * qn, 15) + 2 * checks + ew->king_units[c]
                 - std::min(shield, 8);

    if (checks > 0)
        plain_add_n(ew, c, checks, enemy_checks);
    if (safe & ea[QUEEN] & king_attacks[k])
        ew->threat[c] += 800; // a safe queen contact check
    if (danger >= 2) {
        // The cap keeps the curve bounded: danger 10 gives a factor of about 0.17, and 39 or more
        // about 2.1.
        int d = std::min(danger, 39);
        float f = float(d * d * 0.0018 * float(1 - 0.006 * d));
        scaled_add(ew, c, f, pos->pieces[piece_code(e, QUEEN)] ? king_danger1 : king_danger2);
    }
}

// Expansions of the king's area until it reaches a square ahead of a pawn.
static int king_pawn_distance(int k, uint64_t ahead_of_pawns)
{
    // The caller must pass a non-empty target set, or the loop would never end. Each round widens
    // the area by one king step in every direction, so the result is at most 6 and fits the factor
    // table.
    uint64_t area = square_bit(k) | king_attacks[k];
    int d = 0;
    while (!(area & ahead_of_pawns)) {
        d++;
        area |= beside_files(area);
        area |= (area << 8) | (area >> 8);
    }
    return d;
}

void hce_king(EvalWork* ew)
{
    const Position* pos = ew->pos;
    uint64_t ahead = north_fill_ahead(pos->pieces[W_PAWN]) | south_fill_ahead(pos->pieces[B_PAWN]);
    for (int c = 0; c < 2; c++) {
        int e = c ^ 1;
        int k = pos->king_square[c];
        plain_add(ew, c, PST_K[k ^ ew->pst_mirror[c]]);
        // Below 9 units of enemy pieces the safety terms are skipped altogether.
        if (pos->non_pawn_material[e] >= 9)
            king_safety(ew, c);
        // Trapped means that each neighbouring square holds an own man or is attacked by the
        // enemy.
        if (!(ew->attacks[c][KING] & ~pos->pieces[8 * c] & ~ew->attacks[e][ATK_ALL]))
            plain_add(ew, c, king_trapped);
        if (ahead) { // any pawn on the board
            int d = king_pawn_distance(k, ahead);
            if (d > 0)
                scaled_add(ew, c, king_pawn_distance_factor[d], king_pawn_dist);
        }
    }
}
