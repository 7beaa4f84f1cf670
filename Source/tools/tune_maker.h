// The tune-file maker: EPD positions with game results become positions
// labelled with search scores of the hand-crafted evaluation.
#pragma once
#include <cstdio>

#include "board/types.h"
#include "tools/epd.h"

// The labels of one input line: the given evaluation c ("ce", -9999 when
// absent) and the game result g ("gr" from the side to move's view: 1, 0.5,
// 0; P(c) when absent).
struct TuneLabels {
    int c;
    double g;
    bool has_ce;
    bool has_gr;
};

// Reads the EPD file and writes each kept position, labelled with the score
// of a batch search, into the output ("tune_new.epd" when the name is empty;
// written into output_name, which must hold 13 bytes). Variant 1 writes the
// leaf of the principal variation, variant 2 the input position, and sets up
// the built-in tablebase paths. Nothing is done when a file cannot be opened;
// an output that is the input itself ends the program with exit code 1.
void make_tune_file(const char* input_name, char* output_name, int variant);

// The pieces of the job, as functions of their inputs only.

// Win probability of a score (centipawns, side to move): 1 / (1 + e^(-0.006 x)).
float win_probability(int score);
TuneLabels tune_labels(const EpdRecord* record);
// True when the given evaluation contradicts the game result (both given).
bool eval_contradicts_result(const TuneLabels* labels);
// True when the search score contradicts the game result (when given).
bool search_contradicts_result(const TuneLabels* labels, int score);
// The search score made sure by the root's tablebase WDL (0 to 4, or -1).
int tablebase_adjusted_score(int score, int wdl);
// Writes the output line of a kept position. Variant 1 makes the moves of pv
// (from pv[1] up to MOVE_NONE) on the game position, which must hold the
// line's position, and writes the leaf; variant 2 writes the line's own
// position text.
void write_tune_line(FILE* out, const EpdRecord* record, TuneLabels labels, int score, const Move* pv, int variant);
