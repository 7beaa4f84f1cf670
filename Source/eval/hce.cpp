// The hand-crafted evaluation: the frame of one call, the set-up of the
// shared attack sets, and the blended, scaled result.
#include "eval/hce.h"

#include <algorithm>
#include <cstring>

#include "eval/eval_cache.h"
#include "eval/hce_stages.h"
#include "search/thread_data.h"

// Centre of the king's zone by the king's file or rank: kept off the edge.
static const int16_t king_zone_centre[8] = {1, 1, 2, 3, 4, 5, 6, 6};

// Fills the record the stages build on, so it must run before the first of them. It also clears
// what the previous evaluation on this thread left behind, since the later stages mostly add to
// these fields.
void hce_setup(EvalWork* ew)
{
    const Position* pos = ew->pos;
    ew->occupied = occupancy(pos);
    int units = pos->non_pawn_material[WHITE] + pos->non_pawn_material[BLACK];
    // The weight is 1 with no pieces left and falls by 0.017 per unit: 20 units give 0.66, and
    // from 59 units on the cap holds it at 0.
    ew->endgame_weight = 1.0f - float(std::min(1.0, 0.017 * units));

    std::memset(ew->attacks, 0, sizeof ew->attacks);
    for (int c = 0; c < 2; c++) {
        int k = pos->king_square[c];
        ew->attacks[c][KING] = ew->attacks[c][ATK_ALL] = king_attacks[k];
        // A king on h1 or g1 gets the same centre, g2, so the zone is f1-h3 in both cases and has
        // nine squares wherever the king stands.
        int z = make_square(king_zone_centre[square_file(k)], king_zone_centre[square_rank(k)]);
        ew->king_zone[c] = square_bit(z) | king_attacks[z];
    }
    // Every table is read as if the side moved up with its king on files e-h.
    int white_queen_wing = square_file(pos->king_square[WHITE]) < 4;
    int black_queen_wing = square_file(pos->king_square[BLACK]) < 4;
    // XOR with 7 mirrors the files, 56 the ranks, and 63 both. A black king on c8 (58) thus reads
    // square 5, f1, just as a white king on c1 does.
    ew->pst_mirror[WHITE] = white_queen_wing ? 7 : 0;
    ew->pst_mirror[BLACK] = black_queen_wing ? 63 : 56;
    ew->same_wing = white_queen_wing == black_queen_wing;

    for (int c = 0; c < 2; c++)
        ew->score[c] = ew->trace_total[c] = ew->threat[c] = 0;
    ew->hung = ew->free_passers = 0;

    uint64_t wp = pos->pieces[W_PAWN], bp = pos->pieces[B_PAWN];
    ew->all_pawns = wp | bp;
    // The masks drop pawns that wrap round the board edge: a white h-pawn shifted by 9 would land
    // on the a-file.
    uint64_t w_east = (wp << 9) & 0xFEFEFEFEFEFEFE00ULL, w_west = (wp << 7) & 0x7F7F7F7F7F7F7F00ULL;
    uint64_t b_east = (bp >> 7) & 0x00FEFEFEFEFEFEFEULL, b_west = (bp >> 9) & 0x007F7F7F7F7F7F7FULL;
    uint64_t pawn_attack[2] = {w_east | w_west, b_east | b_west};
    uint64_t pawn_double[2] = {w_east & w_west, b_east & b_west};
    for (int c = 0; c < 2; c++) {
        ew->pawn_control[c] = ew->attacks[c][PAWN] = pawn_attack[c];
        // The king's attacks are already in the set, so a square covered by one pawn and the king
        // counts as doubly attacked too.
        ew->double_attacks[c] = pawn_double[c] | (pawn_attack[c] & ew->attacks[c][KING]);
        ew->attacks[c][ATK_ALL] |= pawn_attack[c];
    }

    uint64_t front_w = north_fill_ahead(wp), front_b = south_fill_ahead(bp);
    uint64_t span_w = beside_files(front_w), span_b = beside_files(front_b);
    // Ranks 4-6 of files b-g for White, 3-5 for Black, less the squares an enemy pawn attacks now
    // or could attack by advancing.
    ew->outposts[WHITE] = 0x00007E7E7E000000ULL & ~span_b;
    ew->outposts[BLACK] = 0x0000007E7E7E0000ULL & ~span_w;
    // A pawn is passed when it stands in neither the enemy pawns' front fill nor the files beside
    // it, so no enemy pawn can block or capture it on its way.
    ew->passed = (bp & ~front_w & ~span_w) | (wp & ~front_b & ~span_b);
    ew->candidates = ((bp & ~front_w) | (wp & ~front_b)) & ~ew->passed;
    // Two units per enemy pawn that could step into the zone.
    ew->king_units[WHITE] = 2 * popcount64((bp >> 8) & ew->king_zone[WHITE]);
    ew->king_units[BLACK] = 2 * popcount64((wp << 8) & ew->king_zone[BLACK]);
    ew->td->pawn_probes++;
}

