// Node entry: counting, limits, mate-distance bounds, draws, the ply cap,
// extensions and the transposition and tablebase cut-offs; then the hand-over
// to the move loop, the quiescence search or the pruning stages.
#include "search/search_node.h"

#include <algorithm>
#include <cstdio>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/sleep.h"
#include "search/node_pruning.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

constexpr uint64_t MASTER_CLOCK_NODES = 1023; // a mask: one look every 1024 nodes

// Sleeps while this thread runs faster than the strength limit allows.
static void throttle(const ThreadData* td)
{
    SearchControl& sc = search_control;
    // The node count stands still during the sleep, so the rate falls only as elapsed grows: 5000
    // nodes against a limit of 2000 wait until about 2.5 seconds.
    while (sc.nps_throttle && sc.depth >= 2 && !sc.stop) {
        float rate = float(double(td->nodes) / (double(sc.elapsed) + 0.0001));
        if (!(rate > sc.nps_limit))
            return;
        sleep_ms(1);
        check_time();
    }
}

// The path from the root to a tagged position, for the console "tag" command.
static void print_path(Position* pos, int side, int ply)
{
    static const char* const type_names[3] = {"ALL", "PV", "CUT"};
    const ThreadData* td = pos->owner;
    std::printf("ply depth alpha    beta    eval type   move  red\n");
    for (int i = 1; i < ply; i++) {
        const SearchStackEntry* e = &td->stack[i];
        char text[MOVE_TEXT_SIZE];
        // The side alternates going back from this node, so the entry just above it belongs to the
        // opponent.
        move_to_coord(pos, side ^ ((ply - i) & 1), e->current->move, text);
        std::printf("%2d. %3d  %6d  %6d  %6d  %3s  %5s  %3d\n", i, e->depth, e->alpha, e->beta, e->eval,
                    type_names[std::clamp<int>(e->node_type, ALL, CUT) + 1], text, e->reduction);
    }
    print_board(pos);
    print_line("");
}

static void reset_entry(ThreadData* td, SearchStackEntry* e, int ply, int node_type, int alpha, int beta,
                        uint16_t* pv)
{
    e->node_type = int16_t(node_type);
    e->alpha = int16_t(alpha);
    e->beta = int16_t(beta);
    e->eval = 0;
    e->in_check = 0;
    e->checker = NO_SQUARE;
    e->iid = 0;
    e->threat[WHITE] = e->threat[BLACK] = 0;
    e->move_count = 0;
    e->tb_result = -1;
    e->hash_move = MOVE_NONE;
    // Killers are cleared one ply down, so this node's children share theirs with each other but
    // inherit none from the subtree of another parent.
    SearchStackEntry* child = &td->stack[ply + 1];
    child->killer[0] = child->killer[1] = MOVE_NONE;
    child->evasion_killer = MOVE_NONE;
    pv[ply] = pv[ply + 1] = MOVE_NONE;
}

// One more ply for a check, for a capture that leaves the side without
// pieces, and for a late advanced pawn push.
static int extended_depth(const Position* pos, const SearchStackEntry* parent, int side, int depth, int in_check)
{
    // The reasons do not add up: at most one ply is gained.
    if (in_check)
        return depth + 1;
    if (pos->non_pawn_material[side] == 0 && piece_type(parent->current->captured) >= KNIGHT)
        return depth + 1;
    if (depth <= 2 && (parent->move_flags & MOVE_FLAG_PAWN_PUSH))
        return depth + 1;
    return depth;
}

