#include "frontend/bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "frontend/output.h"
#include "frontend/pv_line.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "frontend/uci.h"
#include "platform/sleep.h"
#include "search/iterate.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "tools/epd.h"
#include "tools/tool_files.h"

// Entry 9 repeats entry 3 and entry 10 ends with a blank: the list is part of
// the benchmark's definition, so its figures stay comparable between builds.
static const char* const bench_positions[20] = {
    "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -",
    "1n5k/3q3p/pp1p2pB/5r2/1PP1Qp2/P6P/6P1/2R3K1 w - -",
    "1r1qbr1k/4bp1p/p3p2Q/3pP3/2pP4/P1N1PN2/1PR2RP1/6K1 b - -",
    "2r1q2k/7p/p1np1P1P/8/1pP2R2/8/PP1Q4/R1KN2r1 b - -",
    "r2r2k1/5pp1/2bPp3/p1N4p/1qQ5/2P2P2/BP4PP/1K1R4 b - -",
    "5r1k/5rp1/p1n1p1qp/2P1p3/P7/4QN1P/5PP1/2R1R2K w - -",
    "2r3k1/1pq1b1p1/p1b1pr1p/8/PP2pP2/2P1B3/4B1PP/RQR4K w - -",
    "1r3b2/3R2pk/6q1/3Q1p2/p6P/4B2P/1P3P1K/8 w - -",
    "r2r2k1/6bp/1P2q1p1/4pp2/p1N5/2Q5/PPR3PP/4R2K b - -",
    "2r1q2k/7p/p1np1P1P/8/1pP2R2/8/PP1Q4/R1KN2r1 b - -",
    "r1bq1r1k/p1pnbpp1/1p2p3/6p1/3PB3/5N2/PPPQ1PPP/2KR3R w - - ",
    "r1b2rk1/1p1nbppp/pq1p4/3B4/P2NP3/2N1p3/1PP3PP/R2Q1R1K w - -",
    "r3r1kb/1npb1p1p/2q2np1/4p1B1/ppP1P2Q/1P2RNNP/P1B2PP1/3R2K1 w - -",
    "r2qk2r/1pp2ppp/p1pbbn2/8/3PP3/5N2/PP3PPP/RNBQR1K1 b kq -",
    "3q1r1k/1b3ppp/p1n5/1p1pPB2/2rP4/P6N/1P2Q1PP/R4RK1 w - -",
    "r1b1k2r/1p1pppb1/p5pp/3P4/q2p1B2/3P1Q2/PPP2PPP/R3R1K1 w kq -",
    "R4bk1/2Bbp2p/2p2pp1/1rPp4/3P4/4P2P/4BPPK/1q1Q4 w - -",
    "r2q1rk1/5ppp/3b4/1nnP2P1/1Q3BbP/Pp4N1/1P4B1/1KN2R1R b - -",
    "r7/5pk1/5p2/2p5/pp6/1P1B1KPN/P6P/8 b - -",
    "r2q3r/1p1bbQ2/4p1Bk/3pP3/1n1P1P1p/pP6/Pn4PP/R1B1R1K1 w - -",
};

constexpr float QUIET_NOISE = 9999.0f;
constexpr int BENCH_DEPTH = 17;
constexpr int EPD_LINE_CHARS = 510;  // characters kept of an input line
constexpr int EPD_SHORTEST_LINE = 9; // shorter lines (line end not counted) hold no position
constexpr int EPD_NO_HASH_DEPTH = 3; // analyses this shallow run without the table

// Starts a batch search of the game position and waits for its end, reading
// commands meanwhile: one that stops and awaits the search itself ("quit",
// "go") also ends the wait. nap: sleep 1 ms a pass, else only yield.
static void run_batch_search(bool nap)
{
    SearchControl& sc = search_control;
    if (start_search_thread(SEARCH_BATCH))
        std::exit(-1);
    for (;;) {
        uint8_t state = sc.state;
        if ((state & SEARCH_FINISHED) || state != SEARCH_BATCH)
            break;
        if (nap)
            sleep_ms(1);
        else
            yield_thread();
        check_time();
        process_input_command();
    }
}

