// The quiescence search: stand pat on the static evaluation, then only the
// moves that can change it a lot, each filtered on bitboards before it is made.
#include <algorithm>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/see.h"
#include "eval/see_values.h"
#include "search/move_picker.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/thread_data.h"
#include "search/tt.h"

// What the move may gain at most, for delta pruning.
static int value_estimate(const Position* pos, int side, const MoveRecord* rec)
{
    if (move_gives_check(pos, side, rec))
        return 20000;
    int opp = side ^ 1;
    int victim = piece_type(rec->captured);
    int enemy_pawns = pos->piece_counts[opp] & 15;
    // Two cases: the last pawn falls beside at most 3 units of pieces, or a piece falls with no
    // pawns left and under 4 units remain. With 5 units and no pawns, losing a man of 3 leaves 2
    // and qualifies.
    if (victim == PAWN ? pos->non_pawn_material[opp] <= 3 && enemy_pawns == 1
                       : victim && !enemy_pawns && pos->non_pawn_material[opp] - npm_units[victim] < 4)
        return 5000; // leaves the opponent nothing to win with
    if (piece_type(rec->piece) == PAWN && square_rank(move_to(rec->move) ^ rank_flip[side]) >= 6)
        return 1500;
    return see_value[victim];
}

int quiescence_search(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, uint16_t* pv)
{
    ThreadData* td = pos->owner;
    SearchStackEntry* e = &td->stack[ply];
    int eval = e->eval;
    if (eval >= beta)
        return beta;

    e->move_count = 0;
    e->move_flags = 0; // no child here counts as an advanced pawn push
    // best doubles as the lower edge of the window, so a node where no move helps returns the
    // larger of alpha and the static evaluation.
    int best = std::max(alpha, eval);
    int margin = depth > 0 ? 450 : 150;
    Move best_move = MOVE_NONE;
    int recapture_square = move_to(td->last_move);
    int opp = side ^ 1;
    uint16_t child_pv[SEARCH_STACK_SIZE];
    child_pv[ply + 1] = MOVE_NONE;
    e->picker_stage = depth >= 0 ? PICK_QUIET_CHECKS : 0;

    MoveRecord* rec;
    while ((rec = next_move(pos))) {
        Move m = rec->move;
        int from = move_from(m), to = move_to(m);
        if (depth < -3 && to != recapture_square)
            continue;
        // With eval 0, best 300 and margin 150 the estimate must exceed 150, so a gain of 100 is
        // skipped; at margin 450 it is kept.
        if (eval + value_estimate(pos, side, rec) <= best - margin)
            continue;
        int mover = piece_type(rec->piece);
        // The exchange is worked out just for a mover heavier than its victim, and a loss of
        // exactly 70 still passes. En passant is exempt because its target square is empty.
        if (piece_units[mover] > piece_units[piece_type(rec->captured)] && !(mover == PAWN && to == pos->ep_square)
            && see_move(pos, side, from, to) < -70)
            continue;
        if (!is_legal(pos, side, m))
            continue;

        make_move(pos, m);
        int score = -search_node(pos, opp, ply + 1, depth - 1, -beta, -best, -node_type, child_pv);
        unmake_move(pos);
        // The score of a stopped search means nothing, so leave once the move is taken back and
        // before anything is stored.
        if (search_control.stop)
            return 0;
        e->move_count++;

        if (score <= best)
            continue;
        best_move = m;
        pv[ply] = m;
        pv[ply + 1] = MOVE_NONE;
        if (score >= beta) {
            best = score;
            break;
        }
        update_pv(pv, child_pv, m, ply);
        best = score;
    }

    // A fail-low is not stored, since it rests on a selection of the moves.
    if (depth >= 0 && best >= beta)
        hash_store(pos, ply, depth, best, best_move, BOUND_LOWER);
    return best;
}
