#include "search/iterate.h"

#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "frontend/locks.h"
#include "frontend/pv_line.h"
#include "frontend/settings.h"
#include "platform/random.h"
#include "search/move_picker.h"
#include "search/root_search.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/search_tables.h"
#include "search/thread_data.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

constexpr int MAX_ITERATION_DEPTH = 68;
constexpr int GAME_PLUS_DEPTH_MAX = 883; // keeps game line and search path inside the history stack
constexpr int ROOT_TB_WIN = 9799;
constexpr int ROOT_TB_LOSS = -9800;
constexpr int ASPIRATION_OPEN = 5000;    // a window bound beyond this opens fully
constexpr int TB_PROBE_DEPTH_OFF = 70;   // probe-depth settings above this switch a probe off

// The helpers' root-move jitter: one multiply-with-carry generator for the
// whole run, stepped by every helper without a lock (a lost or repeated step
// only changes the perturbation).
static Relaxed<uint32_t> jitter_state[2] = {1, 1};

static void reset_ordering(ThreadData* td)
{
    for (SearchStackEntry& e : td->stack) {
        e.hash_move = MOVE_NONE;
        e.killer[0] = e.killer[1] = MOVE_NONE;
        e.evasion_killer = MOVE_NONE;
    }
    for (auto& row : td->history_score)
        for (int16_t& h : row)
            h = 2048;
    std::memset(td->counter_move, 0, sizeof td->counter_move);
    std::memset(td->counter_move2, 0, sizeof td->counter_move2);
    std::memset(td->followup_move, 0, sizeof td->followup_move);
}

static void reset_root_entry(ThreadData* td)
{
    SearchStackEntry* root = &td->stack[1];
    root->checker = NO_SQUARE;
    root->eval = 0;
    root->alpha = -SCORE_INFINITE;
    root->beta = SCORE_INFINITE;
    root->in_check = 0;
    root->threat[0] = root->threat[1] = 0;
    root->move_count = 0;
    root->hash_move = MOVE_NONE;
    root->node_type = PV;
    root->iid = 0;
    root->tb_result = -1;
    td->stack[2].killer[0] = td->stack[2].killer[1] = MOVE_NONE;
    td->stack[2].evasion_killer = MOVE_NONE;
}

// A root answered without a search (no legal move: depth 1; a tablebase move
// played at once: depth 99). Only the master publishes.
static void finish_without_search(ThreadData* td, int score, int depth)
{
    td->root_score = int16_t(score);
    td->iteration_depth = 1;
    td->result_depth = int8_t(depth);
    td->seldepth = uint8_t(depth);
    if (td->thread_index == 0)
        publish_root_pv(td);
    search_control.stop = 1;
}

// The legal moves of the root in generation order; returns their number.
static int build_root_list(Position* pos, int side)
{
    ThreadData* td = pos->owner;
    gen_all_moves(pos);
    MoveRecord* list = td->stack[1].moves;
    MoveRecord* out = list;
    for (MoveRecord* r = list; r->move != MOVE_LIST_END; r++)
        if (is_legal(pos, side, r->move))
            *out++ = *r;
    out->move = MOVE_LIST_END;
    return int(out - list);
}

// First order: winning and even captures by victim and mover, losing ones
// last among the captures; quiet moves by history, castling and promotions first.
static void order_root_moves(Position* pos, int side)
{
    ThreadData* td = pos->owner;
    for (MoveRecord* r = td->stack[1].moves; r->move != MOVE_LIST_END; r++) {
        int from = move_from(r->move), to = move_to(r->move);
        int victim = piece_type(r->captured);
        int score;
        if (victim) {
            score = mvv_score[victim] - piece_type(r->piece);
            if (see_move(pos, side, from, to) < -50)
                score = victim + 4;
        } else {
            score = td->history_score[r->piece][to] / 256 + (move_flags(r->move) ? 60 : 0);
        }
        r->score = int16_t(score);
    }
}

