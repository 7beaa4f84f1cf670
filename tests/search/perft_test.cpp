/*
 * Walks the legal move tree with perft on the shared game_data block and compares the leaf totals
 * with known counts. Each test goes through picker_perft, which sets the position, clears the node
 * counter, walks from ply 1 and returns the counter. The fixture sets the ply and the move lists
 * first, and a walk must leave position and ply as it found them.
 */
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "search/perft.h"
#include "search_test_util.h"
#include "support/perft_file.h"

namespace {

class PickerPerftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        search_test_init();
        // picker_perft starts its walk at ply 1 and expects to find the ply there again
        // afterwards.
        game_data->ply = 1;
        init_move_lists(game_data);
    }
};

uint64_t picker_perft(const char* fen, int depth)
{
    Position* pos = game_position(fen);
    // Taken before the walk, which works on this same position, so a move not fully taken back
    // shows as a different FEN.
    std::string before = fen_of(pos);
    game_data->nodes = 0;
    perft(game_data, pos->side_to_move, 1, depth);
    EXPECT_EQ(fen_of(pos), before);
    EXPECT_EQ(game_data->ply, 1);
    return game_data->nodes;
}

TEST_F(PickerPerftTest, PublishedCounts)
{
    struct Case {
        const char* fen;
        int depth;
        uint64_t nodes;
    } cases[] = {
        {START_FEN, 1, 20},
        {START_FEN, 2, 400},
        {START_FEN, 3, 8902},
        {START_FEN, 4, 197281},
        {KIWIPETE_FEN, 4, 4085603},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picker_perft(c.fen, c.depth), c.nodes) << c.fen << " depth " << c.depth;
}

TEST_F(PickerPerftTest, DepthZeroOrLessCountsTheEmptySequence)
{
    EXPECT_EQ(picker_perft(START_FEN, 0), 1u);
    EXPECT_EQ(picker_perft(START_FEN, -3), 1u);
    // Black has no legal move, so depth 1 has no leaves: 0, not the 1 of an empty sequence.
    EXPECT_EQ(picker_perft("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1), 0u); // stalemate
}


// Every line of the test file to about 200,000 leaves; all depths with ORMICK_SLOW=1.
TEST_F(PickerPerftTest, TestFile)
{
    auto lines = read_perft_file();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_EQ(lines.size(), 40u);
    uint64_t limit = slow_tests_enabled() ? ~0ULL : 200000;
    for (const PerftLine& e : lines) {
        // Depth d is at counts[d - 1]; with counts 20, 400, 8902, 197281, 4865609 the default
        // limit stops after depth 4.
        for (size_t d = 1; d <= e.counts.size() && e.counts[d - 1] <= limit; d++)
            EXPECT_EQ(picker_perft(e.fen.c_str(), int(d)), e.counts[d - 1]) << e.fen << " depth " << d;
    }
}


// Speed of the search's move loop next to the plain generator; run with ORMICK_SLOW=1.
TEST_F(PickerPerftTest, Speed)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "set ORMICK_SLOW=1";
    struct {
        const char* fen;
        int depth;
        uint64_t nodes;
    } runs[] = {{START_FEN, 6, 119060324}, {KIWIPETE_FEN, 5, 193690690}};
    for (const auto& r : runs) {
        double t0 = monotonic_seconds();
        uint64_t picker_nodes = picker_perft(r.fen, r.depth);
        double t1 = monotonic_seconds();
        uint64_t plain_nodes = generator_perft(game_position(r.fen), r.depth);
        double t2 = monotonic_seconds();
        EXPECT_EQ(picker_nodes, r.nodes);
        EXPECT_EQ(plain_nodes, r.nodes);
        std::printf("perft %d %s: picker %.1f Mnps (%.2f s), generator %.1f Mnps (%.2f s)\n", r.depth, r.fen,
                    picker_nodes / (t1 - t0) * 1e-6, t1 - t0, plain_nodes / (t2 - t1) * 1e-6, t2 - t1);
    }
}

} // namespace
