#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search_test_util.h"

namespace {

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_test_init();
        game_position(START_FEN);
    }
    void TearDown() override
    {
        // With their network buffers: blocks of the search threads may be among them.
        for (int i = 0; i < MAX_THREADS; i++)
            free_thread_block(i);
    }
};

// Allocation with UCI_Elo 2400 or more (no 0.85 factor) and 50 ms overhead.
TEST_F(TimeTest, AllocationFigures)
{
    // The basic share is clock / (moves_to_go + 1), times 1.3 when pondering. In the second row
    // that would be 20 * 1.3 = 26 s, so the limit of a third of the clock holds it at 20 s. In the
    // sixth row 1 / 2 = 0.5 s gives way to 0.65 - 5 * 0.05 = 0.4 s. In the last row that cap is
    // negative and the 2 ms floor decides.
    struct Case {
        float clock, increment;
        int moves_to_go, ponder, elo;
        float expected;
    } cases[] = {
        {60, 0, 30, 1, 2400, 60.0f / 31 * 1.3f}, // 2.516 s
        {60, 0, 2, 1, 2400, 20.0f},              // c / 3, no pondering factor
        {60, 0, 32, 0, 2400, 60.0f / 33},        // 1.818 s
        {60, 0, 32, 0, 2000, 60.0f / 33 * 0.85f},
        {10, 1, 32, 0, 2400, 10.0f / 33 + 10.0f / 12}, // 1.136 s
        {1, 0, 1, 0, 2400, 0.4f},                     // capped at 0.65 c - 5 overhead
        {0.05f, 0, 32, 0, 2400, 0.002f},              // the floor
    };
    for (const Case& c : cases)
        EXPECT_NEAR(allocate_time(c.clock, c.increment, c.moves_to_go, c.ponder, c.elo, 0.05f), c.expected, 1e-4)
            << c.clock << " s, " << c.moves_to_go << " to go";
    EXPECT_NEAR(allocate_time(60, 0, 30, 1, 2400, 0.05f), 2.516f, 0.0005f);
    EXPECT_NEAR(allocate_time(10, 1, 32, 0, 2400, 0.05f), 1.136f, 0.0005f);
}

TEST_F(TimeTest, MovesToGo)
{
    // Whole-game clock: 32 less a move for every two plies up to ply 19, 23 after.
    struct Case {
        int plies, moves;
    } clock_cases[] = {{0, 32}, {1, 32}, {2, 31}, {10, 27}, {18, 23}, {19, 23}, {20, 23}, {40, 23}, {300, 23}};
    for (const Case& c : clock_cases)
        for (int uci_mode : {0, 1})
            EXPECT_EQ(moves_to_go_for_level(0, 0, uci_mode, c.plies), c.moves) << c.plies << " plies";
    // UCI "movestogo", at least one.
    EXPECT_EQ(moves_to_go_for_level(40, 30, 1, 50), 30);
    EXPECT_EQ(moves_to_go_for_level(40, 0, 1, 50), 1);
    EXPECT_EQ(moves_to_go_for_level(40, -5, 1, 50), 1);
    // Console level of N moves.
    EXPECT_EQ(moves_to_go_for_level(40, 0, 0, 10), 35);
    EXPECT_EQ(moves_to_go_for_level(40, 0, 0, 80), 40);
    EXPECT_EQ(moves_to_go_for_level(40, 0, 0, 79), 1);
}

