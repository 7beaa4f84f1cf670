#include "tools/tune_maker.h"

#include <cmath>
#include <cstdlib>

#include "board/fen.h"
#include "board/makemove.h"
#include "search/search_control.h"
#include "search/thread_data.h"

constexpr int NO_GIVEN_EVAL = -9999;
constexpr int PV_PLIES = sizeof(SearchControl::pv) / sizeof(SearchControl::pv[0]);

float win_probability(int score)
{
    float x = -0.006f * float(score);
    return float(1.0 / (1.0 + std::exp(double(x))));
}

TuneLabels tune_labels(const EpdRecord* record)
{
    TuneLabels t;
    t.has_ce = record->ce[0] != 0;
    t.has_gr = record->gr[0] != 0;
    t.c = t.has_ce ? std::atoi(record->ce) : NO_GIVEN_EVAL;
    t.g = t.has_gr ? std::atof(record->gr) : double(win_probability(t.c));
    return t;
}

bool eval_contradicts_result(const TuneLabels* t)
{
    if (!t->has_ce || !t->has_gr)
        return false;
    float p = win_probability(t->c);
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
