// Single terms of the hand-crafted evaluation, read from the stage rows that
// a traced evaluation records, on positions built to isolate them.
#include "hce_test_util.h"

#include "eval/hce_stages.h"

namespace {

using namespace hce_test;

PackedScore pack(int mg, int eg) { return pack_score(mg, eg); }

// The stage rows of a traced evaluation at ply 1 (its printout discarded).
struct Rows {
    PackedScore r[9][2];
    PackedScore operator()(int row, int c) const { return r[row][c]; }
};

Rows traced(Block& b, const std::string& fen)
{
    b.set(fen);
    captured_stdout([&] { b.eval(1, 1); });
    Rows rows;
    for (int row = 0; row < 9; row++)
        for (int c = 0; c < 2; c++)
            rows.r[row][c] = b.work().trace_rows[row][c];
    return rows;
}

::testing::AssertionResult same_pair(PackedScore got, PackedScore want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << score_mg(got) << ", " << score_eg(got) << ") instead of ("
                                         << score_mg(want) << ", " << score_eg(want) << ")";
}

TEST(HceTerms, KnightOutpostDefendedInFullUndefendedAtFourTenths)
{
    Block b;
    Rows defended = traced(b, "6k1/8/8/4N3/3P4/8/8/6K1 w - -");
    Rows alone = traced(b, "6k1/8/8/4N3/8/8/P7/6K1 w - -");
    // 0.4 x (35, 10), each half truncated: (14, 4).
    EXPECT_TRUE(same_pair(defended(ROW_KNIGHTS, WHITE) - alone(ROW_KNIGHTS, WHITE), pack(35 - 14, 10 - 4)));
    // All eight squares free: mobility factor 0.5 of (62, 47); it also eyes outposts.
    PackedScore expected = mtl_knight->packed + PST_N1[E5]->packed + pack(31, 23) + pack(14, 4)
                           + knight_outpost_atk->packed;
    EXPECT_TRUE(same_pair(alone(ROW_KNIGHTS, WHITE), expected));
}

TEST(HceTerms, KnightWithoutASafeSquareIsTrapped)
{
    Block b;
    Rows rows = traced(b, "6k1/8/8/8/8/1P6/2P5/N5K1 w - -");
    // -0.5 x (62, 47) = (-31, -23), and knight_trapped (-5, -28) on top.
    PackedScore expected = mtl_knight->packed + PST_N1[A1]->packed + pack(-31, -23) + pack(-5, -28);
    EXPECT_TRUE(same_pair(rows(ROW_KNIGHTS, WHITE), expected));
}

TEST(HceTerms, DoubledRooksBothSeeTheWholeOpenFile)
{
    Block b;
    Rows rows = traced(b, "6k1/7p/8/8/8/8/3R4/3R2K1 w - -");
    // d1 reaches 11 free squares and d2 13 (each through the other): factor
    // 0.5 of (37, 80); each counts d5-d8 in the enemy half and the open file.
    PackedScore per_rook = pack(18, 40) + 4 * rook_mob2->packed + rook_openfile->packed;
    PackedScore expected = 2 * mtl_rook->packed + PST_R1[D1]->packed + PST_R1[D2]->packed + 2 * per_rook;
    EXPECT_TRUE(same_pair(rows(ROW_ROOKS, WHITE), expected));
}

// Bishops on a1, h1 and h2 do not touch each other's lines, so two of them
// score what each scores alone, plus the pair only for different colours.
TEST(HceTerms, BishopPairNeedsBothColours)
{
    Block b;
    const std::string around = "/p7/8/8/7p/P7/";
    auto bishops = [&](const char* rank2, const char* rank1) {
        return traced(b, std::string("4k3") + around + rank2 + "/" + rank1 + " w - -")(ROW_BISHOPS, WHITE);
    };
    PackedScore a1 = bishops("8", "B3K3"), h1 = bishops("8", "4K2B"), h2 = bishops("7B", "4K3");
    EXPECT_TRUE(same_pair(bishops("8", "B3K2B"), a1 + h1 + bishop_pair->packed));
    EXPECT_TRUE(same_pair(bishops("7B", "B3K3"), a1 + h2));
}

TEST(HceTerms, RearOfDoubledPassersGetsNothing)
{
    Block b;
    Rows doubled = traced(b, "7k/p7/4P3/4P3/8/8/8/K7 w - -");
    int16_t threat_doubled = b.td->stack[1].threat[BLACK];
    Rows single = traced(b, "7k/p7/4P3/8/8/8/8/K7 w - -");
    EXPECT_TRUE(same_pair(doubled(ROW_PASSED, WHITE), single(ROW_PASSED, WHITE)));
    EXPECT_EQ(threat_doubled, b.td->stack[1].threat[BLACK]);
    EXPECT_EQ(b.td->stack[1].threat[BLACK], 600); // e6 runs free: the whole threat of its rank
}

TEST(HceTerms, KingFarFromThePawns)
{
    Block b;
    // Six expansions from a1 reach the h-file: factor 1.0 of (12, -78); the
    // king on the queen's wing reads PST_K at h1 (5, -88).
    Rows rows = traced(b, "7k/8/7p/8/7P/8/8/K7 w - -");
    EXPECT_TRUE(same_pair(rows(ROW_KING, WHITE), pack(5 + 12, -88 - 78)));
}

TEST(HceTerms, TrappedKingWithoutPawns)
{
    Block b;
    // No pawns: no distance term; 6 units against it: no king safety.
    Rows rows = traced(b, "7k/8/8/3nn3/8/8/6BN/6RK w - -");
    EXPECT_TRUE(same_pair(rows(ROW_KING, WHITE), pack(5, -88 - 45)));
}

TEST(HceTerms, KingSafetyOnlyAgainstNineUnits)
{
    Block b;
    // PST_K g1 (9, -59); one expansion reaches f3: 0.2 x (12, -78) = (2, -15).
    EXPECT_TRUE(same_pair(traced(b, "rb4k1/8/8/8/8/8/5PP1/5RK1 w - -")(ROW_KING, WHITE), pack(9 + 2, -59 - 15)));
    // Against two rooks the shield counts: f2, g2, f3, g3, f4, g4 of nine,
    // factor (6 - 9) x 0.111 of (35, -21) = (-11, 6); no check, no danger.
    EXPECT_TRUE(
        same_pair(traced(b, "rr4k1/8/8/8/8/8/5PP1/5RK1 w - -")(ROW_KING, WHITE), pack(9 + 2 - 11, -59 - 15 + 6)));
}

TEST(HceTerms, HangingKnightAndItsThreatValue)
{
    Block b;
    Rows rows = traced(b, "6k1/8/3p4/4N3/8/8/P7/6K1 w - -");
    EXPECT_TRUE(same_pair(rows(ROW_THREATS, WHITE), hung_minor->packed));
    EXPECT_TRUE(same_pair(rows(ROW_THREATS, BLACK), 0));
    EXPECT_EQ(b.td->stack[1].threat[WHITE], 256);
    EXPECT_EQ(b.td->stack[1].threat[BLACK], 0);
    EXPECT_EQ(b.work().hung, square_bit(E5));
}

TEST(HceTerms, PinnedKnight)
{
    Block b;
    Rows rows = traced(b, "4r1k1/8/8/8/8/8/4N3/4K3 w - -");
    // Attacked by the rook but covered by the king, and pinned to it.
    EXPECT_TRUE(same_pair(rows(ROW_THREATS, WHITE), attacked_minor->packed + pinned_piece->packed));
    EXPECT_TRUE(same_pair(rows(ROW_THREATS, BLACK), 0));
}

TEST(HceTerms, PawnPushThreatAndPasserThreat)
{
    Block b;
    Rows rows = traced(b, "4k3/8/3n4/8/4P3/8/8/4K3 w - -");
    // e5 would fork nothing but hit the knight; the e4 pawn itself hangs.
    EXPECT_TRUE(same_pair(rows(ROW_THREATS, BLACK), ppush_threat->packed));
    EXPECT_TRUE(same_pair(rows(ROW_THREATS, WHITE), hung_pawn->packed));
    // 64 for the hanging pawn; the e4 passer can advance but the knight
    // watches e8: half of its rank's 150.
    EXPECT_EQ(b.td->stack[1].threat[WHITE], 64);
    EXPECT_EQ(b.td->stack[1].threat[BLACK], 75);
}

TEST(HceTerms, PinnedBetween)
{
    hce_test::init_tables();
    auto bits = [](std::initializer_list<int> squares) {
        uint64_t b = 0;
        for (int s : squares)
            b |= square_bit(s);
        return b;
    };
    struct Case {
        int target;
        uint64_t sliders, occ, pinned;
    };
    const Case cases[] = {
        {E1, bits({E8}), bits({E8, E2, E1}), bits({E2})},
        {E1, bits({E8}), bits({E8, E2, E4, E1}), 0},                // two men: no pin
        {E1, bits({E8}), bits({E8, E1}), 0},                        // an empty line adds nothing
        {E1, bits({E8, A5}), bits({E8, E2, A5, D2, E1}), bits({E2, D2})},
        {E1, bits({E8, A5}), bits({E8, E2, A5, D2, C3, E1}), bits({E2})},
        {E1, bits({E2}), bits({E2, E1}), 0},                        // a neighbour
        {E1, 0, bits({E2}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinned_between(c.target, c.sliders, c.occ), c.pinned);
}

TEST(HceTerms, EndgameWeight)
{
    Block b;
    traced(b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(b.work().endgame_weight, 0.0f);
    traced(b, "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -");
    EXPECT_EQ(b.work().endgame_weight, 1.0f);
    // A rook and a knight each: 16 units, 1 - 0.272.
    traced(b, "3rk3/pppn4/8/8/8/8/PPPN4/3RK3 w - -");
    EXPECT_EQ(b.work().endgame_weight, 1.0f - float(0.017 * 16));
}

} // namespace