TEST_F(TimeTest, StrengthLimitRate)
{
    // This is where the bisection settles. The exact inverse of the formula below would be about
    // 334.7, so a closed form would fail here.
    EXPECT_NEAR(nps_for_elo(2000), 334.249f, 0.001f);
    for (int elo : {1500, 2400, 3300, 3545, 1474}) {
        float rate = nps_for_elo(elo);
        // Turns the rate back into Elo. The list's last two values lie just inside the range:
        // rates of 10,000,000 and 10 correspond to about 3545.7 and 1473.4.
        EXPECT_LT(std::fabs(150 * std::log(rate) + 1128 - elo), 0.5) << elo;
    }
    // Beyond the formula's reach the rate stays within the bisection's bounds.
    for (int elo : {-100, 0, 1000, 1473, 3546, 5000, 32767}) {
        float rate = nps_for_elo(elo);
        EXPECT_GE(rate, 10.0f) << elo;
        EXPECT_LE(rate, 10000000.0f) << elo;
    }
    EXPECT_LT(nps_for_elo(1000), 11.0f);
    EXPECT_GT(nps_for_elo(5000), 9000000.0f);
}

// A running search at depth 8 with a 1 s target, a 100 s clock and 50 ms overhead.
SearchControl running(float elapsed)
{
    SearchControl sc{};
    sc.state = SEARCH_RUNNING;
    sc.depth = 8;
    sc.result_depth = 7;
    sc.best_change_depth = 5;
    sc.level_moves = 0;
    sc.move_overhead = 0.05f;
    sc.target_time = 1.0f;
    sc.elapsed = elapsed;
    sc.score = 30;
    for (auto& s : sc.score_by_depth)
        s = 30;
    return sc;
}

// Stands for "no helper score". As the lowest 16-bit value it cannot exceed the main score plus
// the tolerance, so it earns no time.
constexpr int NO_HELPER = -32768;

TEST_F(TimeTest, StopsAtTheTargetLessTheMargin)
{
    SearchControl sc = running(0.970f);
    EXPECT_FALSE(time_is_up(&sc, 100, 0, NO_HELPER));
    sc.elapsed = 0.976f; // 1 s less the 25 ms margin
    EXPECT_TRUE(time_is_up(&sc, 100, 0, NO_HELPER));
    // Fixed time per move: no margin and no extra time.
    sc.level_moves = 1;
    // Elapsed is still the 0.976 s that stopped the search above. The root_fail of 1 would
    // otherwise earn a quarter of the remaining clock, so the stop at 1.0 s below shows that it is
    // ignored.
    EXPECT_FALSE(time_is_up(&sc, 100, 1, NO_HELPER));
    sc.elapsed = 1.0f;
    EXPECT_TRUE(time_is_up(&sc, 100, 1, NO_HELPER));
}

TEST_F(TimeTest, NeverStopsOutsideARunningSearchOrTooEarly)
{
    SearchControl sc = running(50.0f);
    ASSERT_TRUE(time_is_up(&sc, 100, 0, NO_HELPER));
    for (int state : {int(SEARCH_PONDERING), int(SEARCH_BATCH), int(SEARCH_GO), SEARCH_RUNNING | SEARCH_FINISHED}) {
        SearchControl other = sc;
        other.state = uint8_t(state);
        EXPECT_FALSE(time_is_up(&other, 100, 0, NO_HELPER)) << state;
    }
    SearchControl shallow = sc;
    shallow.depth = 1;
    EXPECT_FALSE(time_is_up(&shallow, 100, 0, NO_HELPER));
    // No floor of time at the start: a search past its target stops from the
    // first check on (a floor on every move drains a small clock).
    SearchControl early = running(0.003f);
    early.target_time = 0.002f;
    EXPECT_TRUE(time_is_up(&early, 0.5f, 0, NO_HELPER));
    early.elapsed = 0.001f;
    early.target_time = 0.04f;
    EXPECT_FALSE(time_is_up(&early, 0.5f, 0, NO_HELPER));
    SearchControl stopped = sc;
    stopped.stop = 1;
    EXPECT_FALSE(time_is_up(&stopped, 100, 0, NO_HELPER));
}

