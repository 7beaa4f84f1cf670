// Hanging and attacked pieces, pawn-push threats and pins.
#include "eval/hce.h"
#include "eval/hce_stages.h"

// Collects the men that stand alone between a slider in sliders and t. Their colour is not checked
// here, so the caller masks the result.
uint64_t pinned_between(int t, uint64_t sliders, uint64_t occ)
{
    uint64_t pinned = 0;
    while (sliders) {
        uint64_t b = between_squares[pop_lsb(&sliders)][t] & occ;
        // Clearing the lowest bit leaves zero for one man or none. An empty line adds nothing, and
        // two or more men shield each other, so neither is pinned.
        if (!(b & (b - 1)))
            pinned |= b;
    }
    return pinned;
}

static void hanging_pawns(EvalWork* ew, int c, const uint64_t* weak)
{
    // Pawns inside either side's pawn_control are left out altogether; the rest are split so that
    // a pawn gets the hung or the attacked term, not both.
    uint64_t attacked = ew->pos->pieces[piece_code(c, PAWN)] & ew->attacks[c ^ 1][ATK_ALL]
                        & ~(ew->pawn_control[WHITE] | ew->pawn_control[BLACK]);
    uint64_t hanging = attacked & weak[c];
    int n = popcount64(hanging);
    plain_add_n(ew, c, n, hung_pawn);
    ew->threat[c] += int16_t(64 * n);
    ew->hung |= hanging;
    plain_add_n(ew, c, popcount64(attacked & ~hanging), attacked_pawn);
}

static void hanging_minors(EvalWork* ew, int c, const uint64_t* weak)
{
    const Position* pos = ew->pos;
    uint64_t minors = pos->pieces[piece_code(c, KNIGHT)] | pos->pieces[piece_code(c, BISHOP)];
    uint64_t attacked = minors & ew->attacks[c ^ 1][ATK_ALL];
    // An enemy pawn attack is enough to make a minor hanging, even when it is defended.
    uint64_t hanging = attacked & (weak[c] | ew->attacks[c ^ 1][PAWN]);
    int n = popcount64(hanging);
    plain_add_n(ew, c, n, hung_minor);
    ew->threat[c] += int16_t(256 * n);
    ew->hung |= hanging;
    // This mask is not the complement of hanging: a minor hit by an enemy pawn, outside weak[c]
    // and without cover from an own pawn, gets both terms.
    plain_add_n(ew, c, popcount64(attacked & ~weak[c] & ~ew->attacks[c][PAWN]), attacked_minor);
}

static void hanging_majors(EvalWork* ew, int c)
{
    const Position* pos = ew->pos;
    uint64_t majors = pos->pieces[piece_code(c, ROOK)] | pos->pieces[piece_code(c, QUEEN)];
    // Defence plays no part here: a rook or queen inside the enemy's minor_attacks counts even
    // when it is protected.
    uint64_t hanging = majors & ew->minor_attacks[c ^ 1];
    int n = popcount64(hanging);
    plain_add_n(ew, c, n, hung_major);
    ew->threat[c] += int16_t(256 * n);
    ew->hung |= hanging;
}

// Pieces of the other side that a safe pawn push of side c would attack.
static int push_threats(const EvalWork* ew, int c)
{
    const Position* pos = ew->pos;
    int e = c ^ 1;
    uint64_t empty = ~ew->occupied;
    uint64_t p = pos->pieces[piece_code(c, PAWN)];
    uint64_t pushes, hits;
    if (c == WHITE) {
        // Only a single step that reached an empty square on rank 3 may go on, so a double step
        // needs both squares free: 12 to 20 to 28.
        uint64_t single = (p << 8) & empty;
        pushes = single | (((single & RANK_3) << 8) & empty);
    } else {
        uint64_t single = (p >> 8) & empty;
        pushes = single | (((single & RANK_6) >> 8) & empty);
    }
    // A push is safe if no enemy pawn hits its square and the square is either unattacked or
    // covered by an own pawn.
    pushes &= ~ew->attacks[e][PAWN] & (~ew->attacks[e][ATK_ALL] | ew->attacks[c][PAWN]);
    if (c == WHITE)
        hits = ((pushes << 9) & ~FILE_A) | ((pushes << 7) & ~FILE_H);
    else
        hits = ((pushes >> 7) & ~FILE_A) | ((pushes >> 9) & ~FILE_H);
    // Pieces already scored as hanging are dropped, which is why the hanging passes must run
    // first.
    uint64_t targets = pos->pieces[8 * e] & ~pos->pieces[piece_code(e, PAWN)] & ~ew->hung;
    return popcount64(hits & targets);
}

// Own pieces on a line between an enemy slider and the king, or the lowest queen.
static int pinned_pieces(const EvalWork* ew, int c)
{
    const Position* pos = ew->pos;
    int e = c ^ 1;
    uint64_t rooks = pos->pieces[piece_code(e, ROOK)], bishops = pos->pieces[piece_code(e, BISHOP)];
    uint64_t queens = pos->pieces[piece_code(e, QUEEN)];
    int k = pos->king_square[c];
    uint64_t sliders = ((rooks | queens) & rook_rays[k]) | ((bishops | queens) & bishop_rays[k]);
    uint64_t pinned = pinned_between(k, sliders, ew->occupied);
    if (uint64_t own_queens = pos->pieces[piece_code(c, QUEEN)]) {
        // Only one queen is examined, and enemy queens are not used as sliders against her.
        int q = lsb_index(own_queens);
        pinned |= pinned_between(q, (rooks & rook_rays[q]) | (bishops & bishop_rays[q]), ew->occupied);
    }
    return popcount64(pinned & pos->pieces[8 * c] & ~pos->pieces[piece_code(c, PAWN)]);
}

void hce_threats(EvalWork* ew)
{
    // Squares where a man of side c can be taken for free.
    uint64_t weak[2];
    for (int c = 0; c < 2; c++) {
        int e = c ^ 1;
        // Either attacked with no defender, or attacked twice, defended less than twice and not by
        // a pawn. Two attackers against a lone rook's cover make a square weak; against a pawn's
        // cover they do not.
        weak[c] = (ew->attacks[e][ATK_ALL] & ~ew->attacks[c][ATK_ALL])
                  | (ew->double_attacks[e] & ~ew->double_attacks[c] & ~ew->attacks[c][PAWN]);
    }
    for (int c = 0; c < 2; c++)
        hanging_pawns(ew, c, weak);
    for (int c = 0; c < 2; c++)
        hanging_minors(ew, c, weak);
    for (int c = 0; c < 2; c++)
        hanging_majors(ew, c);
    // The term goes to the side that suffers: White's pushes are booked on Black's score.
    plain_add_n(ew, BLACK, push_threats(ew, WHITE), ppush_threat);
    plain_add_n(ew, WHITE, push_threats(ew, BLACK), ppush_threat);
    for (int c = 0; c < 2; c++)
        plain_add_n(ew, c, pinned_pieces(ew, c), pinned_piece);
}