// The same search in the control thread itself, without any search thread.
static void run_search_here()
{
    if (init_thread_data(0) < 0)
        std::exit(-1);
    search_thread_main(0);
    sum_thread_counters();
}

void run_benchmark()
{
    SearchControl& sc = search_control;
    sc.level_time = 99.0f;
    engine_state.noise = QUIET_NOISE;
    if (sc.depth_limit > 50)
        sc.depth_limit = BENCH_DEPTH;
    char line[128];
    format_text(line, sizeof line, "%s running benchmark using %d threads", ENGINE_NAME, int(sc.threads));
    print_line(line);

    float total_time = 0.01f, total_nodes = 0;
    for (int i = 0; i < 20; i++) {
        position_from_fen(&game_data->pos, bench_positions[i]);
        hash_clear();
        search_prepare();
        if (bench_in_control_thread)
            run_search_here();
        else
            run_batch_search(true);
        sc.state = SEARCH_IDLE;
        timer_mark(0);
        total_nodes += float(sc.totals[0]);
        total_time += sc.elapsed;
        format_text(line, sizeof line, "pos %2d: %6.2f seconds", i, double(sc.elapsed));
        print_line(line);
    }
    format_text(line, sizeof line, "total time= %0.2f seconds, nodes= %.0f, nps= %.0f", double(total_time),
                double(total_nodes), double(total_nodes / total_time));
    print_line(line);
    engine_state.quit = 1;
}

// Running totals of an analysis.
struct EpdTotals {
    int count;
    int correct;
    int points;
    int possible_points;
    uint64_t nodes;
    float time;
    float depth_sum;
    float bf_sum;
};

// The move that text names in the game position, MOVE_NONE when none.
static Move read_move(const char* text)
{
    Move m;
    return parse_move_text(text, &m) ? m : Move(MOVE_NONE);
}

// Splits text in place at any of the separators; calls f for each token.
template <typename F>
static void for_each_token(char* text, const char* separators, F f)
{
    for (char* t = std::strtok(text, separators); t; t = std::strtok(nullptr, separators))
        f(t);
}

// Scores the engine's move b against the operands: the best moves of "bm",
// else the move to avoid of "am"; and the points of the moves listed "move=v"
// in "c0".
static void score_epd_move(EpdRecord* r, Move b, EpdTotals* t)
{
    if (r->bm[0]) {
        for_each_token(r->bm, " ,;\"\r\n", [&](char* token) {
            if (b != MOVE_NONE && read_move(token) == b)
                t->correct++;
        });
    } else if (r->am[0]) {
        Move avoid = read_move(r->am);
        if (avoid != MOVE_NONE && avoid != b)
            t->correct++;
    }
    if (!r->c0[0] || !std::strchr(r->c0, '='))
        return;
    char* list = r->c0 + std::strspn(r->c0, " \"");
    int best = 0;
    for_each_token(list, ", \"\r\n", [&](char* token) {
        char* eq = std::strchr(token, '=');
        if (!eq)
            return;
        *eq = 0;
        int v = std::atoi(eq + 1);
        if (v > best)
            best = v;
        if (b != MOVE_NONE && read_move(token) == b)
            t->points += v;
    });
    t->possible_points += best;
}

static void print_epd_result(Move b)
{
    SearchControl& sc = search_control;
    Position* pos = &game_data->pos;
    print_pv_line(0, 1, sc.result_depth, sc.score, sc.pv);
    char move[MOVE_TEXT_SIZE], line[256];
    move_to_coord(pos, pos->side_to_move, b, move);
    double n = double(sc.totals[0]);
    format_text(line, sizeof line, "move= %s, time= %0.3f, score= %d, nodes= %0.0f, %0.0fK nps\n", move,
                double(sc.elapsed), int(sc.score), n, double(float(n) / (sc.elapsed + 0.001f)) * 0.001);
    print_line(line);
}

static void write_epd_result(FILE* out, const EpdRecord* r, const char* line, Move b)
{
    if (b == MOVE_NONE)
        return;
    if (r->gr[0]) {
        std::fprintf(out, "%s sc %d;\n", line, int(search_control.score));
        return;
    }
    char squares[5];
    square_text(move_to(b), square_text(move_from(b), squares));
    std::fprintf(out, "%s bm %s; ce %d;\n", r->fen, squares, int(search_control.score));
}