TEST_F(TimeTest, NearlyEmptyClockStopsAtDepthTwo)
{
    SearchControl sc = running(0.016f);
    sc.depth = 2;
    sc.target_time = allocate_time(0.05f, 0, 32, 0, 2400, 0.05f);
    EXPECT_FLOAT_EQ(sc.target_time, 0.002f);
    EXPECT_TRUE(time_is_up(&sc, 0.05f, 0, NO_HELPER));
    // Five margins above the remaining clock stop even a search within its target.
    sc.target_time = 10;
    // A target of 10 s rules out the ordinary stop. Five margins are 5 * 0.025 = 0.125 s: a clock
    // of 0.13 s has 0.114 s left and stops, one of 0.15 s has 0.134 s left and goes on.
    EXPECT_TRUE(time_is_up(&sc, 0.13f, 0, NO_HELPER));
    EXPECT_FALSE(time_is_up(&sc, 0.15f, 0, NO_HELPER));
}

TEST_F(TimeTest, SingleReplyStopsAfterDepthFive)
{
    SearchControl sc = running(0.1f);
    sc.single_reply = 1;
    sc.depth = 5;
    EXPECT_FALSE(time_is_up(&sc, 100, 0, NO_HELPER));
    sc.depth = 6;
    EXPECT_TRUE(time_is_up(&sc, 100, 0, NO_HELPER));
}

// Remaining clock r = 10 - elapsed; the target grows by a share of it.
TEST_F(TimeTest, ExtraTimeAfterFailsAndScoreDrops)
{
    struct Case {
        const char* what;
        int root_fail;
        float elapsed;
        bool stops;
    } cases[] = {
        {"inside the window", 0, 2.0f, true},
        {"fail low: a quarter", 1, 2.0f, false},   // 1 + 0.25 * 8 = 3
        {"fail low, later", 1, 2.8f, true},        // 1 + 0.25 * 7.2 = 2.8
        {"fail high: a tenth", 2, 1.6f, false},    // 1 + 0.1 * 8.4 = 1.84
        {"fail high, later", 2, 1.85f, true},      // 1 + 0.815 = 1.815
    };
    for (const Case& c : cases) {
        SearchControl sc = running(c.elapsed);
        EXPECT_EQ(time_is_up(&sc, 10, c.root_fail, NO_HELPER), c.stops) << c.what;
    }

    // On a short clock too the extra time is a share of what is left, not
    // bounded by the share of the clock a first target may take (0.65 c less
    // five overheads, 0.14 s here): 0.05 + 0.25 * 0.48 = 0.17 s at 0.12 s, and
    // 0.05 + 0.25 * 0.45 = 0.1625 s at 0.15 s, both less the 25 ms margin.
    SearchControl short_clock = running(0.12f);
    short_clock.target_time = 0.05f;
    EXPECT_FALSE(time_is_up(&short_clock, 0.6f, 1, NO_HELPER));
    short_clock.elapsed = 0.15f;
    EXPECT_TRUE(time_is_up(&short_clock, 0.6f, 1, NO_HELPER));

    // Scores 20 below the last two depths and a recent change of the best move:
    // 0.03 + 0.03 + 0.02 of r = 9 gives 0.72 s more.
    SearchControl sc = running(1.5f);
    sc.score_by_depth[7] = 50;
    sc.score_by_depth[6] = 50;
    sc.best_change_depth = 6;
    EXPECT_FALSE(time_is_up(&sc, 10.5f, 0, NO_HELPER));
    sc.elapsed = 1.7f;
    EXPECT_TRUE(time_is_up(&sc, 10.5f, 0, NO_HELPER));
    // A best move unchanged for more than five depths gives a quarter of the target back.
    SearchControl stable = running(0.74f);
    stable.best_change_depth = 2;
    EXPECT_TRUE(time_is_up(&stable, 100, 0, NO_HELPER));
    stable.elapsed = 0.72f;
    EXPECT_FALSE(time_is_up(&stable, 100, 0, NO_HELPER));
}

