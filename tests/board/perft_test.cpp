/*
 * Counts the positions reached at fixed depths and compares them with known totals. A missing,
 * extra or wrongly unmade move shifts these totals, so the counts test generation, legality and
 * make/unmake together. The cases come from a table here and from a shared file; depth is capped
 * by node count unless ORMICK_SLOW asks for the long run.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "board_test_util.h"
#include "platform/clock.h"

namespace {

// counts[d - 1] belongs to depth d, so the loops below start at 1.
struct PerftCase {
    const char* fen;
    std::vector<uint64_t> counts; // depth 1, 2, ...
};

// Counts verified independently; the fast depths run in every test run.
const PerftCase perft_cases[] = {
    {START_FEN, {20, 400, 8902, 197281, 4865609}},
    {KIWIPETE_FEN, {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", {4, 56, 259}},
    {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {26, 357}},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", {9, 40}},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189, 326672}},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", {21, 807, 18002, 667366}},
    {"1k6/8/8/8/8/8/8/RK5R w HA - 0 1", {25, 73, 1970}},
    {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", {15, 66, 1187}},
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {13, 58, 1033}},
    {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {12, 53, 948}},
    {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", {7, 84, 1190}},
};

bool slow_enabled()
{
    // An unset variable gives a null pointer and means no; otherwise the first character alone
    // decides.
    const char* v = std::getenv("ORMICK_SLOW");
    return v && *v == '1';
}

class PerftTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
};

// Depths up to about a million leaves in the normal run; all of them with ORMICK_SLOW=1.
TEST_F(PerftTest, Table)
{
    for (const PerftCase& c : perft_cases) {
        // One position serves all depths of a case, so perft has to leave it as it found it.
        Position* pos = game_position(c.fen);
        for (size_t d = 1; d <= c.counts.size(); d++) {
            // Counts grow with depth, so the deeper ones can be dropped too. For the start
            // position depth 4 with 197281 runs and depth 5 with 4865609 does not.
            if (c.counts[d - 1] > 1000000 && !slow_enabled())
                break;
            EXPECT_EQ(perft(pos, int(d)), c.counts[d - 1]) << c.fen << " depth " << d;
        }
    }
}


TEST_F(PerftTest, EpdFile)
{
    auto lines = read_perft_file();
    ASSERT_EQ(lines.size(), 40u);
    // The slow run sets the largest 64-bit value, which amounts to no limit.
    uint64_t limit = slow_enabled() ? ~0ULL : 200000;
    for (const PerftLine& e : lines) {
        Position* pos = game_position(e.fen.c_str());
        // The size is tested first, so counts is not read past its end; the first count over the
        // limit ends the case.
        for (size_t d = 1; d <= e.counts.size() && e.counts[d - 1] <= limit; d++)
            EXPECT_EQ(perft(pos, int(d)), e.counts[d - 1]) << e.fen << " depth " << d;
    }
}

// Speed figures only; run with ORMICK_SLOW=1.
TEST_F(PerftTest, Benchmark)
{
    if (!slow_enabled())
        GTEST_SKIP() << "set ORMICK_SLOW=1";
    struct {
        const char* fen;
        int depth;
        uint64_t expected;
    } runs[] = {{START_FEN, 6, 119060324}, {KIWIPETE_FEN, 5, 193690690}};
    for (auto& r : runs) {
        Position* pos = game_position(r.fen);
        // The clock is read directly around perft, keeping setup and output out of the figure. No
        // speed is demanded, just the node count.
        double t0 = monotonic_seconds();
        uint64_t n = perft(pos, r.depth);
        double t = monotonic_seconds() - t0;
        EXPECT_EQ(n, r.expected);
        std::printf("perft %d %s: %llu nodes in %.3f s, %.0f nps\n", r.depth, r.fen, (unsigned long long)n, t, n / t);
    }
}

} // namespace