// The master's root probe: the tablebase result of the root for both sides
// and the move to play, if any. 1 when that move was played without a search.
static int probe_root_tablebases(ThreadData* td, Position* pos, int side)
{
    SearchControl& sc = search_control;
    sc.tb_move = MOVE_NONE;
    int wdl, dtz;
    uint16_t move;
    int w = tb_probe_root_position(pos, &wdl, &dtz, &move);
    if (w != -1) {
        sc.tb_move = move;
    } else {
        uint32_t men = uint32_t(popcount64(occupancy(pos)));
        bool probe6 = men == 6 && settings.SyzygyProbeDepth6 <= TB_PROBE_DEPTH_OFF;
        if (settings.tb_probe_depth <= TB_PROBE_DEPTH_OFF && men <= tb_max_pieces && (men <= 5 || probe6))
            w = tb_probe_wdl_pos(pos);
    }
    int score = w == 4 ? ROOT_TB_WIN : w == 0 ? ROOT_TB_LOSS : 0;
    sc.root_tb_score[side] = int16_t(score);
    sc.root_tb_score[side ^ 1] = int16_t(-score);
    sc.root_wdl = w;

    if (sc.tb_move == MOVE_NONE || pos->rule50 < 10 || !is_legal(pos, side, sc.tb_move))
        return 0;
    td->pv[1] = sc.tb_move;
    td->pv[2] = MOVE_NONE;
    td->tb_hits++;
    finish_without_search(td, sc.root_tb_score[side], 99);
    return 1;
}

// A helper searches no shallower than the master, and skips a depth or two
// that enough threads already search.
static int helper_depth(int d)
{
    SearchControl& sc = search_control;
    const int threads = sc.threads;
    if (d > 5 && d < sc.depth_limit && sc.multipv == 1) {
        int n = 0;
        for (int j = 0; j < threads; j++) {
            ThreadData* other = thread_data[j];
            if (other && other->iteration_depth >= d)
                n++;
        }
        int q = (threads + 14) >> 2;
        d += (n >= q) + (n >= 3 * q);
    }
    int master_depth = sc.depth;
    if (d < master_depth)
        d = master_depth;
    if (d > sc.depth_limit)
        d = sc.depth_limit;
    return d < MAX_ITERATION_DEPTH ? d : MAX_ITERATION_DEPTH;
}

// Lowers every root move after the first by 0 to 15 points, so that helpers
// at one depth take different paths.
static void jitter_root_moves(ThreadData* td)
{
    uint32_t a = jitter_state[0], b = jitter_state[1];
    for (MoveRecord* r = td->stack[1].moves + 1; r->move != MOVE_LIST_END; r++) {
        a = 36969 * (a & 0xFFFF) + (a >> 16);
        b = 18000 * (b & 0xFFFF) + (b >> 16);
        td->seed += (a << 16) + b;
        r->score = int16_t(r->score - int(td->seed & 15));
    }
    jitter_state[0] = a;
    jitter_state[1] = b;
}

// One depth: each MultiPV line through aspiration windows around the last score.
static void search_lines(ThreadData* td, int d)
{
    SearchControl& sc = search_control;
    Position* pos = &td->pos;
    const int side = pos->side_to_move;
    const MoveRecord* list = td->stack[1].moves;
    for (int k = 0; k < int(sc.multipv) && list[k].move != MOVE_LIST_END; k++) {
        int s = td->root_score;
        td->root_fail = 0;
        int delta = std::abs(s) / 16 + 25;
        if (d <= 5)
            delta += 10 * (6 - d);
        int alpha = d <= 1 ? -SCORE_INFINITE : s - delta;
        int beta = d <= 1 ? SCORE_INFINITE : s + delta;
        while (!sc.stop) {
            if (alpha < -ASPIRATION_OPEN)
                alpha = -SCORE_INFINITE;
            if (beta > ASPIRATION_OPEN)
                beta = SCORE_INFINITE;
            int v = search_root(pos, side, d, alpha, beta, k);
            if (alpha < v && v < beta)
                break;
            if (v <= alpha)
                alpha -= delta;
            if (v >= beta)
                beta += delta;
            delta *= 2;
        }
        if (sc.stop)
            return;
        if (sc.multipv > 1 && td->thread_index == 0)
            print_pv_line(0, k + 1, d, td->root_score, td->pv);
    }
}

