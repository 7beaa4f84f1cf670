// Passed pawns and candidate passers.
#include "board/see.h"
#include "eval/hce_stages.h"

// The three tables are indexed by relative rank or by distance; both passer tables count ranks
// from the pawn's own side, 0 to 7.
static const float passer_rank_factor[8] = {0.0f, 0.16f, 0.18f, 0.36f, 0.57f, 0.78f, 1.0f, 1.0f};
static const int16_t passer_threat[8] = {0, 0, 0, 150, 300, 600, 1200, 0};
static const float candidate_distance_factor[8] = {0.0f, 0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1.0f};

static uint64_t file_ahead(int c, int sq) { return c == WHITE ? ray_north[sq] : ray_south[sq]; }

static void passed_pawn(EvalWork* ew, int sq)
{
    Position* pos = ew->pos;
    int c = piece_colour(pos->board[sq]), e = c ^ 1;
    uint64_t ahead = file_ahead(c, sq);
    if (ahead & ew->all_pawns)
        return; // the rear one of doubled passers
    // Rank seen from the pawn's side, 1 to 6 here thanks to the caller's mask, so r - 1 indexes
    // the parameter arrays from 0 to 5.
    int r = square_rank(sq ^ rank_flip[c]);
    int push = c == WHITE ? 8 : -8;
    int t = sq + push;
    // From its starting rank the pawn is judged by the double step: a white pawn on e2 with e3
    // empty is tested on e4.
    if (r == 1 && pos->board[t] == EMPTY)
        t += push;

    bool mobile = pos->board[t] == EMPTY && see_move(pos, c, sq, t) == 0;
    bool free = false;
    if (mobile && !(ew->minor_attacks[e] & ahead)) {
        // Every square on the path that is attacked or occupied by the enemy must be covered by
        // the pawn's side and not attacked twice by the other.
        uint64_t contested = ahead & (ew->attacks[e][ATK_ALL] | pos->pieces[8 * e]);
        uint64_t held = ew->attacks[c][ATK_ALL] & ~ew->double_attacks[e];
        free = !(contested & ~held);
    }
    if (free)
        ew->free_passers |= square_bit(sq);

    plain_add(ew, c, ppawn_base[r - 1]);
    if (mobile)
        plain_add(ew, c, ppawn_mobile[r - 1]);
    if (free)
        plain_add(ew, c, ppawn_free[r - 1]);
    // King distances are taken to the square beyond the target; on the seventh rank the target is
    // already the promotion square, and one more step would leave the board.
    int q = r <= 5 ? t + push : t;
    float f = passer_rank_factor[r];
    scaled_add(ew, c, f, ppawn_fkdist[square_distance(pos->king_square[c], q)]);
    scaled_add(ew, c, f, ppawn_ekdist[square_distance(pos->king_square[e], q)]);
    if (ew->pawn_control[c] & square_bit(t))
        plain_add(ew, c, ppawn_connected[r - 1]);
    // The threat is charged to the side facing the pawn. At r = 5 that is 600 when free, 300 when
    // merely mobile and 150 otherwise.
    ew->threat[e] += free ? passer_threat[r] : mobile ? passer_threat[r] / 2 : passer_threat[r] / 4;
}

static void candidate_passer_term(EvalWork* ew, int sq)
{
    const Position* pos = ew->pos;
    int c = piece_colour(pos->board[sq]), e = c ^ 1;
    int r = square_rank(sq ^ rank_flip[c]);
    uint64_t ahead = file_ahead(c, sq);
    if (r < 3 || (ahead & ew->occupied))
        return;
    // Own pawns beside the candidate must at least match the attacked squares ahead, with one
    // extra if any is attacked twice.
    int supporters = popcount64(pos->pieces[piece_code(c, PAWN)] & rank_neighbours[sq]);
    int opposition = popcount64(ahead & ew->attacks[e][ATK_ALL]) + ((ahead & ew->double_attacks[e]) != 0);
    if (supporters < opposition)
        return;
    int before_promotion = make_square(square_file(sq), c == WHITE ? 6 : 1);
    // The farther the enemy king is from the square before promotion, the larger the factor.
    int d = square_distance(pos->king_square[e], before_promotion);
    scaled_add(ew, c, candidate_distance_factor[d], candidate_passer[r - 1]);
}

// Pawns on ranks 2-7 (a board set up with a pawn on the edge ranks ignores that pawn).
constexpr uint64_t PAWN_RANKS = 0x00FFFFFFFFFFFF00ULL;

void hce_passed_pawns(EvalWork* ew)
{
    for (uint64_t b = ew->passed & PAWN_RANKS; b;)
        passed_pawn(ew, pop_lsb(&b));
    for (uint64_t b = ew->candidates & PAWN_RANKS; b;)
        candidate_passer_term(ew, pop_lsb(&b));
}