TEST_F(TimeTest, HelperWithABetterScoreEarnsTime)
{
    // r = 8.5; a helper above score + 20 + 5 gives 0.08 r = 0.68 s.
    SearchControl sc = running(1.5f);
    EXPECT_TRUE(time_is_up(&sc, 10, 0, NO_HELPER));
    // The comparison is strict: 55 equals 30 + 20 + 5 and earns nothing. With 56 the limit moves
    // to 1 + 0.68 - 0.025 = 1.655 s, beyond the 1.5 s elapsed.
    EXPECT_TRUE(time_is_up(&sc, 10, 0, 30 + 25));
    EXPECT_FALSE(time_is_up(&sc, 10, 0, 30 + 26));
    // With a large score the tolerance is |score| / 16.
    sc.score = 800;
    EXPECT_TRUE(time_is_up(&sc, 10, 0, 800 + 55));
    EXPECT_FALSE(time_is_up(&sc, 10, 0, 800 + 56));
}

ThreadData* new_block(int index)
{
    // calloc zeroes counters, scores and root_fail, so a test sets just what it needs. The slot
    // must be empty, because its old pointer is overwritten.
    thread_data[index] = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
    return thread_data[index];
}

TEST_F(TimeTest, CheckTimeReadsTheThreadBlocks)
{
    search_control.state = SEARCH_RUNNING;
    search_control.depth = 4;
    search_control.level_moves = 0;
    search_control.move_overhead = 0.05f;
    search_control.target_time = 1.0f;
    search_control.score = 0;
    search_control.clock[WHITE] = 10;
    search_control.threads = 2;
    for (auto& s : search_control.score_by_depth)
        s = 0;
    search_control.best_change_depth = 4;
    search_start_time = monotonic_seconds() - 1.5;

    check_time();
    EXPECT_EQ(search_control.stop, 0) << "no block 0 yet";
    EXPECT_GT(search_control.elapsed, 1.4f);

    new_block(0)->root_fail = 1; // a quarter of the clock more
    check_time();
    EXPECT_EQ(search_control.stop, 0);
    thread_data[0]->root_fail = 0; // 1 s + 0.02 r is over
    check_time();
    EXPECT_EQ(search_control.stop, 1);

    search_control.stop = 0;
    ThreadData* helper = new_block(1);
    helper->root_score = 100;
    helper->result_depth = 4;
    search_control.result_depth = 4;
    check_time();
    EXPECT_EQ(search_control.stop, 0) << "the helper's better score earns time";
    helper->result_depth = 3;
    check_time();
    EXPECT_EQ(search_control.stop, 1);
}

TEST_F(TimeTest, TimerMark)
{
    timer_mark(1);
    EXPECT_EQ(search_control.elapsed, 0.0f);
    timer_mark(0);
    EXPECT_GT(search_control.elapsed, 0.0f);
    EXPECT_LT(search_control.elapsed, 60.0f);
}

TEST_F(TimeTest, PrepareResetsTheResult)
{
    // The result fields start with values that differ from those expected afterwards, so a
    // forgotten reset shows.
    search_control.stop = 1;
    search_control.score = 55;
    search_control.depth = 9;
    search_control.result_depth = 9;
    search_control.completed_depth = 8;
    search_control.best_change_depth = 3;
    search_control.single_reply = 1;
    search_control.pv[1] = mv("e2e4");
    search_control.score_by_depth[5] = 12;
    search_control.nodes_by_depth[5] = 12;
    game_data->pv[1] = mv("e2e4");
    game_data->ply = 4;
    settings.MultiPV = 3;
    settings.MoveOverhead = 120;
    settings.Ponder = 0;
    search_prepare();
    SearchControl& sc = search_control;
    EXPECT_EQ(sc.stop, 0);
    EXPECT_EQ(sc.score, -10000);
    EXPECT_EQ(sc.depth, 0);
    EXPECT_EQ(sc.result_depth, 0);
    EXPECT_EQ(sc.completed_depth, 0);
    EXPECT_EQ(sc.best_change_depth, 0);
    EXPECT_EQ(sc.single_reply, 0);
    EXPECT_EQ(sc.pv[1], MOVE_NONE);
    EXPECT_EQ(game_data->pv[1], MOVE_NONE);
    EXPECT_EQ(game_data->ply, 1);
    EXPECT_EQ(sc.multipv, 3);
    EXPECT_EQ(sc.ponder, 0);
    EXPECT_FLOAT_EQ(sc.move_overhead, 0.12f);
    for (int d = 0; d < 70; d++) {
        EXPECT_EQ(sc.score_by_depth[d], -10001);
        EXPECT_EQ(sc.nodes_by_depth[d], 0u);
    }
    EXPECT_EQ(settings.eval_params_dirty, 0);
}

