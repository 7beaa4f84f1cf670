/*
 * Builds the search's margin, reduction and history tables from the settings and compares them
 * with exact numbers. SetUp restores the default settings, then a test changes what it needs,
 * calls an init function and reads the global search_tables or search_control. That order matters,
 * because a changed setting shows in the tables only after they are rebuilt. The history weights
 * have an init function of their own.
 */
#include "search/search_tables.h"
#include "search_test_util.h"

namespace {

class SearchTablesTest : public ::testing::Test {
protected:
    void SetUp() override { search_test_init(); }
};

// Copies moves from to to, both included, out of one depth's row. The int8_t values are widened to
// int so that the result compares directly with the expected vectors.
std::vector<int> row(const int8_t (*table)[LMR_TABLE_SIZE], int depth, int from, int to)
{
    std::vector<int> out;
    for (int m = from; m <= to; m++)
        out.push_back(table[depth][m]);
    return out;
}

TEST_F(SearchTablesTest, BuiltInSettings)
{
    init_search_tables();
    const SearchTables& t = search_tables;
    EXPECT_EQ(t.BP_margin, 15);
    EXPECT_EQ(t.FP_depth, 3);
    EXPECT_EQ(t.SEP_depth, 3);
    EXPECT_EQ(t.NMP_depth, 3);
    EXPECT_EQ(t.LMP_depth, 6);
    EXPECT_EQ(t.LMR_depth, 3);
    for (int d = 0; d < MARGIN_TABLE_SIZE; d++) {
        EXPECT_EQ(t.FP_margins[d], 125 * d);
        EXPECT_EQ(t.SEP_margins[d], 75 * d);
        EXPECT_EQ(t.LMP_counts[d], 3 * d);
    }
}

TEST_F(SearchTablesTest, ReductionRowsAtFullSelectivity)
{
    init_search_tables();
    const SearchTables& t = search_tables;
    EXPECT_EQ(row(t.lmr_pv, 3, 0, 7), std::vector<int>(8, 0));
    EXPECT_EQ(row(t.lmr_pv, 3, 8, 31), std::vector<int>(24, 1));
    // With y = ln 31 * ln m * 0.44 - 0.5, move 7 gives 2.44 and move 8 gives 2.64, so rounding
    // steps from 2 to 3 exactly here.
    EXPECT_LT(t.lmr_pv[31][7], 3);
    EXPECT_EQ(t.lmr_pv[31][8], 3);
    EXPECT_EQ(row(t.lmr_nonpv, 3, 1, 5), std::vector<int>(5, 1));
    EXPECT_EQ(row(t.lmr_nonpv, 3, 6, 31), std::vector<int>(26, 2));
    EXPECT_EQ(row(t.lmr_nonpv, 16, 1, 5), (std::vector<int>{1, 2, 2, 2, 3}));
    // Without the PV, 1.2 is added before rounding: at depth 16 move 9 gives 3.38 and move 10
    // gives 3.51, hence 3 and then 4.
    EXPECT_LT(t.lmr_nonpv[16][9], 4);
    EXPECT_EQ(t.lmr_nonpv[16][10], 4);
    for (int d = 0; d < LMR_TABLE_SIZE; d++) {
        EXPECT_EQ(t.lmr_pv[d][0], 0);
        EXPECT_EQ(t.lmr_nonpv[d][0], 0);
        for (int m = 0; m < LMR_TABLE_SIZE; m++) {
            if (d <= 2) {
                EXPECT_EQ(t.lmr_nonpv[d][m], 0);
            }
            EXPECT_LE(t.lmr_pv[d][m], 3);
            EXPECT_LE(t.lmr_nonpv[d][m], 4);
        }
    }
}

// Half the selectivity halves y before the clamp: ln 31 * ln 31 * 0.44 - 0.5
// is 4.69, so 2.34 (2, or 3.54 -> 4 without the PV); ln 3 * ln 8 * 0.44 - 0.5 is
// 0.505, so 0.25 (0, or 1.45 -> 1).
TEST_F(SearchTablesTest, HalfSelectivity)
{
    settings.Selectivity = 50;
    init_search_tables();
    const SearchTables& t = search_tables;
    EXPECT_EQ(t.BP_margin, 40);
    EXPECT_EQ(t.lmr_selectivity, 50);
    EXPECT_EQ(t.lmr_pv[31][31], 2);
    EXPECT_EQ(t.lmr_nonpv[31][31], 4);
    EXPECT_EQ(t.lmr_pv[3][8], 0);
    EXPECT_EQ(t.lmr_nonpv[3][8], 1);
    EXPECT_EQ(t.NMP_depth, 3);

    // Going back to 100 must give the full values again, so a rebuild may not start from the
    // halved ones.
    settings.Selectivity = 100;
    init_search_tables();
    EXPECT_EQ(search_tables.lmr_pv[31][31], 3);
    EXPECT_EQ(search_tables.lmr_pv[3][8], 1);
    EXPECT_EQ(search_tables.BP_margin, 15);
}

TEST_F(SearchTablesTest, ZeroSelectivitySwitchesPruningOff)
{
    settings.Selectivity = 0;
    init_search_tables();
    const SearchTables& t = search_tables;
    // "Off" takes two forms: a starting depth of 100 that is out of reach, or a highest depth of
    // 0.
    EXPECT_EQ(t.BP_margin, 5000);
    EXPECT_EQ(t.NMP_depth, 100);
    EXPECT_EQ(t.LMR_depth, 100);
    EXPECT_EQ(t.FP_depth, 0);
    EXPECT_EQ(t.SEP_depth, 0);
    EXPECT_EQ(t.LMP_depth, 0);
    EXPECT_EQ(t.lmr_pv[20][20], 0);
    // The tables are global and outlive this test, so they are rebuilt with pruning on.
    settings.Selectivity = 100;
    init_search_tables();
}

TEST_F(SearchTablesTest, HistoryWeights)
{
    init_history_weights();
    const SearchTables& t = search_tables;
    // The values are 16 * sqrt(d) and 8 * sqrt(d), rounded: depth 2 gives 22.6 and 11.3, so 23 and
    // 11.
    const int bonus[] = {0, 16, 23, 28, 32, 36, 39, 42, 45, 48, 51, 53, 55, 58, 60, 62, 64};
    const int malus[] = {0, 8, 11, 14, 16, 18, 20, 21, 23, 24, 25, 27, 28, 29, 30, 31, 32};
    for (int d = 0; d <= 16; d++) {
        EXPECT_EQ(t.history_bonus[d], bonus[d]) << d;
        EXPECT_EQ(t.history_malus[d], malus[d]) << d;
    }
    // The weights stay at their depth 16 values; uncapped, depth 17 would give a bonus of 66.
    for (int d = 17; d < HISTORY_WEIGHT_SIZE; d++) {
        EXPECT_EQ(t.history_bonus[d], 64);
        EXPECT_EQ(t.history_malus[d], 32);
    }
}

TEST_F(SearchTablesTest, ThrottleWhenTheRateLimitIsWellBelowCalibration)
{
    search_control.calibration_nps = 1000000;
    search_control.nps_limit = 500;
    init_search_tables();
    EXPECT_EQ(search_control.nps_throttle, 1);
    // Only 15 nodes per second below the calibrated rate, which is too close to count as a
    // throttle.
    search_control.nps_limit = 999985;
    init_search_tables();
    EXPECT_EQ(search_control.nps_throttle, 0);
}

TEST_F(SearchTablesTest, DepthsBeyondTheTablesFollowTheLinearRule)
{
    settings.FP_depth = 14;
    settings.LMP_depth = 12;
    init_search_tables();
    // The helpers must continue the tables' straight lines: 1375 and 1750 for the margins, 36 for
    // the move count.
    EXPECT_EQ(futility_margin(11), 11 * 125);
    EXPECT_EQ(futility_margin(14), 14 * 125);
    EXPECT_EQ(late_move_count(12), 12 * 3);
    EXPECT_EQ(static_null_margin(2), 150);
}

} // namespace
