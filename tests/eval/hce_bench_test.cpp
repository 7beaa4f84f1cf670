// Speed of the hand-crafted evaluation over the positions of a test suite.
// Runs only with ORMICK_SLOW=1 in the environment.
#include "hce_test_util.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace {

using namespace hce_test;

bool slow_tests_wanted()
{
    const char* v = std::getenv("ORMICK_SLOW");
    return v && std::strcmp(v, "1") == 0;
}

// Evaluations per second; ply 1 computes every time, ply 2 with the cache
// emptied before each call measures a full evaluation whose pawn structure
// comes from the pawn hash.
double rate(Block& b, const std::vector<std::string>& fens, int ply, int rounds)
{
    std::vector<Position> positions;
    for (const std::string& f : fens) {
        b.set(f);
        positions.push_back(b.td->pos);
    }
    volatile int sink = 0;
    uint64_t count = 0;
    double start = monotonic_seconds();
    for (int r = 0; r < rounds; r++)
        for (const Position& p : positions) {
            b.td->pos = p;
            b.td->eval_cache[(p.key & 0x7FFE) + p.side_to_move].key = 0;
            sink = sink + evaluate_hce(b.td, p.side_to_move, ply, 0);
            count++;
        }
    return double(count) / (monotonic_seconds() - start);
}

TEST(HceBench, EvaluationsPerSecond)
{
    if (!slow_tests_wanted())
        GTEST_SKIP() << "set ORMICK_SLOW=1 to measure";
    Block b;
    for (const char* file : {"sts.epd", "tactics.epd", "openings.epd"}) {
        std::vector<std::string> fens = epd_positions(file, 2000);
        ASSERT_FALSE(fens.empty());
        int rounds = int(400000 / fens.size()) + 1;
        double fresh = rate(b, fens, 1, rounds);
        b.td->pawn_probes = b.td->pawn_hits = 0;
        double hashed = rate(b, fens, 2, rounds);
        std::printf("%-13s %4zu positions: %9.0f evals/s at the root, %9.0f with the pawn hash (%.0f%% hits)\n",
                    file, fens.size(), fresh, hashed,
                    100.0 * double(b.td->pawn_hits) / double(b.td->pawn_probes));
        EXPECT_GT(b.td->pawn_hits, 0u);
    }
}

} // namespace
