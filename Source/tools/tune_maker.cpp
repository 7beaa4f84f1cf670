/*
 * Turns EPD lines into labelled positions: each line is parsed, set up on the game position,
 * searched by the search thread, and written unless its labels or the score contradict the result.
 * The steps share game_data->pos and search_control, so one line is finished before the next
 * begins. write_tune_line may leave the game position at the end of the principal variation, and
 * it is set again from the next line's FEN.
 */
#include "tools/tune_maker.h"

#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "eval/exp_log.h"
#include "frontend/output.h"
#include "frontend/settings.h"
#include "frontend/uci.h"
#include "platform/sleep.h"
#include "search/search_control.h"
#include "search/thread_data.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "tablebase/tablebase.h"
#include "tools/tool_files.h"

constexpr int NO_GIVEN_EVAL = -9999;
constexpr int PV_PLIES = sizeof(SearchControl::pv) / sizeof(SearchControl::pv[0]);

// 0 gives 0.5, 100 about 0.65 and -100 about 0.35: negating the score gives the complement, which
// matches the change of view in write_tune_line.
float win_probability(int score)
{
    float x = -0.006f * float(score);
    return float(1.0 / (1.0 + engine_exp(double(x))));
}

TuneLabels tune_labels(const EpdRecord* record)
{
    TuneLabels t;
    t.has_ce = record->ce[0] != 0;
    t.has_gr = record->gr[0] != 0;
    t.c = t.has_ce ? std::atoi(record->ce) : NO_GIVEN_EVAL;
    // With no label at all, g is win_probability(-9999), practically 0, so has_gr must be asked
    // before g is used as a result.
    t.g = t.has_gr ? std::atof(record->gr) : double(win_probability(t.c));
    return t;
}

bool eval_contradicts_result(const TuneLabels* t)
{
    if (!t->has_ce || !t->has_gr)
        return false;
    float p = win_probability(t->c);
    // A win is contradicted from ce -142 down, a loss from 142 up, a draw from 290 either way.
    // Other values of g, such as 0.7, match no case.
    return (t->g == 1.0 && p < 0.3f) || (t->g == 0.0 && p > 0.7f) || (t->g == 0.5 && (p < 0.15f || p > 0.85f));
}

bool search_contradicts_result(const TuneLabels* t, int score)
{
    if (!t->has_gr)
        return false;
    float q = win_probability(score);
    return (t->g > 0.5 && q < 0.15f) || (t->g == 0.5 && (q < 0.15f || q > 0.85f)) || (t->g < 0.5 && q > 0.85f);
}

int tablebase_adjusted_score(int score, int wdl)
{
    // 4 lifts the score to at least 9800, so 350 becomes 9800 and 12000 stays; 0 mirrors this. The
    // values 1, 3 and -1 leave the score alone.
    if (wdl == 4)
        return score > 9800 ? score : 9800;
    if (wdl == 0)
        return score < -9800 ? score : -9800;
    return wdl == 2 ? 0 : score;
}

// Makes the principal variation on the game position; 1 when it has an odd
// number of moves, so that the leaf has the other side to move.
static int play_pv(const Move* pv)
{
    int made = 0;
    for (int ply = 1; ply < PV_PLIES && pv[ply] != MOVE_NONE; ply++, made++)
        make_game_move(&game_data->pos, pv[ply]);
    return made & 1;
}

void write_tune_line(FILE* out, const EpdRecord* record, TuneLabels t, int score, const Move* pv, int variant)
{
    int c = t.c, s = score;
    double g = t.g;
    if (variant == 2) {
        if (t.has_gr)
            std::fprintf(out, "%s ce %d; sc %d; gr %0.1f;\n", record->fen, c, s, g);
        else
            std::fprintf(out, "%s sc %d;\n", record->fen, s);
        return;
    }
    if (play_pv(pv)) {
        // The labels are from the side to move's view: after three moves, ce 40, sc 55 and gr 1.0
        // become -40, -55 and 0.0.
        c = -c;
        s = -s;
        g = 1.0 - g;
    }
    char fen[FEN_BUFFER_SIZE];
    position_to_fen(&game_data->pos, fen, 0);
    if (t.has_gr)
        std::fprintf(out, "%s ce %d; sc %d; gr %0.1f;\n", fen, c, s, g);
    else if (t.has_ce)
        std::fprintf(out, "%s ce %d;\n", fen, c);
    else
        std::fprintf(out, "%s %d;\n", fen, s);
}