static void deepen(ThreadData* td)
{
    SearchControl& sc = search_control;
    const bool master = td->thread_index == 0;
    for (int d = 1;;) {
        if (master) {
            td->iteration_depth = uint8_t(d);
            sc.depth = int8_t(d);
        } else {
            d = helper_depth(d);
            jitter_root_moves(td);
            td->iteration_depth = uint8_t(d);
        }
        search_lines(td, d);

        spin_lock_acquire(node_total_lock);
        sc.nodes_by_depth[d] += td->nodes;
        spin_lock_release(node_total_lock);
        if (master && !sc.stop)
            sc.completed_depth = uint8_t(d);

        int score = td->root_score;
        if (sc.stop || score >= 9999 - d || score < d - 9999 || d >= sc.depth_limit
            || td->history_count + d > GAME_PLUS_DEPTH_MAX)
            return;
        if (++d > MAX_ITERATION_DEPTH)
            return;
    }
}

// The master's start: tables, the root's static line, the cases without a
// search. 1 when the search goes on.
static int master_start(ThreadData* td, int in_check, int eval)
{
    SearchControl& sc = search_control;
    Position* pos = &td->pos;
    init_search_tables();
    sc.score = int16_t(eval);
    if (!in_check)
        quiescence_search(pos, pos->side_to_move, 1, 0, -SCORE_INFINITE, SCORE_INFINITE, PV, td->pv);
    sc.root_wdl = -1;
    if (no_legal_moves(pos)) {
        finish_without_search(td, in_check ? -9999 : 0, 1);
        return 0;
    }
    return 1;
}

// A search that ends before a root move has a result still answers a legal
// move: the stored move of the root when it is one of the root moves, else
// the first move of the order (the list's first record once ordered).
static void answer_unsearched_root(ThreadData* td)
{
    SearchControl& sc = search_control;
    if (sc.pv[1] != MOVE_NONE)
        return;
    const MoveRecord* list = td->stack[1].moves;
    Move answer = list[0].move;
    HashHit hit;
    if (hash_probe(&td->pos, 1, &hit))
        for (const MoveRecord* r = list; r->move != MOVE_LIST_END; r++)
            if (r->move == hit.move)
                answer = hit.move;
    sc.pv[1] = answer;
    sc.pv[2] = MOVE_NONE;
}

// The master's end of a search that found no result beyond its static line
// (depth limit 0 or less), with the root list built.
static void finish_depth_zero(ThreadData* td, int in_check)
{
    SearchControl& sc = search_control;
    if (sc.depth_limit == 0 && !in_check)
        std::memcpy(sc.pv, td->pv, sizeof sc.pv);
    answer_unsearched_root(td);
    sc.stop = 1;
}

void search_thread_main(int i)
{
    SearchControl& sc = search_control;
    if (i >= sc.threads || !thread_data[i])
        return;
    ThreadData* td = thread_data[i];
    Position* pos = &td->pos;
    const int side = pos->side_to_move;
    const bool master = i == 0;

    reset_ordering(td);
    // The helpers start after the master has filled the weights, which are
    // the same for every thread.
    if (master)
        init_history_weights();
    reset_root_entry(td);
    td->seed = uint32_t(engine_rand());
    int in_check = is_square_attacked(pos, pos->king_square[side], side ^ 1);
    td->stack[1].in_check = uint16_t(in_check);

    int e = evaluate(td, side, 1, in_check);
    td->root_eval = int16_t(e);
    td->root_score = int16_t(e);
    td->stack[1].eval = int16_t(e);
    td->stack[0].eval = int16_t(-e);

    if (master) {
        if (!master_start(td, in_check, e))
            return;
    } else if (no_legal_moves(pos)) {
        finish_without_search(td, in_check ? -9999 : 0, 1);
        return;
    }

    if (build_root_list(pos, side) == 1 && master)
        sc.single_reply = 1;
    order_root_moves(pos, side);
    // The master's first pick, as its first root search makes it: the
    // answer of a search stopped before any result.
    if (master)
        pick_best(td->stack[1].moves);
    if (master && sc.depth_limit <= 0) {
        finish_depth_zero(td, in_check);
        return;
    }

    if (!master && sc.root_wdl != -1)
        return;
    if (master && probe_root_tablebases(td, pos, side))
        return;

    td->result_depth = 0;
    td->stack[1].tb_result = sc.root_wdl;
    deepen(td);
    if (master) {
        answer_unsearched_root(td);
        sc.stop = 1;
    }
}
