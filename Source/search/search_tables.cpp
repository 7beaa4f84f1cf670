/*
 * Fills the shared search_tables object with the depth limits, margins, move counts and reductions
 * that settings ask for. The linear tables are refilled on each init_search_tables call, the
 * logarithmic reduction tables only when Selectivity has changed since they were built. The
 * history weights depend on no setting and have their own function.
 */
#include "search/search_tables.h"

#include <algorithm>
#include <cmath>

#include "eval/exp_log.h"
#include "frontend/settings.h"
#include "search/search_control.h"

static SearchTables initial_search_tables()
{
    SearchTables t{};
    t.lmr_selectivity = -1; // no reduction tables built yet
    return t;
}

SearchTables search_tables = initial_search_tables();

static void build_reduction_tables(int s)
{
    for (int d = 0; d < LMR_TABLE_SIZE; d++) {
        for (int m = 0; m < LMR_TABLE_SIZE; m++) {
            if (d <= 2 || m == 0) {
                search_tables.lmr_pv[d][m] = 0;
                search_tables.lmr_nonpv[d][m] = 0;
                continue;
            }
            // For depth 8, move 8 and s = 100, y is about 1.40, which gives 1 in the PV table and
            // 3 (2.60 rounded) in the other.
            float y = float(engine_log(double(d)) * engine_log(double(m)) * 0.44 - 0.5);
            y = float(double(y) * s * 0.01);
            y = std::clamp(y, 0.0f, 3.0f);
            search_tables.lmr_pv[d][m] = int8_t(std::round(y));
            search_tables.lmr_nonpv[d][m] = int8_t(std::round(float(double(y) + 1.2)));
        }
    }
}

void init_search_tables()
{
    SearchTables& t = search_tables;
    t.BP_margin = 15;
    t.FP_depth = settings.FP_depth;
    t.SEP_depth = settings.SEP_depth;
    t.NMP_depth = settings.NMP_depth;
    t.LMP_depth = settings.LMP_depth;
    t.LMR_depth = settings.LMR_depth;

    search_control.nps_throttle = search_control.calibration_nps - 20 > search_control.nps_limit;

    for (int d = 0; d < MARGIN_TABLE_SIZE; d++) {
        t.FP_margins[d] = int16_t(d * settings.FP_margin);
        t.SEP_margins[d] = int16_t(d * settings.SEP_margin);
        t.LMP_counts[d] = int16_t(d * settings.LMP_count);
    }

    int selectivity = settings.Selectivity;
    int s = std::min(selectivity, 200);
    // Lower selectivity widens the margin: 50 gives (50 >> 1) + 15 = 40.
    if (selectivity < 100)
        t.BP_margin = int16_t(((100 - s) >> 1) + 15);
    // Must come after the assignments above, because it overrides them.
    if (selectivity == 0) {
        t.LMR_depth = 100;
        t.NMP_depth = 100;
        t.LMP_depth = 0;
        t.SEP_depth = 0;
        t.FP_depth = 0;
        t.BP_margin = 5000;
    }

    if (selectivity != t.lmr_selectivity) {
        t.lmr_selectivity = selectivity;
        build_reduction_tables(s);
    }
}

void init_history_weights()
{
    for (int d = 0; d < HISTORY_WEIGHT_SIZE; d++) {
        // The weight grows with the square root and is flat from depth 16: depth 4 gives 32 and
        // 16, depth 16 and beyond 64 and 32.
        double root = std::sqrt(double(std::min(d, 16)));
        search_tables.history_bonus[d] = int32_t(std::round(16 * root));
        search_tables.history_malus[d] = int32_t(std::round(8 * root));
    }
}
