// The piece-square part of the hand-crafted evaluation as a linear model:
// which open table entries a position uses, and how much a change of an
// entry's middle-game or end-game value moves the position's score. The
// tuner fits the open entries to game results through this model and
// measures it again after each round.
#pragma once
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "eval/eval_params.h"
#include "train_data.h"

constexpr int PST_TABLES = 13;
// The tables in table order: P1, CP, DP, N1, B1, R1, Q1, K, P2, N2, B2, R2, Q2.
extern EvalParam** const pst_tables[PST_TABLES];
extern const char* const pst_table_names[PST_TABLES];

// False for the entries that stay as given: the fixed zero areas and the
// rows the evaluation's definition writes out.
bool pst_entry_is_open(int table, int square);

// One use of an open entry (table * 64 + square) by White (+1) or Black (-1).
struct PstUse {
    uint16_t entry;
    int8_t sign;
};

// A position under the model: its score for White with the values it was
// measured at, and the weight of a middle-game and an end-game unit of an
// entry in that score (the taper times the drawish-ending scale).
struct PstPosition {
    float base;
    float mg_weight, eg_weight;
    float result;     // for White: 0, 0.5 or 1
    uint32_t first;   // its uses: uses[first .. first + count)
    uint16_t count;
};

struct PstModel {
    std::vector<PstPosition> positions;
    std::vector<PstUse> uses;
};

// Adds the uses of open entries in pos to out; false for a position whose
// score the tables do not reach (a special ending or a missing king).
bool pst_uses(const Position* pos, std::vector<PstUse>* out);
// Measures the records with the current table on threads threads; positions
// the tables do not reach are left out.
void pst_model_build(PstModel* model, const std::vector<TrainRecord>& records, int threads);
// The model's score for White of position p with the entries moved by
// delta (mg, eg pairs by entry) from the values it was measured at.
float pst_model_score(const PstModel& model, const PstPosition& p, const float* delta);
// Sets an entry's record (floats and packed value).
void pst_set(int entry, int mg, int eg);
