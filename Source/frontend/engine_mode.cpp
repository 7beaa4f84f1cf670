#include "frontend/engine_mode.h"

#include <cstdlib>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "book/book.h"
#include "frontend/output.h"
#include "frontend/pv_line.h"
#include "frontend/settings.h"
#include "frontend/uci.h"
#include "platform/control_wait.h"
#include "platform/std_streams.h"
#include "search/search_control.h"
#include "search/iterate.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

int32_t engine_move;
int32_t self_play;

// Commands wait during a search's first moments, while its threads copy the
// game position.
constexpr float COMMAND_QUIET_TIME = 0.015f;
constexpr uint64_t CALIBRATION_NODES = 35000;
static const char calibration_fen[] = "rnb1k2r/1pq1bppp/p2p1n2/4p3/4P3/2N1BN2/PPP1BPPP/R2QK2R w KQkq -";

static void start_search()
{
    SearchControl& sc = search_control;
    Position* pos = &game_data->pos;
    uint8_t requested = sc.state;
    search_prepare();
    sc.pv[1] = sc.pv[2] = MOVE_NONE;
    uint8_t kind = requested == SEARCH_GO_PONDER ? SEARCH_PONDERING : SEARCH_RUNNING;
    Move book = MOVE_NONE;
    if (requested == SEARCH_GO && settings.OwnBook)
        book = book_game_move(pos);
    if (book != MOVE_NONE) {
        sc.pv[1] = book;
        sc.score = 0;
    }
    // Past the fifty-move mark the game goes on until a player claims the
    // draw, so the search still answers a move. A board no game goes on from
    // is never searched, however it was set.
    if (book != MOVE_NONE || position_refused || !position_is_playable(pos))
        sc.state = kind | SEARCH_FINISHED;
    else if (start_search_thread(kind) != 0)
        std::exit(-1);
}

static void print_console_result(const char* best)
{
    const SearchControl& sc = search_control;
    const uint64_t* t = sc.totals;
    char line[256];
    estimate_hashfull();
    format_text(line, sizeof line, "move= %s, time= %0.3f, score= %d, nodes= %0.0f, nps= %0.0fK ebf= %0.2f", best,
                double(sc.elapsed), int(sc.score), double(t[0]), float(t[0]) / (sc.elapsed + 0.001f) * 0.001, branching_factor());
    print_line(line);
    format_text(line, sizeof line,
                "Hash fill= %.1f%%, Hash hits: main= %0.1f%%, pawn= %0.1f%%, eval= %0.1f%%, TB=%0.0fK",
                search_control.hash_fill * 100.0, 100.0 * double(t[4]) / double(t[3] + 1),
                100.0 * double(t[6]) / double(t[5] + 1), 100.0 * double(t[2]) / double(t[1] + 1),
                double(t[7]) * 0.001);
    print_line(line);
    print_line("");
}

// After a console search the engine's move is played on the game board.
static void play_engine_move()
{
    SearchControl& sc = search_control;
    Position* pos = &game_data->pos;
    int side = pos->side_to_move;
    // A clock of 60 s, 2.5 s used and an increment of 1 s leave 58.5 s. The side is taken before
    // the move is made, as the clock belongs to the mover.
    sc.clock[side] = sc.clock[side] - sc.elapsed + sc.increment;
    if (sc.pv[1] == MOVE_NONE) {
        engine_move = self_play = 0;
        return;
    }
    ThreadData* g = game_data;
    // Read before the move is made, because making it advances history_count and overwrites this
    // entry.
    Move stored = g->history[g->history_count].move;
    make_game_move(pos, sc.pv[1]);
    // Another move than the stored one starts a new line.
    if (g->history[g->history_count - 1].move != stored)
        g->history[g->history_count].move = MOVE_NONE;
    print_board(pos);
    if (self_play)
        sc.state = SEARCH_GO;
}

static void report_result()
{
    SearchControl& sc = search_control;
    Position* pos = &game_data->pos;
    char best[MOVE_TEXT_SIZE], ponder[MOVE_TEXT_SIZE], line[256];
    print_pv_line(0, 1, sc.result_depth, sc.score, sc.pv);
    move_to_coord(pos, pos->side_to_move, sc.pv[1], best);
    move_to_coord(pos, pos->side_to_move ^ 1, sc.pv[2], ponder);
    if (engine_state.uci_mode) {
        char ponder_part[MOVE_TEXT_SIZE + 8] = "";
        if (sc.pv[2] != MOVE_NONE)
            format_text(ponder_part, sizeof ponder_part, " ponder %s", ponder);
        // "0000" is the protocol's word for no move (mate, stalemate, no game).
        format_text(line, sizeof line, "bestmove %s%s", sc.pv[1] == MOVE_NONE ? "0000" : best, ponder_part);
        print_line(line);
    } else {
        print_console_result(best);
    }
    sc.stop = 0;
    sc.state = SEARCH_IDLE;
    // What arrived during the search follows its report, as the client sent it.
    run_held_commands();
    if (engine_move || self_play)
        play_engine_move();
}