TEST_F(TimeTest, PrepareScoresAFiftyMoveDrawAtOnce)
{
    game_position("4k3/8/8/8/8/8/8/4K2R w - - 101 90");
    // Set directly on the position in both halves, so that the score depends on this counter
    // alone: more than 100 gives 0, exactly 100 does not.
    game_data->pos.rule50 = 101;
    search_prepare();
    EXPECT_EQ(search_control.score, 0);
    game_data->pos.rule50 = 100;
    search_prepare();
    EXPECT_EQ(search_control.score, -10000);
}

TEST_F(TimeTest, GenerationRunsFromOneToThirtyOne)
{
    search_control.generation = 0;
    std::vector<int> seen;
    for (int i = 0; i < 33; i++) {
        search_prepare();
        seen.push_back(search_control.generation);
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[30], 31);
    EXPECT_EQ(seen[31], 1);
    EXPECT_EQ(seen[32], 2);
}

TEST_F(TimeTest, PrepareSwitchesTheTableOffForZeroMegabytes)
{
    search_control.hash_mb = 0;
    search_prepare();
    EXPECT_EQ(search_control.hash_mode, 0);
    // The test turns hash_mode on again itself. What it checks is that a nonzero size leaves the
    // mode alone, not that it switches the table on.
    search_control.hash_mb = 16;
    search_control.hash_mode = 1;
    search_prepare();
    EXPECT_EQ(search_control.hash_mode, 1);
}

TEST_F(TimeTest, PrepareAppliesTheStrengthLimit)
{
    search_control.calibration_nps = 1000000;
    search_control.max_elo = 3200.7f;

    settings.UCI_LimitStrength = 1;
    settings.UCI_Elo = 2000;
    search_prepare();
    EXPECT_NEAR(search_control.nps_limit, 334.249f, 0.001f);
    EXPECT_EQ(settings.UCI_LimitStrength, 1);
    EXPECT_EQ(settings.UCI_Elo, 2000);

    // Elo 0 keeps the previous rate.
    settings.UCI_Elo = 0;
    search_prepare();
    EXPECT_NEAR(search_control.nps_limit, 334.249f, 0.001f);
    EXPECT_EQ(settings.UCI_Elo, 0);

    // A rate the machine cannot give switches the limit off.
    search_control.calibration_nps = 300;
    settings.UCI_Elo = 2000;
    search_prepare();
    // Elo 2000 asks for 334.249, more than the calibrated 300. The call rewrites the settings too,
    // with 3200.7 truncated to 3200, and the last part of this test relies on the limit still
    // being off.
    EXPECT_EQ(settings.UCI_LimitStrength, 0);
    EXPECT_EQ(settings.UCI_Elo, 3200);
    EXPECT_EQ(search_control.nps_limit, 300.0f);

    // Off: the calibrated maximum and rate.
    search_control.calibration_nps = 5000;
    search_prepare();
    EXPECT_EQ(settings.UCI_Elo, 3200);
    EXPECT_EQ(search_control.nps_limit, 5000.0f);
}

