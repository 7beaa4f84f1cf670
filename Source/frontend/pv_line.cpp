/*
 * Turns search counters and results into printed lines, for a UCI client or the console table.
 * print_pv_line and print_root_progress both hold pv_lock while they refresh the shared totals in
 * search_control, build a line in a local buffer and hand it to print_line, which takes
 * output_lock inside pv_lock. The PV moves are written from the game position, so it has to stay
 * the root of the search while lines are printed. The branching factor and the console display
 * work without that lock.
 */
#include "frontend/pv_line.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/movetext.h"
#include "eval/hce.h"
#include "eval/nn_eval.h"
#include "frontend/locks.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/time_control.h"
#include "search/tt.h"

constexpr int PV_LINE_SIZE = 512;     // a PV line holds at most 511 characters
constexpr int PROGRESS_LINE_SIZE = 255;
constexpr int PV_MOVES_MAX = 66;
constexpr int CONSOLE_MOVES_RUNNING = 8;
constexpr int CONSOLE_MOVES_STOPPED = 32;
constexpr int CONSOLE_ROW_MOVES = 8;
constexpr float QUIET_NOISE = 9999.0f; // noise that suppresses every PV line

// Mate scores beyond these print as "mate".
constexpr int MATE_SHOWN_WIN = 9899;
constexpr int MATE_SHOWN_LOSS = -9900;

// With a tablebase result at the root, scores short of a mate show that result.
static int tablebase_adjusted(int score)
{
    // With root_wdl 4 a score of 350 becomes 9800 while 9950 stays as it is; with 2 even a mate
    // score becomes 0.
    switch (search_control.root_wdl) {
    case 4: return score <= 9898 ? 9800 : score;
    case 2: return 0;
    case 0: return score >= -9899 ? -9800 : score;
    default: return score;
    }
}

static void score_text(int s, char* out, int size)
{
    // The distance to 10000 is halved, rounding down: 9995 prints "mate 2" (5 / 2) and -9996
    // prints "mate -2" (4 / 2). The limits themselves, 9899 and -9900, still print as cp.
    if (s > MATE_SHOWN_WIN)
        format_text(out, size, "mate %d", (10000 - s) / 2);
    else if (s < MATE_SHOWN_LOSS)
        format_text(out, size, "mate -%d", (s + 10000) / 2);
    else
        format_text(out, size, "cp %d", s);
}

// Appends sep and text when both fit whole into the line; 0 when they do not.
static int append_whole(char* line, int* len, const char* sep, const char* text)
{
    int a = int(std::strlen(sep)), b = int(std::strlen(text));
    // One byte is kept for the terminator: a line of 500 characters takes 11 more, not 12. On
    // refusal the line and its length stay untouched, so a move is never cut in half.
    if (*len + a + b > PV_LINE_SIZE - 1)
        return 0;
    std::memcpy(line + *len, sep, size_t(a));
    std::memcpy(line + *len + a, text, size_t(b) + 1);
    *len += a + b;
    return 1;
}

// The PV's moves after the line's head, in coordinate form for the game
// position (not made; the side alternates). On the console the moves stand in
// rows of eight under each other.
static void append_pv(char* line, int* len, const uint16_t* pv, int max_moves, int console)
{
    static const char row_break[] = "\n                              "; // 30 blanks
    const Position* pos = &game_data->pos;
    int side = pos->side_to_move;
    char text[MOVE_TEXT_SIZE];
    // Entry 0 is skipped, as the moves begin at pv[1]. The side is flipped by hand because the
    // position does not change between the moves.
    for (int i = 1; i <= max_moves && pv[i] != MOVE_NONE; i++, side ^= 1) {
        move_to_coord(pos, side, pv[i], text);
        // On the console a row break replaces the blank before moves 9, 17 and 25.
        const char* sep = i == 1 ? "" : console && (i - 1) % CONSOLE_ROW_MOVES == 0 ? row_break : " ";
        if (!append_whole(line, len, sep, text))
            return;
    }
}