// A line whose board the search cannot take goes to the output as it came,
// so that nothing of the file is lost, and is named (number counts every
// line of the file from 1).
static void pass_refused_line(FILE* out, const char* line, int number)
{
    std::fprintf(out, "%s\n", line);
    char text[EPD_LINE_CHARS + 64];
    format_text(text, sizeof text, "info string position refused in line %d: %s", number, line);
    print_line(text);
}

// Searches one input line's position and writes its result.
static void analyse_epd_line(const char* line, int number, FILE* out, EpdTotals* t)
{
    SearchControl& sc = search_control;
    Position* pos = &game_data->pos;
    EpdRecord r;
    parse_epd_line(line, &r);
    if (position_from_fen(pos, r.fen) || !position_is_playable(pos)) {
        pass_refused_line(out, line, number);
        return;
    }
    t->count++;
    char text[64];
    if (engine_state.noise != QUIET_NOISE) {
        format_text(text, sizeof text, "pos= %d", t->count);
        print_line(text);
        print_line(line);
        print_line("");
        print_board(pos);
    }
    if (sc.hash_mode)
        hash_clear();
    search_prepare();
    run_batch_search(sc.depth_limit > 2);
    sc.state = SEARCH_IDLE;
    timer_mark(0);

    t->nodes += sc.totals[0];
    t->time += sc.elapsed;
    t->depth_sum += float(sc.result_depth);
    t->bf_sum += branching_factor();
    Move b = sc.pv[1];
    score_epd_move(&r, b, t);
    if (engine_state.noise != QUIET_NOISE)
        print_epd_result(b);
    write_epd_result(out, &r, line, b);
}

static void print_epd_summary(const EpdTotals* t)
{
    int c = t->count;
    float rate = float(t->nodes) / (t->time + 0.001f);
    double bf = c ? double(t->bf_sum / float(c)) : 0;
    double depth = c ? double(t->depth_sum / float(c)) : 0;
    double nodes = c ? double(t->nodes / uint64_t(c)) : 0;
    char line[128];
    format_text(line, sizeof line, "%d / %d correct best moves", t->correct, c);
    print_line(line);
    format_text(line, sizeof line, "total nodes= %0.0f", double(t->nodes));
    print_line(line);
    format_text(line, sizeof line, "total time= %0.2f seconds", double(t->time));
    print_line(line);
    format_text(line, sizeof line, "avg depth= %0.1f", depth);
    print_line(line);
    format_text(line, sizeof line, "avg nodes= %0.1f", nodes);
    print_line(line);
    format_text(line, sizeof line, "node_rate= %0.0f", double(rate));
    print_line(line);
    format_text(line, sizeof line, "avg bf= %0.2f", bf);
    print_line(line);
    format_text(line, sizeof line, "score= %d / %d", t->points, t->possible_points);
    print_line(line);
    print_line("");
}

void run_epd_analysis()
{
    EngineState& es = engine_state;
    if (!es.output_file[0])
        set_text_field(es.output_file, "analysis.epd");
    FILE* in = open_or_exit(es.input_file, "r");
    exit_if_same_file(es.input_file, es.output_file);
    FILE* out = open_or_exit(es.output_file, "w");
    char heading[FILE_NAME_BYTES + 32];
    format_text(heading, sizeof heading, "Analyzing %s...", es.input_file);
    print_line(heading);
    char line[EPD_LINE_CHARS + 1];
    if (search_control.depth_limit <= EPD_NO_HASH_DEPTH)
        search_control.hash_mode = 0;

    EpdTotals totals{};
    bool cut;
    for (int number = 1; read_whole_line(in, line, sizeof line, &cut) >= 0; number++) {
        if (line[0] == ' ' || line[0] == '#' || line[0] == ';' || std::strlen(line) < EPD_SHORTEST_LINE)
            continue;
        analyse_epd_line(line, number, out, &totals);
        if (es.quit)
            break;
    }
    print_epd_summary(&totals);
    std::fclose(in);
    std::fclose(out);
}