static const char default_tune_output[] = "tune_new.epd";
static const char builtin_tablebase_paths[] = "C:\\Chess\\Syzygy;C:\\Chess\\Syzygy\\6-Piece";
constexpr int TUNE_LINE_SIZE = 254; // lines of up to 253 characters
constexpr int PROGRESS_STEP = 4096;

static bool in_check(const Position* pos)
{
    int side = pos->side_to_move;
    return is_square_attacked(pos, pos->king_square[side], side ^ 1);
}

// One batch search of the game position, waited for on this thread.
static void run_batch_search()
{
    search_prepare();
    if (start_search_thread(SEARCH_BATCH) != 0)
        std::exit(-1);
    bool shallow = search_control.depth_limit <= 2;
    for (;;) {
        // Read once, so that both tests below see the same value while the search thread changes
        // it.
        uint8_t state = search_control.state;
        if ((state & SEARCH_FINISHED) || (state & ~SEARCH_FINISHED) != SEARCH_BATCH)
            break;
        if (shallow)
            yield_thread();
        else
            sleep_ms(1);
    }
    search_control.state = SEARCH_IDLE;
}

void make_tune_file(const char* input_name, char* output_name, int variant)
{
    if (!output_name[0])
        std::strcpy(output_name, default_tune_output);
    // Must come before the open with "w", which empties the file. The input is opened first, so a
    // missing one ends the program with the output untouched.
    exit_if_same_file(input_name, output_name);
    FILE* in = open_or_exit(input_name, "r");
    FILE* out = open_or_exit(output_name, "w");
    char text[FILE_NAME_BYTES + 32];
    format_text(text, sizeof text, "Creating file %s", output_name);
    print_line(text);
    engine_state.noise = 99999;
    engine_state.Use_NN_eval = 0;
    if (search_control.depth_limit <= 2)
        search_control.hash_mode = 0;
    if (variant == 2) {
        set_text_field(settings.SyzygyPath, builtin_tablebase_paths);
        tb_setup_paths(settings.SyzygyPath);
    }

    Position* pos = &game_data->pos;
    uint32_t searched = 0;
    int written = 0;
    char line[TUNE_LINE_SIZE];
    bool cut;
    while (read_whole_line(in, line, sizeof line, &cut) >= 0) {
        if (line[0] == ' ' || line[0] == '#' || line[0] == ';')
            continue;
        EpdRecord record;
        parse_epd_line(line, &record);
        TuneLabels labels = tune_labels(&record);
        if (eval_contradicts_result(&labels))
            continue;
        // The order matters: in_check passes king_square on as a square, and position_is_playable
        // has to refuse a board without kings first.
        if (position_from_fen(pos, record.fen) != 0 || !position_is_playable(pos) || in_check(pos))
            continue;
        searched++;
        run_batch_search();
        // True at 255, 511, 767 and so on: input is looked at once in 256 searches, which is how a
        // quit command gets to the test at the loop's end.
        if ((searched & 0xFF) == 0xFF) {
            check_time();
            process_input_command();
        }
        int score = tablebase_adjusted_score(search_control.score, search_control.root_wdl);
        if (!search_contradicts_result(&labels, score)) {
            write_tune_line(out, &record, labels, score, search_control.pv, variant);
            if (written % PROGRESS_STEP == 0) {
                std::printf(" n= %d\n", written);
                std::fflush(stdout);
            }
            written++;
        }
        if (engine_state.quit)
            break;
    }
    std::fclose(out);
    std::fclose(in);
}
