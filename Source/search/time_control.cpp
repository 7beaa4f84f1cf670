/*
 * Decides how long a search may run and when it must stop. search_prepare marks the start, settles
 * the strength limit, resets the results in search_control and derives a target time from the
 * clock, the increment and the moves to go. During the search check_time refreshes the elapsed
 * time, weighs it against that target, adjusted by how steady the score and best move are, and
 * raises the stop flag. Both work through search_control, so search_prepare has to come before the
 * first check.
 */
#include "search/time_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/fen.h"
#include "eval/eval_params.h"
#include "eval/exp_log.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "platform/clock.h"
#include "search/thread_data.h"
#include "search/threads.h"

double search_start_time;

// The Elos that 150 ln(rate) + 1128 reaches for the rates a limit may have.
constexpr int ELO_REACH_MIN = 1474;
constexpr int ELO_REACH_MAX = 3545;
constexpr int NPS_BISECTION_STEPS = 100;
// Clock mode: the first move plans for CLOCK_MOVES_START more, every two
// plies one fewer, down to CLOCK_MOVES_LATE after the opening's plies.
constexpr int CLOCK_MOVES_START = 32;
constexpr int CLOCK_MOVES_LATE = 23;
constexpr int CLOCK_OPENING_PLIES = 19;

void timer_mark(int start)
{
    double t = monotonic_seconds();
    if (start) {
        search_start_time = t;
        search_control.elapsed = 0;
    } else {
        // The added 0.1 ms keeps the reading above zero even when the clock has not advanced.
        search_control.elapsed = float(t - search_start_time + 0.0001);
    }
}

float elo_for_nps(float nps)
{
    return 150.0f * float(engine_log(double(nps))) + 1128.0f;
}

// Inverts elo_for_nps by bisection, which works because the Elo rises with the rate. It ends
// within half a point: 2500 gives about 9,380 nodes per second.
float nps_for_elo(int elo)
{
    elo = std::clamp(elo, ELO_REACH_MIN, ELO_REACH_MAX);
    float lo = NPS_LIMIT_MIN, hi = NPS_LIMIT_MAX, mid = lo;
    for (int i = 0; i < NPS_BISECTION_STEPS; i++) {
        mid = (lo + hi) * 0.5f;
        float f = float(150.0 * engine_log(double(mid)) + 1128.0);
        if (std::fabs(f - float(elo)) < 0.5f)
            break;
        if (f > float(elo))
            hi = mid;
        else
            lo = mid;
    }
    return mid;
}

static int16_t elo_of_max()
{
    float e = search_control.max_elo;
    return e > 0 ? int16_t(std::min(e, 32767.0f)) : 0;
}

static void apply_strength_limit()
{
    SearchControl& sc = search_control;
    if (settings.UCI_LimitStrength) {
        if (settings.UCI_Elo <= 0)
            return;
        // A rate in force whose Elo this is (the -nps switch's) stays exactly
        // as it was asked; the bisection would only come near it.
        bool rate_in_force = sc.nps_limit >= NPS_LIMIT_MIN && sc.nps_limit <= NPS_LIMIT_MAX
                             && int(elo_for_nps(sc.nps_limit)) == settings.UCI_Elo;
        if (!rate_in_force)
            sc.nps_limit = nps_for_elo(settings.UCI_Elo);
        // Only a rate at least 30 below the calibrated speed counts as a limit. Any other switches
        // the limit off and falls through to full speed.
        if (sc.nps_limit <= sc.calibration_nps - 30)
            return;
        settings.UCI_LimitStrength = 0;
    }
    settings.UCI_Elo = elo_of_max();
    sc.nps_limit = sc.calibration_nps;
}

int moves_to_go_for_level(int level_moves, int uci_moves_to_go, int uci_mode, int history_count)
{
    // Without a level, 0 plies played give 32 moves, 10 give 27 and 19 give 23, which meets the
    // later constant without a jump.
    if (level_moves == 0)
        return history_count <= CLOCK_OPENING_PLIES ? CLOCK_MOVES_START - history_count / 2 : CLOCK_MOVES_LATE;
    if (uci_mode)
        return std::max(uci_moves_to_go, 1);
    // Moves left in the current period, from level_moves down to 1: at 40 moves, 78 plies leave 1
    // and 80 plies start again at 40.
    return level_moves - (history_count / 2) % level_moves;
}