// Commands wait while nothing asks for them: a search's first moments, while
// its threads copy the game position, and a pending stop.
static bool commands_accepted()
{
    const SearchControl& sc = search_control;
    // A finished search whose report is held still reads commands, so that
    // the "stop" or "ponderhit" releasing it can arrive.
    bool held = (sc.state & SEARCH_FINISHED) && report_hold;
    return sc.state == SEARCH_IDLE || held || (sc.elapsed > COMMAND_QUIET_TIME && !sc.stop);
}

// Executes the waiting commands: all of them while no search runs, so that a
// "position" and its "go" cost no pass between them; one a pass during a
// search.
static void execute_commands()
{
    while (process_input_command())
        if (engine_state.quit || search_control.state != SEARCH_IDLE)
            return;
}

// How long a pass may wait for input or the search's end: an idle engine
// still polls (on systems where input cannot be waited on), a search is
// checked at least this often.
constexpr int IDLE_WAIT_MS = 2;
constexpr int SEARCH_WAIT_MS = 1;

// The output's reader is looked at every this many passes (a few times a
// second at least): a search that prints nothing for minutes still notices.
constexpr unsigned CLIENT_CHECK_PASSES = 16;

// The client is gone when what the engine writes can no longer be read: a
// write failed, or the pipe's reader closed its end. Its input may still be
// open (or have ended, which alone lets a search with limits run on).
static bool client_gone()
{
    static unsigned passes = 0;
    return output_failed() || (++passes % CLIENT_CHECK_PASSES == 0 && std_output_reader_gone());
}

static void control_loop()
{
    SearchControl& sc = search_control;
    for (;;) {
        if (engine_state.quit)
            return;
        // No one would read the search's result: the run ends as "quit" ends it.
        if (client_gone()) {
            stop_search_and_wait();
            engine_state.quit = 1;
            return;
        }
        timer_mark(0);
        if (commands_accepted())
            execute_commands();
        if (engine_state.quit)
            return;
        check_time();
        // A requested search starts in this pass, without a pause.
        if (sc.state == SEARCH_GO || sc.state == SEARCH_GO_PONDER)
            start_search();
        if ((sc.state & SEARCH_FINISHED) && !report_hold)
            report_result();
        else
            control_wait(sc.state == SEARCH_IDLE ? IDLE_WAIT_MS : SEARCH_WAIT_MS,
                         commands_accepted() && !input_at_end);
    }
}

// Measures the node rate with a short single-threaded search in this thread;
// the strength limit's top Elo follows from it.
static void calibrate()
{
    SearchControl& sc = search_control;
    position_from_fen(&game_data->pos, calibration_fen);
    float noise = engine_state.noise;
    uint8_t threads = sc.threads;
    // The calibration runs without the strength limit, which writes the
    // unmeasured maximum into both of these: the limit of -nps or of the
    // configuration file must survive it.
    int16_t limit_strength = settings.UCI_LimitStrength;
    int16_t elo = settings.UCI_Elo;
    float nps_limit = sc.nps_limit;
    uint64_t node_limit = sc.node_limit;
    sc.node_limit = CALIBRATION_NODES;
    engine_state.noise = 99999.0f;
    sc.threads = 1;
    settings.UCI_LimitStrength = 0;
    search_prepare();
    if (init_thread_data(0) < 0)
        std::exit(-1);
    timer_mark(1);
    sc.stop = 0;
    search_thread_main(0);
    timer_mark(0);
    double t = sc.elapsed;
    float rate = float(double(thread_data[0]->nodes) / (t + 0.001));
    engine_state.noise = noise;
    sc.threads = threads;
    settings.UCI_LimitStrength = limit_strength;
    settings.UCI_Elo = elo;
    sc.nps_limit = nps_limit;
    sc.stop = 0;
    sc.state = SEARCH_IDLE;
    // A node limit of the -n switch stays for the real searches.
    sc.node_limit = node_limit;
    sc.calibration_nps = rate * 1.2f;
    sc.max_elo = elo_for_nps(sc.calibration_nps);
    char line[128];
    format_text(line, sizeof line, "info string et= %.3f, calibration nps= %0.0f", t, sc.calibration_nps);
    print_line(line);
}

void run_engine_mode()
{
    calibrate();
    tb_setup_paths(settings.SyzygyPath);
    position_from_fen(&game_data->pos, start_fen);
    if (!engine_state.uci_mode)
        print_board(&game_data->pos);
    settings.eval_noise = 1;
    engine_state.quit = 0;
    quit_at_input_end = true;
    uci_keep_switch_limits();
    control_loop();
}
