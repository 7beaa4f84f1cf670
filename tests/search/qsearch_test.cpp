// The quiescence search called directly at ply 2 with a chosen stand-pat
// score: its bounds, what it searches and skips, and what it stores.
#include "node_test_util.h"

namespace {

class Quiescence : public testing::Test {
protected:
    void SetUp() override { node_test_init(0); }
    // Sets up the node at ply 2 after root_move and runs the search there.
    Position* enter(const char* fen, const char* root_move)
    {
        node_test_position(fen);
        Position* pos = node_test_enter(root_move);
        SearchStackEntry* e = &thread_data[0]->stack[2];
        e->in_check = 0;
        e->checker = NO_SQUARE;
        e->hash_move = MOVE_NONE;
        e->move_flags = 0;
        e->tb_result = -1;
        return pos;
    }
    int qs(Position* pos, int depth, int alpha, int beta, int stand_pat)
    {
        thread_data[0]->stack[2].eval = int16_t(stand_pat);
        return quiescence_search(pos, pos->side_to_move, 2, depth, alpha, beta, CUT, pv);
    }
    // Whether any entry of the table carries the position's lock, usable or not.
    static bool table_has(const Position* pos)
    {
        const HashSlot* bucket = hash_bucket(pos->key);
        for (int i = 0; i < HASH_BUCKET; i++)
            if (uint32_t(bucket[i].word[0]) == uint32_t(pos->key >> 32))
                return true;
        return false;
    }
    int searched() { return thread_data[0]->stack[2].move_count; }
    uint16_t pv[SEARCH_STACK_SIZE] = {};
};

// After 2. Qf4, Black's pawn takes the queen.
constexpr const char* HANGING_QUEEN = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5Q2/PPPP1PPP/RNB1KBNR w KQkq - 0 1";

TEST_F(Quiescence, StandPatAndEmptyNodes)
{
    Position* pos = enter(START_FEN, "e2e4"); // Black has no capture and no check
    EXPECT_EQ(qs(pos, 0, 0, 100, 300), 100);  // beta itself, not the evaluation
    EXPECT_EQ(qs(pos, 0, 0, 100, 100), 100);
    EXPECT_EQ(qs(pos, 0, 0, 100, 50), 50);
    EXPECT_EQ(searched(), 0);
    EXPECT_EQ(qs(pos, 0, 80, 100, 50), 80);
    EXPECT_EQ(qs(pos, -2, -30, 100, -50), -30);
}

TEST_F(Quiescence, FailHighReturnsTheMovesScoreAndStoresIt)
{
    Position* pos = enter(HANGING_QUEEN, "f3f4");
    // The reply stands pat at its alpha: the move scores beta.
    int v = qs(pos, 0, -10, 10, 0);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(pv[2], mv("e5f4"));
    HashHit hit;
    ASSERT_TRUE(hash_probe(pos, 2, &hit));
    EXPECT_EQ(hit.move, mv("e5f4"));
    EXPECT_EQ(hit.bound, BOUND_LOWER);
    EXPECT_EQ(hit.depth, 0);
    EXPECT_EQ(hit.score, v);

    // Below depth 0 nothing is stored, nor a result that stays below beta.
    for (int depth : {-1, 0}) {
        pos = enter(HANGING_QUEEN, "f3f4");
        int beta = depth < 0 ? 10 : 5000;
        v = qs(pos, depth, -10, beta, 0);
        EXPECT_GE(v, depth < 0 ? beta : 500);
        EXPECT_FALSE(table_has(pos)) << depth;
    }
}

TEST_F(Quiescence, OnlyRecapturesFromDepthMinusFour)
{
    // The queen on f4 hangs, but the last move went to a3.
    for (int depth : {-3, -4, -6}) {
        Position* pos = enter("rnbqkbnr/pppp1ppp/8/4p3/4PQ2/8/PPPP1PPP/RNB1KBNR w KQkq - 0 1", "a2a3");
        int v = qs(pos, depth, -10, 5000, 0);
        if (depth == -3) {
            EXPECT_GT(v, 500);
        } else {
            EXPECT_EQ(v, 0) << depth;
        }
    }
    // A capture on the square the last move went to is still searched.
    Position* pos = enter(HANGING_QUEEN, "f3f4");
    EXPECT_GT(qs(pos, -6, -10, 5000, 0), 500);
}

TEST_F(Quiescence, LosingChecksAndKingCapturesAreSkipped)
{
    // Both rook checks (b1, a8) lose the rook for nothing.
    Position* pos = enter("1k6/8/8/8/8/5b2/7K/R7 b - - 0 1", "f3e4");
    EXPECT_EQ(qs(pos, 0, -20, 5000, 0), 0);
    EXPECT_EQ(searched(), 0);
    // The king may not take a defended pawn.
    pos = enter("7k/8/8/8/4p3/3p4/2K5/8 b - - 0 1", "h8g8");
    EXPECT_EQ(qs(pos, 0, -20, 5000, 0), 0);
    EXPECT_EQ(searched(), 0);
}

TEST_F(Quiescence, CheckingPushToTheSeventhComesTwice)
{
    // e6-e7+ is a push to the seventh rank and again a quiet check.
    Position* pos = enter("6k1/8/2N1P3/8/8/8/8/7K b - - 0 1", "g8f8");
    qs(pos, 0, -20, 5000, 0);
    EXPECT_EQ(searched(), 2);
    pos = enter("6k1/8/2N1P3/8/8/8/8/7K b - - 0 1", "g8f8");
    qs(pos, -1, -20, 5000, 0);
    EXPECT_EQ(searched(), 1);
}

TEST_F(Quiescence, ChildrenAreNeverExtendedAsPawnPushes)
{
    // Flags left in the entry by an earlier move loop at this ply do not
    // extend the quiescence search's children.
    Position* pos = enter(HANGING_QUEEN, "f3f4");
    thread_data[0]->stack[2].move_flags = MOVE_FLAG_PAWN_PUSH;
    qs(pos, 0, -10, 5000, 0);
    EXPECT_EQ(thread_data[0]->stack[3].depth, -1);
}

}  // namespace
