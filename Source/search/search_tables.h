// Pruning and reduction parameters of the node search, derived from the settings.
#pragma once
#include <cstdint>

constexpr int MARGIN_TABLE_SIZE = 12; // depths 0 to 11
constexpr int LMR_TABLE_SIZE = 32;    // by [depth][move number]
constexpr int HISTORY_WEIGHT_SIZE = 70;

struct SearchTables {
    int16_t BP_margin;
    int16_t FP_depth;
    int16_t SEP_depth;
    int16_t NMP_depth;
    int16_t LMP_depth;
    int16_t LMR_depth;
    int16_t FP_margins[MARGIN_TABLE_SIZE];
    int16_t SEP_margins[MARGIN_TABLE_SIZE];
    int16_t LMP_counts[MARGIN_TABLE_SIZE];
    int8_t lmr_pv[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
    int8_t lmr_nonpv[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
    int32_t lmr_selectivity; // Selectivity the reduction tables were built for
    int32_t history_bonus[HISTORY_WEIGHT_SIZE];
    int32_t history_malus[HISTORY_WEIGHT_SIZE];
};

extern SearchTables search_tables;

// Rebuilds everything but the history weights from the active settings.
void init_search_tables();
// Fills the history weights; every search thread runs it at its start.
void init_history_weights();

// The margin and count tables hold depths 0 to 11; the console can set the
// depth limits higher, and deeper entries follow the same linear rule.
inline int table_by_depth(const int16_t* table, int depth)
{
    return unsigned(depth) < unsigned(MARGIN_TABLE_SIZE) ? table[depth] : depth * table[1];
}
inline int futility_margin(int depth) { return table_by_depth(search_tables.FP_margins, depth); }
inline int static_null_margin(int depth) { return table_by_depth(search_tables.SEP_margins, depth); }
inline int late_move_count(int depth) { return table_by_depth(search_tables.LMP_counts, depth); }
