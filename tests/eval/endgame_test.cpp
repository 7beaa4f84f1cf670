// Endings scored by rule before the evaluation proper.
#include "hce_test_util.h"

namespace {

using namespace hce_test;

TEST(Endgame, TooLittleMaterialScoresZero)
{
    Block b;
    const char* draws[] = {
        "8/8/4k3/8/8/3K4/8/8 w - -",     // bare kings
        "8/8/4k3/8/2n5/3K4/3N4/8 b - -", // knight against knight
        "8/8/4k3/8/8/3K4/3NN3/8 w - -",  // two knights
        "8/8/4k3/8/5b2/3K4/3N4/8 w - -", // bishop against knight
        "8/8/2b1k3/8/8/3K4/4B3/8 w - -", // bishops of the same colour
    };
    for (const char* fen : draws)
        EXPECT_EQ(b.eval(fen), 0) << fen;
    // Not drawn by rule: three knights, two bishops, and bishop and knight.
    EXPECT_NE(b.eval("8/8/4k3/8/8/3K4/2NNN3/8 w - -"), 0);
    EXPECT_NE(b.eval("8/8/4k3/8/8/3K4/2BB4/8 w - -"), 0);
    EXPECT_NE(b.eval("8/8/4k3/8/8/3K4/2BN4/8 w - -"), 0);
}

// 700 + 16 x corner value + 8 x centre value - 8 x king distance.
TEST(Endgame, BishopAndKnightDriveToTheBishopsCorner)
{
    Block b;
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        // Dark-squared bishop (c1): a1 and h8 are the mating corners.
        {"8/8/8/8/8/3K4/8/k1B1N3 w - -", 700 + 16 * 9 + 8 * 2 - 8 * 3},
        {"k7/8/8/8/8/3K4/8/2B1N3 w - -", 700 + 16 * 2 + 8 * 2 - 8 * 5},
        {"7k/8/8/8/8/3K4/8/2B1N3 w - -", 700 + 16 * 9 + 8 * 2 - 8 * 5},
        // Light-squared bishop (d1): the corner table is read file-mirrored.
        {"8/8/8/8/8/3K4/8/k2BN3 w - -", 700 + 16 * 2 + 8 * 2 - 8 * 3},
        {"k7/8/8/8/8/3K4/8/3BN3 w - -", 700 + 16 * 9 + 8 * 2 - 8 * 5},
        {"8/8/8/8/8/3K4/8/3BN2k w - -", 700 + 16 * 9 + 8 * 2 - 8 * 4},
        // The strong king on the edge, weak king in the centre, side to move Black.
        {"8/8/8/3k4/8/8/8/K1B1N3 b - -", -(700 + 16 * 0 + 8 * 0 - 8 * 4)},
        // The first case with the colours turned over: the bishop on c8 is light.
        {"K1b1n3/8/3k4/8/8/8/8/8 b - -", 700 + 16 * 9 + 8 * 2 - 8 * 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.eval(c.fen), c.score) << c.fen;
    // The dark corner beats the light corner with a dark bishop, and the reverse.
    EXPECT_GT(b.eval("8/8/8/8/8/3K4/8/k1B1N3 w - -"), b.eval("k7/8/8/8/8/3K4/8/2B1N3 w - -"));
    EXPECT_LT(b.eval("8/8/8/8/8/3K4/8/k2BN3 w - -"), b.eval("k7/8/8/8/8/3K4/8/3BN3 w - -"));
}

// 100 per unit of material, and for the strong side 100 + 4 x (edge distance
// of the weak king - 4 x king distance); pawns count nothing.
TEST(Endgame, RookAndQueenAgainstBareKing)
{
    Block b;
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        {"8/8/3k4/8/8/8/1R6/4K3 w - -", 500 + 100 + 4 * (10 - 4 * 5)},
        {"8/8/3k4/8/8/8/1R6/4K3 b - -", -(500 + 100 + 4 * (10 - 4 * 5))},
        {"8/8/3k4/8/8/8/PR6/4K3 w - -", 500 + 100 + 4 * (10 - 4 * 5)}, // the pawn adds nothing
        {"k7/8/1K6/8/8/8/8/7Q w - -", 1000 + 100 + 4 * (60 - 4 * 2)},
        {"r7/7q/8/8/3K4/8/8/4k3 b - -", 1500 + 100 + 4 * (0 - 4 * 3)},
        {"r7/7q/8/8/3K4/8/8/4k3 w - -", -(1500 + 100 + 4 * (0 - 4 * 3))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.eval(c.fen), c.score) << c.fen;
}

// cheb(weak king, promotion) + 4 x rank - cheb(strong king, promotion), and
// 800 more when the bitbase has a win.
TEST(Endgame, KingAndPawnAgainstKing)
{
    Block b;
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        {"8/4k3/8/4K3/4P3/8/8/8 w - -", 1 + 4 * 3 - 3},          // draw: the defender has the opposition
        {"8/4k3/8/4K3/4P3/8/8/8 b - -", -(1 + 4 * 3 - 3 + 800)}, // won
        {"4k3/8/4K3/4P3/8/8/8/8 w - -", 0 + 4 * 4 - 2 + 800},
        {"4k3/8/4K3/4P3/8/8/8/8 b - -", -(0 + 4 * 4 - 2 + 800)},
        // The same ending with the colours turned over.
        {"8/8/8/8/4p3/4k3/8/4K3 b - -", 0 + 4 * 4 - 2 + 800},
        {"8/8/8/4p3/4k3/8/4K3/8 w - -", -(1 + 4 * 3 - 3 + 800)},
        {"8/8/8/4p3/4k3/8/4K3/8 b - -", 1 + 4 * 3 - 3},
        // A rook pawn with the defender on the promotion square: no 800.
        {"k7/8/8/P7/1K6/8/8/8 w - -", 0 + 4 * 4 - 4},
        {"7k/8/8/7P/6K1/8/8/8 b - -", -(0 + 4 * 4 - 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.eval(c.fen), c.score) << c.fen;
}

// The rule scores are returned at every ply and never touch the cache or the
// threat values of the search stack.
TEST(Endgame, RuleScoresBypassTheCacheAndTheThreats)
{
    Block b;
    const char* fens[] = {"8/8/3k4/8/8/8/1R6/4K3 w - -", "4k3/8/4K3/4P3/8/8/8/8 w - -",
                          "8/8/4k3/8/8/3K4/3NN3/8 w - -"};
    for (const char* fen : fens) {
        b.set(fen);
        EvalCacheEntry* slot = &b.td->eval_cache[(b.td->pos.key & 0x7FFE) + b.td->pos.side_to_move];
        b.td->stack[2].threat[WHITE] = 111;
        b.td->stack[2].threat[BLACK] = 222;
        uint64_t evals = b.td->evals;
        int first = b.eval(1);
        EXPECT_EQ(b.eval(2), first) << fen;
        EXPECT_EQ(slot->key, 0u) << fen;
        EXPECT_EQ(b.td->stack[2].threat[WHITE], 111) << fen;
        EXPECT_EQ(b.td->stack[2].threat[BLACK], 222) << fen;
        EXPECT_EQ(b.td->evals, evals + 2) << fen;
        EXPECT_EQ(b.td->eval_cache_hits, 0u) << fen;
    }
}

} // namespace