TEST_F(TimeTest, PrepareTargetTimeByLevel)
{
    settings.UCI_Elo = 0;
    search_control.max_elo = 2600; // no 0.85 factor
    search_control.level_moves = 1;
    search_control.level_time = 2.5f;
    search_control.clock[WHITE] = 300;
    search_prepare();
    EXPECT_FLOAT_EQ(search_control.target_time, 2.5f);
    EXPECT_FLOAT_EQ(search_control.clock[WHITE], 2.5f);

    search_control.level_moves = 40;
    search_control.moves_to_go = 30;
    search_control.clock[WHITE] = 60;
    settings.Ponder = 1;
    search_prepare();
    EXPECT_NEAR(search_control.target_time, 2.516f, 0.0005f);
    EXPECT_EQ(search_control.moves_to_go, 30);

    search_control.level_moves = 0;
    settings.Ponder = 0;
    search_prepare();
    EXPECT_EQ(search_control.moves_to_go, 32);
    EXPECT_NEAR(search_control.target_time, 60.0f / 33, 0.0005f);

    // Black's clock when Black is to move.
    game_position("4k3/8/8/8/8/8/8/4K2R b - - 0 1");
    search_control.clock[BLACK] = 10;
    search_control.increment = 1;
    search_prepare();
    EXPECT_NEAR(search_control.target_time, 10.0f / 33 + 10.0f / 12, 0.0005f);
}

TEST_F(TimeTest, PrepareWritesTheStartLines)
{
    engine_state.uci_mode = 0;
    search_control.level_moves = 1;
    search_control.level_time = 5;
    settings.eval_params_dirty = 0;
    testing::internal::CaptureStdout();
    search_prepare();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0\n"
                   "Ply= 0, cnt50= 0, Clock= 5.00s, Target time= 5.00s\n");

    // UCI mode writes them to the log only; a silent engine writes nothing.
    engine_state.uci_mode = 1;
    testing::internal::CaptureStdout();
    search_prepare();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    engine_state.uci_mode = 0;
    engine_state.noise = 9999;
    testing::internal::CaptureStdout();
    search_prepare();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TimeTest, PrepareRebuildsDirtyEvaluationParameters)
{
    settings.eval_params_dirty = 1;
    testing::internal::CaptureStdout();
    search_prepare();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string setting eval params...\n");
    EXPECT_EQ(settings.eval_params_dirty, 0);
}

TEST_F(TimeTest, CounterTotals)
{
    search_control.threads = 3;
    ThreadData* a = new_block(0);
    ThreadData* c = new_block(2); // block 1 missing
    Relaxed<uint64_t>* counters_a = &a->nodes;
    Relaxed<uint64_t>* counters_c = &c->nodes;
    // In the block: nodes, tb hits, evals, cache hits, tt probes, tt hits, pawn probes, pawn hits.
    for (int k = 0; k < 8; k++) {
        counters_a[k] = 10 * (k + 1);
        counters_c[k] = k + 1;
    }
    a->seldepth = 17;
    c->seldepth = 30;
    sum_thread_counters();
    // Totals: nodes, evals, cache hits, tt probes, tt hits, pawn probes, pawn hits, tb hits.
    const uint64_t expected[8] = {11, 33, 44, 55, 66, 77, 88, 22};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(search_control.totals[k], expected[k]) << k;
    EXPECT_EQ(search_control.seldepth, 17);

    // A finished search keeps its totals.
    a->nodes = 1000;
    search_control.state = SEARCH_IDLE | SEARCH_FINISHED;
    sum_thread_counters();
    EXPECT_EQ(search_control.totals[0], 11u);

    // Without block 0 the totals are zero.
    search_control.state = SEARCH_RUNNING;
    std::free(thread_data[0]);
    thread_data[0] = nullptr;
    sum_thread_counters();
    for (uint64_t t : search_control.totals)
        EXPECT_EQ(t, 0u);
}

} // namespace
