/*
 * Compares the core prober's WDL and DTZ answers with the golden file, for each position as given
 * and with colours swapped. Values are relative to the side to move, so both colourings must give
 * the same number, sign included. Two disabled benchmarks at the end measure bulk WDL probing and
 * a single root probe through the engine's Position; they print timings and set no limit on them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tablebase/tablebase.h"
#include "tablebase/tb_probe.h"
#include "tb_test_util.h"

namespace {

class Golden : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tb_test_setup(); }
};

TEST_F(Golden, EveryWdlValueAgrees)
{
    std::vector<GoldenEntry> golden = read_golden();
    // Guards against a missing or shortened golden file, with which the loop below would pass
    // unnoticed.
    ASSERT_GT(golden.size(), 2900u);
    int failures = 0, ep_positions = 0;
    for (const GoldenEntry& g : golden) {
        TbPosition pos = tb_from_fen(g.fen);
        ep_positions += pos.ep != 0;
        const TbPosition both[2] = {pos, flipped(pos)};  // both colourings
        for (int k = 0; k < 2; k++) {
            int success;
            int wdl = tb_probe_wdl_ep(&both[k], &success);
            // The counter is raised only on a mismatch, because && stops early otherwise. The
            // first 19 are printed and the rest merely counted, so a broken table does not flood
            // the log.
            if ((success == 0 || wdl != g.wdl) && ++failures < 20)
                ADD_FAILURE() << g.fen << (k ? " flipped" : "") << " expected " << g.wdl << " got " << wdl;
        }
    }
    EXPECT_EQ(failures, 0);
    // Makes sure that en passant handling is really exercised by the data.
    EXPECT_GE(ep_positions, 100);
}

TEST_F(Golden, EveryDtzValueAgrees)
{
    std::vector<GoldenEntry> golden = read_golden();
    int failures = 0;
    for (const GoldenEntry& g : golden) {
        TbPosition pos = tb_from_fen(g.fen);
        const TbPosition both[2] = {pos, flipped(pos)};
        for (int k = 0; k < 2; k++) {
            int success;
            int dtz = tb_probe_dtz_ep(&both[k], &success);
            // The comparison is exact, so a distance one ply off fails here even when the win or
            // loss is right.
            if ((success == 0 || dtz != g.dtz) && ++failures < 20)
                ADD_FAILURE() << g.fen << (k ? " flipped" : "") << " expected " << g.dtz << " got " << dtz;
        }
    }
    EXPECT_EQ(failures, 0);
}

// Benchmarks, run by hand with --gtest_also_run_disabled_tests.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(Golden, DISABLED_WdlProbeRate)
{
    std::vector<TbPosition> positions;
    for (const GoldenEntry& g : read_golden())
        positions.push_back(tb_from_fen(g.fen));
    int success;
    for (const TbPosition& p : positions)  // load every table first
        tb_probe_wdl_ep(&p, &success);
    long probes = 0, sum = 0;
    auto start = std::chrono::steady_clock::now();
    // The clock is read once per pass over the positions, which keeps its cost out of the rate;
    // the run may therefore last somewhat beyond two seconds.
    while (seconds_since(start) < 2)
        for (const TbPosition& p : positions) {
            sum += tb_probe_wdl_ep(&p, &success);
            probes++;
        }
    // Printing the sum also uses the probe results, so the calls cannot be dropped as dead work.
    printf("WDL probes: %.0f per second (%ld probes, checksum %ld)\n", probes / seconds_since(start), probes, sum);
}

TEST_F(Golden, DISABLED_RootProbeTime)
{
    const char* fen = "8/4r3/P7/6k1/8/5R2/8/1K6 w - - 0 1";  // KRPvKR, won in 19 plies
    Position* pos = engine_position(fen);
    ASSERT_NE(pos, nullptr);
    int wdl, dtz;
    uint16_t move;
    auto start = std::chrono::steady_clock::now();
    // Timed apart from the repeats below, since the first probe may have to load tables that later
    // ones find in memory.
    int code = tb_probe_root_position(pos, &wdl, &dtz, &move);
    double first = seconds_since(start);
    start = std::chrono::steady_clock::now();
    int runs = 0;
    while (seconds_since(start) < 1) {
        tb_probe_root_position(pos, &wdl, &dtz, &move);
        runs++;
    }
    // Seconds become milliseconds per call: 1 second over 2000 runs prints as 0.500.
    printf("root probe %s: code %d dtz %d, first %.2f ms, then %.3f ms\n", fen, code, dtz, first * 1000,
           seconds_since(start) * 1000 / runs);
}

}  // namespace