// The most a move on the clock may take.
static float time_cap(float clock, float move_overhead)
{
    return 0.65f * clock - 5 * move_overhead;
}

float allocate_time(float clock, float increment, int moves_to_go, int ponder, int elo, float move_overhead)
{
    // The extra move in the divisor keeps a reserve, so even the last move before the time control
    // starts from half the clock. With 60 s and 23 moves to go this gives 2.5 s.
    float t = clock / float(moves_to_go + 1);
    if (ponder && moves_to_go > 2)
        t *= 1.3f;
    if (elo < 2400)
        t *= 0.85f;
    // The share stays below both the increment and half the clock: 60 s with 1 s added yields
    // about 0.97 s more.
    if (increment > 0)
        t += clock * increment / (2 * increment + clock);
    float cap = time_cap(clock, move_overhead);
    if (t > cap)
        t = cap;
    // Must follow the cap, which turns negative on a short clock: 0.1 s left with 0.05 s overhead
    // caps at -0.185 s.
    if (t < 0.002f)
        t = 0.002f;
    return t;
}

static void set_target_time(const Position* pos)
{
    SearchControl& sc = search_control;
    int s = pos->side_to_move;
    if (sc.level_moves == 1) {
        sc.target_time = sc.level_time;
        sc.clock[s] = sc.level_time; // the time check sees the move time as the clock
        return;
    }
    int m = moves_to_go_for_level(sc.level_moves, sc.moves_to_go, engine_state.uci_mode, game_data->history_count);
    sc.moves_to_go = int16_t(m);
    sc.target_time = allocate_time(sc.clock[s], sc.increment, m, sc.ponder, settings.UCI_Elo, sc.move_overhead);
}

static void write_start_lines(const Position* pos)
{
    char fen[FEN_BUFFER_SIZE];
    char line[256];
    position_to_fen(pos, fen, 1);
    int h = game_data->history_count;
    float target = search_control.target_time;
    if (engine_state.uci_mode == 1) {
        format_text(line, sizeof line, "info string fen %s", fen);
        log_line(line);
        format_text(line, sizeof line, "info string ply= %d, trg_time= %0.3f sec", h, target);
        log_line(line);
    } else {
        format_text(line, sizeof line, "fen %s", fen);
        print_line(line);
        format_text(line, sizeof line, "Ply= %d, cnt50= %d, Clock= %0.2fs, Target time= %0.2fs", h, pos->rule50,
                    search_control.clock[pos->side_to_move], target);
        print_line(line);
    }
}

void search_prepare()
{
    SearchControl& sc = search_control;
    const Position* pos = &game_data->pos;
    timer_mark(1);
    game_data->ply = 1;
    game_data->pv[1] = MOVE_NONE;
    sc.root_side = pos->side_to_move;
    apply_strength_limit();

    sc.stop = 0;
    sc.score = pos->rule50 > 100 ? 0 : -10000;
    sc.result_depth = 0;
    sc.depth = 0;
    sc.completed_depth = 0;
    sc.best_change_depth = 0;
    sc.single_reply = 0;
    sc.pv[1] = MOVE_NONE;
    sc.ponder = settings.Ponder;
    sc.multipv = uint8_t(settings.MultiPV);
    sc.move_overhead = float(settings.MoveOverhead * 0.001);
    // Cycles through 1 to 31 and skips 0.
    sc.generation = sc.generation + 1 > 31 ? 1 : sc.generation + 1;
    if (sc.hash_mb <= 0)
        sc.hash_mode = 0;
    for (int d = 0; d < 70; d++) {
        // Lies below every real score, so a depth without a result never looks like a score drop
        // in time_is_up.
        sc.score_by_depth[d] = -10001;
        sc.nodes_by_depth[d] = 0;
    }
    if (settings.eval_params_dirty) {
        print_line("info string setting eval params...");
        eval_params_set();
        settings.eval_params_dirty = 0;
    }
    // Needs the Elo settled by apply_strength_limit and the overhead set above; the start lines
    // then print its result.
    set_target_time(pos);
    if (engine_state.noise < 9999)
        write_start_lines(pos);
}

