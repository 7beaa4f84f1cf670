// The node entry called directly at ply 2 and below: mate-distance bounds,
// draws, the ply cap, checks below the quiescence search, transposition
// cut-offs and their hints, and the tablebase step.
#include "node_test_util.h"
#include "tablebase/tablebase.h"

namespace {

class NodeEntry : public testing::Test {
protected:
    void SetUp() override { node_test_init(0); }
    int node(Position* pos, int ply, int depth, int alpha, int beta, int type)
    {
        return search_node(pos, pos->side_to_move, ply, depth, alpha, beta, type, pv);
    }
    ThreadData* td() { return thread_data[0]; }
    uint16_t pv[SEARCH_STACK_SIZE] = {};
};

TEST_F(NodeEntry, MateDistanceBoundsComeBeforeAnyOtherWork)
{
    node_test_position(START_FEN);
    Position* pos = node_test_enter("e2e4");
    td()->stack[2].eval = 1234;
    uint64_t nodes = td()->nodes;
    // At ply 2 nothing can score above 9997 for the side to move.
    EXPECT_EQ(node(pos, 2, 3, 9997, SCORE_INFINITE, CUT), 9997);
    EXPECT_EQ(td()->nodes, nodes + 1);
    EXPECT_EQ(td()->stack[2].eval, 1234);
    node(pos, 2, 0, -SCORE_INFINITE, SCORE_INFINITE, PV);
    EXPECT_EQ(td()->stack[2].alpha, 2 - 10000);
    EXPECT_EQ(td()->stack[2].beta, 9999 - 2);
    // At ply 5 the same window becomes (-9995, 9994).
    node_test_path(pos, {"e7e5", "g1f3", "b8c6"});
    node(pos, 5, 0, -SCORE_INFINITE, SCORE_INFINITE, PV);
    EXPECT_EQ(td()->stack[5].alpha, -9995);
    EXPECT_EQ(td()->stack[5].beta, 9994);
}

// A draw scores exactly 0 whatever the window; any other node at depth 0
// stays at or above alpha (the quiescence search stands pat at alpha).
TEST_F(NodeEntry, RepetitionsOfTheGameAndOfThePath)
{
    struct Case {
        std::vector<const char*> game;
        std::vector<const char*> path; // root move first
        int rule50;                    // -1: as played
        bool draw;
    } cases[] = {
        // Once in the game before the root: not yet.
        {{"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8"}, {"g1f3"}, -1, false},
        // Twice before the root.
        {{"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, {"g1f3"}, -1, true},
        // The root itself comes back on the path.
        {{"e2e4", "e7e5", "b1c3"}, {"g8f6", "c3b1", "f6g8", "b1c3"}, -1, true},
        // A position of the path comes back.
        {{"e2e4", "e7e5", "b1c3"}, {"g8f6", "g1f3", "f6g8", "f3g1", "g8f6"}, -1, true},
        // The same with the counter below 4: no scan.
        {{"e2e4", "e7e5", "b1c3"}, {"g8f6", "c3b1", "f6g8", "b1c3"}, 3, false},
        // An en-passant square makes the first position differ.
        {{"e2e4", "e7e5"}, {"g1f3", "g8f6", "f3g1", "f6g8"}, -1, false},
    };
    for (const Case& c : cases) {
        node_test_position(START_FEN, c.game);
        Position* pos = node_test_enter(c.path[0]);
        node_test_path(pos, std::vector<const char*>(c.path.begin() + 1, c.path.end()));
        if (c.rule50 >= 0)
            pos->rule50 = uint8_t(c.rule50);
        int ply = td()->ply;
        int v = node(pos, ply, 0, 50, 100, CUT);
        if (c.draw)
            EXPECT_EQ(v, 0) << c.path.back();
        else
            EXPECT_GE(v, 50) << c.path.back();
    }
}

TEST_F(NodeEntry, FiftyMoveRuleOutranksMate)
{
    node_test_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    Position* pos = node_test_enter("a1a8");
    pos->rule50 = 100;
    EXPECT_EQ(node(pos, 2, 0, -SCORE_INFINITE, SCORE_INFINITE, PV), 2 - 10000);
    pos->rule50 = 101;
    EXPECT_EQ(node(pos, 2, 0, -SCORE_INFINITE, SCORE_INFINITE, PV), 0);
}

TEST_F(NodeEntry, PlyCapReturnsTheStaticEvaluationOutsideTheWindow)
{
    node_test_position(KIWIPETE_FEN);
    Position* pos = node_test_enter("a2a3");
    ThreadData* t = td();
    int e = evaluate(t, BLACK, 66, 0);
    uint64_t nodes = t->nodes;
    EXPECT_EQ(node(pos, 66, 5, 5000, 5001, PV), e);
    EXPECT_EQ(node(pos, 66, 5, -5001, -5000, PV), e);
    EXPECT_EQ(t->nodes, nodes + 2);
    EXPECT_EQ(node(pos, 65, 0, 5000, 5001, PV), 5000); // ply 65 is searched

    // A history stack that could not take the next move is treated the same.
    int h = t->history_count;
    t->history_count = int16_t(HISTORY_SIZE - 1);
    EXPECT_EQ(node(pos, 2, 5, 5000, 5001, CUT), evaluate(t, BLACK, 2, 0));
    t->history_count = int16_t(h);

    node_test_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    pos = node_test_enter("a1a8");
    EXPECT_EQ(node(pos, 66, 5, 5000, 5001, PV), 0);
}

TEST_F(NodeEntry, ChecksAreSearchedMoveByMoveBelowTheQuiescenceSearch)
{
    node_test_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    Position* pos = node_test_enter("a1a8");
    EXPECT_EQ(node(pos, 2, -1, -SCORE_INFINITE, SCORE_INFINITE, ALL), 2 - 10000);
    EXPECT_EQ(td()->stack[2].depth, 0);
    EXPECT_EQ(td()->stack[2].eval, -9999);
    EXPECT_EQ(td()->stack[2].in_check, 1);
    EXPECT_EQ(td()->stack[2].checker, A8);

    // Not mated: the king steps away even five plies below the horizon.
    node_test_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    pos = node_test_enter("a1a8");
    EXPECT_GT(node(pos, 2, -5, -SCORE_INFINITE, SCORE_INFINITE, ALL), -9000);
    EXPECT_NE(pv[2], MOVE_NONE);
}

TEST_F(NodeEntry, TranspositionEntryCutsOnlyWhereAllowed)
{
    struct Case {
        int bound, score;
        int depth, type, rule50;
        bool cut;
        int result;
    } cases[] = {
        {BOUND_UPPER, -50, 4, CUT, 0, true, 0},   // fail-low hint: alpha
        {BOUND_UPPER, -50, 4, ALL, 0, true, 0},
        {BOUND_UPPER, -50, 3, ALL, 0, true, 0},
        {BOUND_UPPER, -50, 5, CUT, 0, false, 0},  // deeper than stored
        {BOUND_UPPER, -50, 4, PV, 0, false, 0},   // never at a PV node
        {BOUND_UPPER, -50, 4, CUT, 96, false, 0}, // 96 + 4 > 99
        {BOUND_UPPER, -50, 4, CUT, 95, true, 0},
        {BOUND_LOWER, 50, 4, CUT, 0, true, 1},    // fail-high hint: beta
        {BOUND_LOWER, -50, 4, CUT, 0, false, 0},  // a lower bound gives no fail-low hint
        {BOUND_EXACT, 50, 4, ALL, 0, true, 1},
    };
    for (const Case& c : cases) {
        node_test_position(START_FEN);
        Position* pos = node_test_enter("e2e4");
        hash_store(pos, 2, 4, c.score, mv("e7e5"), c.bound);
        pos->rule50 = uint8_t(c.rule50);
        uint64_t nodes = td()->nodes, hits = td()->tt_hits;
        int v = node(pos, 2, c.depth, 0, 1, c.type);
        if (c.cut) {
            EXPECT_EQ(td()->tt_hits, hits + 1);
            EXPECT_EQ(v, c.result) << c.bound << " " << c.depth << " " << c.type << " " << c.rule50;
            EXPECT_EQ(td()->nodes, nodes + 1);
        } else {
            EXPECT_GT(td()->tt_hits, hits);
            EXPECT_GT(td()->nodes, nodes + 1) << c.bound << " " << c.depth << " " << c.type << " " << c.rule50;
        }
    }
    // A node that does not cut still starts from the stored move.
    node_test_position(START_FEN);
    Position* pos = node_test_enter("e2e4");
    hash_store(pos, 2, 4, -50, mv("e7e5"), BOUND_UPPER);
    node(pos, 2, 5, 0, 1, CUT);
    EXPECT_EQ(td()->stack[2].hash_move, mv("e7e5"));
}

TEST_F(NodeEntry, ProbesAreCountedAlsoWithTheTableOff)
{
    node_test_position(START_FEN);
    Position* pos = node_test_enter("e2e4"); // Black has no capture and no check
    search_control.hash_mode = 0;
    uint64_t probes = td()->tt_probes, hits = td()->tt_hits;
    node(pos, 2, 0, -100, 100, PV);
    EXPECT_EQ(td()->tt_probes, probes + 1);
    node(pos, 2, -1, -100, 100, PV);
    EXPECT_EQ(td()->tt_probes, probes + 1);
    EXPECT_EQ(td()->tt_hits, hits);
    search_control.hash_mode = 1;
}

TEST_F(NodeEntry, TaggedPositionPrintsItsPath)
{
    node_test_position(START_FEN);
    Position* pos = node_test_enter("e2e4");
    node_test_path(pos, {"e7e5"});
    ThreadData* t = td();
    t->stack[1].depth = 7;
    t->stack[1].alpha = -10001;
    t->stack[1].beta = 10001;
    t->stack[1].eval = 12;
    t->stack[1].reduction = 0;
    t->stack[2].depth = 6;
    t->stack[2].alpha = -40;
    t->stack[2].beta = -39;
    t->stack[2].eval = -15;
    t->stack[2].node_type = CUT;
    t->stack[2].reduction = 1;
    engine_state.tag_key = pos->key;
    testing::internal::CaptureStdout();
    node(pos, 3, 0, -100, 100, ALL);
    std::string out = testing::internal::GetCapturedStdout();
    engine_state.tag_key = 0;
    EXPECT_EQ(out.rfind("ply depth alpha    beta    eval type   move  red\n"
                        " 1.   7  -10001   10001      12   PV   e2e4    0\n"
                        " 2.   6     -40     -39     -15  CUT   e7e5    1\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"), std::string::npos) << out;
}

class NodeTablebase : public NodeEntry {
protected:
    void SetUp() override
    {
        NodeEntry::SetUp();
        testing::internal::CaptureStdout();
        tb_setup_paths("../shared/testdata/syzygy");
        testing::internal::GetCapturedStdout();
        ASSERT_GE(tb_max_pieces, 4u);
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        tb_setup_paths("");
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(NodeTablebase, ResultsBelowARootWithoutOne)
{
    struct Case {
        const char* fen;
        const char* move; // zeroes the fifty-move counter
        int wdl;
        int alpha, score;
    } cases[] = {
        {"4k3/7p/8/8/8/8/8/3QK3 b - - 0 1", "h7h6", 4, -SCORE_INFINITE, 9800 - 2},
        {"4k3/8/8/8/8/8/P7/3QK3 w - - 0 1", "a2a3", 0, -SCORE_INFINITE, 2 - 9801},
        {"4k3/8/8/8/8/8/3p4/3NK3 w - - 0 1", "e1d2", 2, -20, 0},
        {"4k3/8/8/8/8/8/3p4/3NK3 w - - 0 1", "e1d2", 2, 50, 50},
    };
    for (const Case& c : cases) {
        node_test_position(c.fen);
        Position* pos = node_test_enter(c.move);
        ASSERT_EQ(tb_probe_wdl_pos(pos), c.wdl) << c.fen;
        uint64_t hits = td()->tb_hits;
        EXPECT_EQ(node(pos, 2, 0, c.alpha, 9000, CUT), c.score) << c.fen;
        EXPECT_EQ(td()->tb_hits, hits + 1);
        EXPECT_EQ(td()->stack[2].tb_result, c.wdl);
    }
    // Without a capture or pawn move the position is not probed.
    node_test_position("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    Position* pos = node_test_enter("d1d2");
    uint64_t hits = td()->tb_hits;
    node(pos, 2, 0, -100, 100, CUT);
    EXPECT_EQ(td()->tb_hits, hits);
    EXPECT_EQ(td()->stack[2].tb_result, -1);
}

TEST_F(NodeTablebase, ChildOfAWinRefutesEverythingButALoss)
{
    // The root counts as won: a move to a draw fails low for it at once.
    node_test_position("4k3/8/8/8/8/8/3p4/3NK3 w - - 0 1");
    Position* pos = node_test_enter("e1d2");
    td()->stack[1].tb_result = 4;
    uint64_t nodes = td()->nodes;
    EXPECT_EQ(node(pos, 2, 0, -20, 30, CUT), 30);
    EXPECT_EQ(td()->nodes, nodes + 1);

    // A move to a lost position for the opponent is searched on.
    node_test_position("4k3/8/8/8/8/8/P7/3QK3 w - - 0 1");
    pos = node_test_enter("a2a3");
    td()->stack[1].tb_result = 4;
    nodes = td()->nodes;
    node(pos, 2, 1, -20, 30, PV);
    EXPECT_EQ(td()->stack[2].tb_result, 0);
    EXPECT_GT(td()->nodes, nodes + 1);
}

}  // namespace