void print_pv_line(int thread_index, int multipv_index, int depth, int score, const uint16_t* pv)
{
    SearchControl& sc = search_control;
    float noise = engine_state.noise;
    // A stop lifts the age threshold, but not the other conditions: depth 0, the quiet noise value
    // and an empty PV still print nothing.
    if (!(sc.stop || sc.elapsed >= noise) || depth == 0 || noise == QUIET_NOISE || pv[1] == MOVE_NONE)
        return;

    // Held until the line is out, so that another reporting thread cannot refresh the totals
    // between the summing and the printing.
    spin_lock_acquire(pv_lock);
    sum_thread_counters();
    // At depths up to 6 the table is not sampled, and the line reports hashfull 0.
    if (depth > 6)
        estimate_hashfull();
    else
        sc.hash_fill = 0;
    int s = tablebase_adjusted(score);
    double nodes = double(sc.totals[0]);
    float elapsed = sc.elapsed;

    char line[PV_LINE_SIZE];
    if (engine_state.uci_mode == 1) {
        char multipv[24] = "", score_part[24];
        if (settings.MultiPV > 1)
            format_text(multipv, sizeof multipv, "multipv %d ", multipv_index);
        score_text(s, score_part, sizeof score_part);
        // Guards the division at the very start of a search, when elapsed is still about zero; nps
        // is then reported as 0.
        double nps = elapsed > 0.001f ? nodes / elapsed : 0.0;
        format_text(line, sizeof line,
                    "info %s%sdepth %d seldepth %d score %s time %.0f nodes %" PRIu64 " nps %.0f tbhits %" PRIu64
                    " hashfull %.0f pv ",
                    multipv, "", depth, sc.seldepth - 1, score_part, elapsed * 1000.0f, sc.totals[0], nps,
                    sc.totals[7], sc.hash_fill * 1000.0f);
        int len = int(std::strlen(line));
        append_pv(line, &len, pv, PV_MOVES_MAX, 0);
    } else {
        format_text(line, sizeof line, "%02d] %02d%c %5.1f %7.0fK %5d  ", thread_index, depth,
                    multipv_index == 0 ? ' ' : '.', elapsed, nodes / 1000.0, s);
        int len = int(std::strlen(line));
        append_pv(line, &len, pv, sc.stop ? CONSOLE_MOVES_STOPPED : CONSOLE_MOVES_RUNNING, 1);
        // The newline added here and the one from print_line leave an empty row after the last
        // line of a set. With MultiPV 1 only the final line has index 1, so the lines during the
        // search get none.
        if (thread_index == 0 && multipv_index == settings.MultiPV)
            append_whole(line, &len, "", "\n");
    }
    print_line(line);
    spin_lock_release(pv_lock);
}

void print_root_progress(int first_move, Move move, int move_number)
{
    SearchControl& sc = search_control;
    char line[PROGRESS_LINE_SIZE];
    spin_lock_acquire(pv_lock);
    sum_thread_counters();
    if (first_move) {
        estimate_hashfull();
        float elapsed = sc.elapsed;
        double nodes = double(sc.totals[0]);
        double nps = elapsed > 0.001f ? nodes / elapsed : 0.0;
        format_text(line, sizeof line, "info depth %d time %.0f nodes %" PRIu64 " nps %.0f hashfull %.0f",
                    int(sc.depth), elapsed * 1000.0f, sc.totals[0], nps, sc.hash_fill * 1000.0f);
        print_line(line);
    }
    if (settings.MultiPV == 1) {
        char squares[5];
        // The inner call runs first and writes the from square; its result is the place where the
        // outer call writes the target square. Five bytes hold two squares and the terminator.
        square_text(move_to(move), square_text(move_from(move), squares));
        format_text(line, sizeof line, "info currmove %s currmovenumber %d", squares, move_number);
        print_line(line);
    }
    spin_lock_release(pv_lock);
}

float branching_factor()
{
    int d = int8_t(search_control.completed_depth);
    const uint64_t* n = search_control.nodes_by_depth;
    // Both counts must be nonzero, since one divides the other, and d also has to lie inside
    // nodes_by_depth.
    if (d < 6 || d >= SEARCH_STACK_SIZE || !n[d] || !n[d - 4])
        return 2.0f;
    // Node counts of 160000 at depth 10 and 10000 at depth 6 give q = 16 and a factor of 2.0 per
    // depth.
    float q = float(n[d]) / float(n[d - 4]);
    return float(std::sqrt(std::sqrt(double(q))));
}

void print_last_move_and_eval()
{
    ThreadData* game = game_data;
    const Position* pos = &game->pos;
    int plies = game->history_count;
    if (plies > 0) {
        char squares[5];
        square_text(move_to(game->last_move), square_text(move_from(game->last_move), squares));
        std::printf("last move was ");
        // Black to move: White made the last move.
        std::printf(pos->side_to_move == BLACK ? "%d. %s\n" : "%d... %s\n", (plies + 1) / 2, squares);
    }
    // The network's score of the position goes into the breakdown through the cache.
    if (engine_state.Use_NN_eval)
        nn_evaluate(game);
    evaluate_hce(game, pos->side_to_move, 1, 1);
}