int time_is_up(const SearchControl* sc, float clock_left, int root_fail, int helper_best)
{
    // Pondering, batch and finished searches never time out here, nor does one that has not
    // reached depth 2.
    if (sc->stop || sc->state != SEARCH_RUNNING || sc->depth < 2)
        return 0;
    int d = sc->depth;
    int s = sc->score;
    float elapsed = sc->elapsed;
    float r = std::max(0.0f, clock_left - elapsed);
    float target = sc->target_time;
    int fixed_time = sc->level_moves == 1;
    float margin = fixed_time ? 0.0f : std::min(sc->move_overhead, 0.025f);
    // Score change that counts as a real one: 20 up to 335, then a sixteenth of the score, so 480
    // tolerates 30.
    int tol = std::abs(s) > 335 ? std::abs(s) / 16 : 20;

    if (!fixed_time) {
        float x = 0;
        if (root_fail == 1) {
            x = 0.25f * r;
        } else if (root_fail == 2) {
            x = 0.1f * r;
        } else if (d > 3) {
            // Score drops and a recent change of best move add up to 8% of the remaining time; a
            // best move unchanged for more than five depths gives back a quarter of the target.
            if (s <= sc->score_by_depth[d - 1] - tol)
                x += 0.03f * r;
            if (s <= sc->score_by_depth[d - 2] - tol)
                x += 0.03f * r;
            if (d - sc->best_change_depth <= 2)
                x += 0.02f * r;
            if (d - sc->best_change_depth > 5)
                x -= 0.25f * target;
        }
        // A helper that sees a clearly better score at the same depth earns time.
        if (x < 0.08f * r && helper_best > s + tol + 5)
            x = 0.08f * r;
        target += x;
    }
    // With a fixed move time the margin is 0, so the last test cannot fire; on the clock it stops
    // the search once less than five margins remain.
    return elapsed >= target - margin || (d > 5 && sc->single_reply == 1) || 5 * margin > r;
}

void check_time()
{
    timer_mark(0);
    int up = 0;
    if (thread_data[0]) {
        int helper_best = -32768;
        for (int i = 1; i < search_control.threads && i < MAX_THREADS; i++) {
            const ThreadData* td = thread_data[i];
            if (!td)
                break;
            // Helpers behind the master's depth are ignored. If none qualifies, helper_best stays
            // at -32768 and earns no time.
            if (td->result_depth >= search_control.result_depth && td->root_score > helper_best)
                helper_best = td->root_score;
        }
        float clock_left = search_control.clock[game_data->pos.side_to_move];
        up = time_is_up(&search_control, clock_left, thread_data[0]->root_fail, helper_best);
    }
    // Only ever raises the flag: time_is_up returns 0 once stop is set, so storing its result
    // directly would cancel a stop.
    if (up)
        search_control.stop = 1;
}

void sum_thread_counters()
{
    SearchControl& sc = search_control;
    // The master sums once more just before it sets this bit, so later calls keep those final
    // totals.
    if (sc.state & SEARCH_FINISHED)
        return;
    uint64_t totals[8] = {};
    if (thread_data[0]) {
        sc.seldepth = thread_data[0]->seldepth;
        for (int i = 0; i < sc.threads && i < MAX_THREADS; i++) {
            // A helper installs its block while the master may already print.
            const ThreadData* td = thread_data[i];
            if (!td)
                continue;
            totals[0] += td->nodes;
            totals[1] += td->evals;
            totals[2] += td->eval_cache_hits;
            totals[3] += td->tt_probes;
            totals[4] += td->tt_hits;
            totals[5] += td->pawn_probes;
            totals[6] += td->pawn_hits;
            totals[7] += td->tb_hits;
        }
    }
    for (int k = 0; k < 8; k++)
        sc.totals[k] = totals[k];
}
