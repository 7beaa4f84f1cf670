// Per-search preparation, time allocation, strength limit and the time check.
#pragma once
#include <cstdint>

#include "search/search_control.h"

// Monotonic seconds at which the search clock started.
extern double search_start_time;

// start != 0 starts the search clock; 0 refreshes search_control.elapsed.
void timer_mark(int start);
// Resets the result fields, applies the strength limit, sets the target time.
void search_prepare();
// Sets the stop flag when the running search has used its time.
void check_time();
// Sums the statistics counters of all thread blocks into search_control.totals.
void sum_thread_counters();

// The pieces of the time decisions, as functions of their inputs only.

// Moves to the next time control for a clock level (not level 1).
int moves_to_go_for_level(int level_moves, int uci_moves_to_go, int uci_mode, int history_count);
// Seconds allotted to the move from the clock, the increment and the moves to go.
float allocate_time(float clock, float increment, int moves_to_go, int ponder, int elo, float move_overhead);
// The node rates a strength limit may have.
constexpr float NPS_LIMIT_MIN = 10.0f;
constexpr float NPS_LIMIT_MAX = 10000000.0f;
// The strength formula 150 ln(rate) + 1128 in single precision: the top of
// UCI_Elo for the calibrated rate, and the Elo of the rate that -nps asks for.
float elo_for_nps(float nps);
// The node rate whose strength formula (with a double-precision logarithm)
// is within 0.5 of the Elo, for Elos within the formula's reach of the rates
// NPS_LIMIT_MIN to NPS_LIMIT_MAX.
float nps_for_elo(int elo);
// 1 when the search described by sc should stop now. clock_left is the
// mover's clock, root_fail the master's last window state and helper_best the
// best root score of a helper holding a result as deep as the published one
// (below -10001 when none does).
int time_is_up(const SearchControl* sc, float clock_left, int root_fail, int helper_best);