int evaluate_hce(ThreadData* td, int side, int ply, int trace_level)
{
    EvalWork* ew = &td->eval_work;
    Position* pos = &td->pos;
    ew->pos = pos;
    ew->td = td;
    ew->trace_level = uint8_t(trace_level);
    ew->ply = uint8_t(ply);
    td->evals++;

    // A board set up without a king has nothing to measure against.
    if (pos->king_square[WHITE] == NO_SQUARE || pos->king_square[BLACK] == NO_SQUARE)
        return 0;
    int special;
    if (hce_special_endgame(pos, side, &special))
        return special;

    EvalCacheEntry* slot = eval_cache_slot(td, pos->key, side);
    // The root is always computed afresh, so its trace rows are filled. A matching key alone is
    // not enough: the slot may hold just a network score.
    if (ply > 1 && slot->key == pos->key && slot->hce_score != EVAL_CACHE_NONE) {
        td->eval_cache_hits++;
        // A cache hit skips the stages, so the threats are restored along with the score.
        td->stack[ply].threat[WHITE] = int16_t(slot->threat[WHITE]);
        td->stack[ply].threat[BLACK] = int16_t(slot->threat[BLACK]);
        return slot->hce_score;
    }

    // The order matters: each piece stage adds to the attack sets that later stages read, and the
    // king, passed-pawn and threat stages need them complete for both sides.
    hce_setup(ew);
    hce_pawn_structure(ew);
    trace_row(ew, ROW_PAWNS);
    hce_knights(ew);
    trace_row(ew, ROW_KNIGHTS);
    hce_bishops(ew);
    trace_row(ew, ROW_BISHOPS);
    hce_rooks(ew);
    trace_row(ew, ROW_ROOKS);
    hce_queens(ew);
    trace_row(ew, ROW_QUEENS);
    hce_king(ew);
    trace_row(ew, ROW_KING);
    hce_passed_pawns(ew);
    trace_row(ew, ROW_PASSED);
    hce_threats(ew);
    trace_row(ew, ROW_THREATS);
    plain_add(ew, pos->side_to_move, stm_bonus);
    trace_row(ew, ROW_STM);

    int v = blend_score(packed_difference(ew->score[WHITE], ew->score[BLACK]), ew->endgame_weight);
    float sf = hce_scale_factor(pos, v);
    int result = int(float(v) * sf);
    if (side == BLACK)
        result = -result;

    // The slot also carries the network's score. When it belonged to another position, that score
    // must be voided before the new key makes it look valid.
    if (slot->key != pos->key)
        slot->nn_score = EVAL_CACHE_NONE;
    slot->key = pos->key;
    slot->hce_score = int16_t(result);
    slot->threat[WHITE] = uint16_t(ew->threat[WHITE]);
    slot->threat[BLACK] = uint16_t(ew->threat[BLACK]);
    td->stack[ply].threat[WHITE] = ew->threat[WHITE];
    td->stack[ply].threat[BLACK] = ew->threat[BLACK];
    if (trace_level)
        print_eval_breakdown(ew, sf);
    return result;
}
