// The stages between the node entry and the move loop, and the move loop's
// late-move pruning, seen from outside: which loop ran (the picker options
// left in the entry), what the null move left behind, the hash move after
// internal deepening and which late moves touched their history.
#include "node_test_util.h"

namespace {

constexpr uint16_t LOOP_OPTIONS = PICK_HASH_MOVE | PICK_FULL; // the interior move loop's picker options

class NodePruning : public testing::Test {
protected:
    void SetUp() override { node_test_init(0); }
    int node(Position* pos, int ply, int depth, int alpha, int beta, int type)
    {
        return search_node(pos, pos->side_to_move, ply, depth, alpha, beta, type, pv);
    }
    // The static evaluation the node at ply 2 will see (and its threat values).
    int eval_at_ply2(Position* pos) { return evaluate(pos->owner, pos->side_to_move, 2, 0); }
    int options(int ply) { return thread_data[0]->stack[ply].picker_stage & ~PICK_STAGE_MASK; }
    ThreadData* td() { return thread_data[0]; }
    uint16_t pv[SEARCH_STACK_SIZE] = {};
};

TEST_F(NodePruning, RazoringNeedsTheMarginBelowAlpha)
{
    struct Case {
        int above_eval; // alpha - e
        int type;
        bool razored;
    } cases[] = {
        {250, CUT, true}, {250, ALL, true}, {249, CUT, false}, {250, PV, false}, {400, PV, false},
    };
    for (const Case& c : cases) {
        node_test_position(START_FEN);
        Position* pos = node_test_enter("e2e4"); // Black has no capture and no check
        int e = eval_at_ply2(pos);
        int alpha = e + c.above_eval;
        // Razoring returns alpha when the quiescence search stays below it.
        int v = node(pos, 2, 2, alpha, alpha + 1, c.type);
        EXPECT_EQ(options(2) == PICK_QUIET_CHECKS, c.razored) << c.above_eval << " " << c.type;
        if (c.razored) {
            EXPECT_EQ(v, alpha);
        }
    }
    // Not near a mate score.
    node_test_position(START_FEN);
    Position* pos = node_test_enter("e2e4");
    node(pos, 2, 2, 9799, 9800, CUT);
    EXPECT_EQ(options(2), LOOP_OPTIONS);
}

TEST_F(NodePruning, RazoringReturnsAtMostBeta)
{
    // The queen on f4 hangs to the e5 pawn: the tactical search fails high.
    node_test_position("rnbqkbnr/pppp1ppp/8/4p3/4P3/5Q2/PPPP1PPP/RNB1KBNR w KQkq - 0 1");
    Position* pos = node_test_enter("f3f4");
    int e = eval_at_ply2(pos);
    ASSERT_LT(e, 300);
    EXPECT_EQ(node(pos, 2, 2, e + 300, e + 310, CUT), e + 310);
    EXPECT_EQ(options(2), PICK_QUIET_CHECKS);
}

TEST_F(NodePruning, StaticNullMoveWithTheHandCraftedEvaluation)
{
    for (int depth : {1, 3, 4}) {
        node_test_position(START_FEN);
        Position* pos = node_test_enter("e2e4");
        int e = eval_at_ply2(pos);
        int threat = td()->stack[2].threat[BLACK];
        int beta = std::min(e - threat, e) - 75 * std::min(depth, 3);
        uint64_t nodes = td()->nodes;
        int v = node(pos, 2, depth, beta - 1, beta, CUT);
        if (depth <= 3) {
            EXPECT_EQ(v, beta) << depth;
            EXPECT_EQ(td()->nodes, nodes + 1) << depth;
        } else {
            EXPECT_GT(td()->nodes, nodes + 1) << depth; // the null move runs instead
        }
    }
}

TEST_F(NodePruning, StaticNullMoveWithTheNetworkLooksAtThePiecesAtStake)
{
    engine_state.Use_NN_eval = 1;
    struct Case {
        const char* fen; // Black to move; h7h6 hands the node to White
        bool pruned;
    } cases[] = {
        {"6k1/7p/8/4p3/3R4/8/PP6/6K1 b - - 0 1", false},  // rook attacked by a pawn: loses 550
        {"6k1/7p/8/4p3/3R4/2P5/PP6/6K1 b - - 0 1", false}, // defended: still loses 450
        {"6k1/7p/8/8/3R4/2P5/PP5K/3q4 b - - 0 1", true},  // attacked by the queen only, defended by a pawn
        {"6k1/7p/8/8/3R4/8/PP6/6K1 b - - 0 1", true},     // nothing attacked
    };
    for (const Case& c : cases) {
        node_test_position(c.fen);
        Position* pos = node_test_enter("h7h6");
        int e = eval_at_ply2(pos);
        int beta = e - 400; // queens and rooks at stake, not the minor pieces
        int balance = 100 * ((pos->piece_counts[WHITE] & 15) - (pos->piece_counts[BLACK] & 15))
                    + 128 * (pos->non_pawn_material[WHITE] - pos->non_pawn_material[BLACK]);
        ASSERT_GE(balance, beta - 150) << c.fen;
        uint64_t nodes = td()->nodes;
        int v = node(pos, 2, 1, beta - 1, beta, CUT);
        if (c.pruned) {
            EXPECT_EQ(v, beta) << c.fen;
            EXPECT_EQ(td()->nodes, nodes + 1) << c.fen;
        } else {
            EXPECT_GT(td()->nodes, nodes + 1) << c.fen;
        }
    }
    // An enemy pawn on its seventh rank with a free square ahead is worth 350.
    node_test_position("6k1/8/7p/8/8/8/PPp5/R5K1 b - - 0 1");
    Position* pos = node_test_enter("h6h5");
    int e = eval_at_ply2(pos);
    uint64_t nodes = td()->nodes;
    node(pos, 2, 3, e - 300, e - 299, CUT);
    EXPECT_GT(td()->nodes, nodes + 1);
}

TEST_F(NodePruning, NullMoveReductionAndItsChild)
{
    struct Case {
        int depth;
        int child_depth;
    } cases[] = {{3, 0}, {4, 0}, {5, 1}};
    for (const Case& c : cases) {
        node_test_position(START_FEN);
        Position* pos = node_test_enter("e2e4");
        search_tables.SEP_depth = 0; // straight to the null move
        int e = eval_at_ply2(pos);
        int beta = e - 300;
        // Flags left from an earlier move must not reach the null move's child.
        td()->stack[2].move_flags = MOVE_FLAG_PAWN_PUSH;
        EXPECT_EQ(node(pos, 2, c.depth, beta - 1, beta, CUT), beta) << c.depth;
        const SearchStackEntry* e2 = &td()->stack[2];
        EXPECT_EQ(e2->current, e2->moves);
        EXPECT_EQ(e2->current->move, MOVE_NONE);
        EXPECT_EQ(e2->current[1].move, MOVE_LIST_END);
        EXPECT_EQ(e2->reduction, 0);
        EXPECT_EQ(td()->stack[3].depth, c.child_depth) << c.depth;
        EXPECT_EQ(td()->stack[3].moves, e2->moves + 2);
        EXPECT_EQ(td()->history_count, game_data->history_count + 1);
        EXPECT_EQ(pos->side_to_move, BLACK);
    }
}

TEST_F(NodePruning, NullMoveFailHighAtDepthSixReducesTheNode)
{
    node_test_position(START_FEN);
    Position* pos = node_test_enter("e2e4");
    search_tables.SEP_depth = 0;
    int beta = eval_at_ply2(pos) - 300;
    node(pos, 2, 6, beta - 1, beta, CUT);
    EXPECT_EQ(td()->stack[2].depth, 6);
    HashHit hit;
    ASSERT_TRUE(hash_probe(pos, 2, &hit));
    EXPECT_EQ(hit.depth, 1); // the move loop ran at depth 6 - 5
}

TEST_F(NodePruning, NoNullMoveRightAfterOneOrAtItsGrandchild)
{
    for (int null_ply : {2, 3}) {
        node_test_position(START_FEN);
        Position* pos = node_test_enter("e2e4");
        search_tables.SEP_depth = 0;
        node_test_path(pos, {"e7e5", "g1f3"});
        // Mark the move of that ply as a null move.
        td()->stack[null_ply].current->move = MOVE_NONE;
        int e = evaluate(td(), BLACK, 4, 0);
        node(pos, 4, 4, e - 301, e - 300, CUT);
        EXPECT_NE(td()->stack[4].moves[0].move, MOVE_NONE) << null_ply;
        EXPECT_EQ(options(4), LOOP_OPTIONS) << null_ply;
    }
}

TEST_F(NodePruning, InternalDeepeningGivesTheHashMove)
{
    struct Case {
        int type, depth;
        int stored_depth; // -1: no entry
        bool deepened;
    } cases[] = {
        {PV, 4, -1, true}, {ALL, 4, -1, false}, {CUT, 4, -1, false}, {ALL, 9, 4, false}, {ALL, 9, -1, true},
    };
    for (const Case& c : cases) {
        node_test_position(START_FEN);
        Position* pos = node_test_enter("e2e4");
        if (c.stored_depth >= 0)
            hash_store(pos, 2, c.stored_depth, -30, mv("a7a6"), BOUND_UPPER);
        node(pos, 2, c.depth, -25, -24, c.type);
        Move h = td()->stack[2].hash_move;
        if (c.deepened)
            EXPECT_NE(h, MOVE_NONE) << c.type << " " << c.depth;
        else
            EXPECT_EQ(h, c.stored_depth >= 0 ? mv("a7a6") : MOVE_NONE) << c.type << " " << c.depth;
    }
}

TEST_F(NodePruning, LateQuietMovesArePrunedUnlessTheyThreaten)
{
    // White to move with some thirty quiet moves; the three below are ordered
    // last by a low history value, so they come after the move-count limit.
    node_test_position("r5k1/7p/8/8/2N5/8/PPPPPPPP/R3K2R b KQ - 0 1");
    Position* pos = node_test_enter("h7h6");
    int16_t (*history)[64] = td()->history_score;
    const int threat = sq("b6"), quiet = sq("a3"), king = sq("d1");
    history[W_KNIGHT][threat] = history[W_KNIGHT][quiet] = history[W_KING][king] = 100;
    std::vector<MoveRecord> quiet_moves;
    gen_all_moves(pos);
    for (MoveRecord* r = td()->stack[2].moves; r->move != MOVE_LIST_END; r++)
        if (!r->captured && is_legal(pos, WHITE, r->move))
            quiet_moves.push_back(*r);
    ASSERT_GE(quiet_moves.size(), 30u);
    // All moves fail low at an ALL node of depth 4 (no razoring, no null move).
    node(pos, 2, 4, 5000, 5001, ALL);
    EXPECT_LT(history[W_KNIGHT][threat], 100); // searched: it attacks the rook (not the king's zone)
    EXPECT_EQ(history[W_KNIGHT][quiet], 100);  // pruned
    EXPECT_EQ(history[W_KING][king], 100);     // king moves are never exempt
    int searched = 0, pruned = 0;
    for (const MoveRecord& r : quiet_moves) {
        int h = history[r.piece][move_to(r.move)];
        if (h != 100)
            h == 2048 ? pruned++ : searched++;
    }
    EXPECT_GE(searched, 13); // the first moves, up to the limit
    EXPECT_GE(pruned, 10);
}

}  // namespace