// The tablebase step: 1 with *score set when the node is finished.
static int probe_tablebases(Position* pos, SearchStackEntry* e, int parent_result, int ply, int d, int alpha,
                            int beta, int* score)
{
    // A first probe waits for a zero fifty-move count, which the tables' results assume; below a
    // parent that was probed the count no longer matters.
    if (!tb_max_pieces || (pos->rule50 != 0 && parent_result == -1) || d < settings.tb_probe_depth)
        return 0;
    unsigned men = unsigned(popcount64(occupancy(pos)));
    if (men > tb_max_pieces)
        return 0;
    if (!(men <= 5 || (men == 6 && d >= settings.SyzygyProbeDepth6) || (men >= 7 && d >= 128)))
        return 0;
    int r = tb_probe_wdl_pos(pos);
    e->tb_result = r;
    if (r < 0)
        return 0;
    pos->owner->tb_hits++;
    if (parent_result == -1) {
        // Results run from 0 for a loss to 4 for a win, and the values between count as a draw.
        // The ply term prefers a win nearer the root.
        int v = r == 4 ? SCORE_TB_WIN - ply : r == 0 ? ply - SCORE_TB_WIN - 1 : 0;
        *score = std::max(alpha, v);
        return 1;
    }
    // The parent's own result already beats what this move leads to.
    if (r >= 6 - parent_result) {
        *score = beta;
        // The result is from the other side's view, so the right move from a won parent (4) leads
        // to 0. From 2 up the win has been spoilt, and beta makes the parent reject the move.
        return 1;
    }
    return 0;
}

int search_node(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, uint16_t* pv)
{
    ThreadData* td = pos->owner;
    SearchControl& sc = search_control;
    td->nodes++;
    if (sc.nps_throttle)
        throttle(td);
    if (td->nodes > td->node_limit && td->result_depth > 1)
        sc.stop = 1;
    // The master also looks at the clock, so that a search stops on time even
    // while the control thread waits for a processor.
    if ((td->nodes & MASTER_CLOCK_NODES) == 0 && td->thread_index == 0)
        check_time();
    if (sc.stop)
        return 0;
    if (td->seldepth < ply)
        td->seldepth = uint8_t(ply);
    if (pos->key == engine_state.tag_key)
        print_path(pos, side, ply);

    alpha = std::max(alpha, ply - SCORE_MATE);
    beta = std::min(beta, SCORE_MATE - 1 - ply);
    if (alpha >= beta)
        return alpha;
    if (depth >= 0)
        hash_prefetch(pos->key);

    SearchStackEntry* e = &td->stack[ply];
    const SearchStackEntry* parent = &td->stack[ply - 1];
    reset_entry(td, e, ply, node_type, alpha, beta, pv);

    int king = pos->king_square[side];
    int checker = square_attacker(pos, king, side ^ 1, occupancy(pos));
    int in_check = checker != NO_SQUARE;
    if (in_check) {
        e->checker = uint8_t(checker);
        e->in_check = 1;
    }

    if (pos->rule50 >= 4 && is_draw(pos, ply))
        return 0;
    // The history stack must keep room for the moves made below this node.
    if (ply > SEARCH_MAX_PLY || td->history_count >= HISTORY_SIZE - 1)
        return in_check ? 0 : evaluate(td, side, ply, 0);

    int d = extended_depth(pos, parent, side, depth, in_check);
    e->depth = int16_t(d);

    NodeHints hints = {false, false, 0};
    if (d >= 0) {
        td->tt_probes++;
        HashHit hit;
        if (hash_probe(pos, ply, &hit)) {
            hints.fail_low = hit.score <= alpha && hit.bound != BOUND_LOWER;
            hints.fail_high = hit.score >= beta && hit.bound != BOUND_UPPER;
            hints.stored_depth = hit.depth;
            if (d <= hit.depth && node_type != PV && pos->rule50 + hit.depth <= 99) {
                if (hints.fail_low)
                    return alpha;
                if (hints.fail_high)
                    return beta;
            }
        }
    }

    int score;
    if (probe_tablebases(pos, e, parent->tb_result, ply, d, alpha, beta, &score))
        return score;

    if (in_check) {
        e->eval = SCORE_IN_CHECK;
        return search_moves(pos, side, ply, d, alpha, beta, 1, node_type, pv);
    }
    int eval = evaluate(td, side, ply, 0);
    e->eval = int16_t(eval);
    if (d <= 0)
        return quiescence_search(pos, side, ply, d, alpha, beta, node_type, pv);
    return search_pruned_node(pos, side, ply, d, alpha, beta, node_type, pv, hints);
}
