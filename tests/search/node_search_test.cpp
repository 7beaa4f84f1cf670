// Whole searches through the node search: mates and their distances, terminal
// roots, draws by repetition, perpetual check and the fifty-move rule,
// determinism, and the position and history restored after the search.
#include <cstring>

#include "node_test_util.h"

namespace {

class NodeSearch : public testing::Test {
protected:
    void SetUp() override { node_test_init(0); }
};

TEST_F(NodeSearch, MatesAreFoundAtTheirDistance)
{
    struct Case {
        const char* fen;
        int depth;
        int score;
        std::vector<std::string> moves; // any of these; empty: no check of the move
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, 9998, {"a1a8"}},
        {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 6, 9996, {"f6g6", "f6f7"}},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 8, 9994, {"f8c5"}},
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", 6, -9997, {}},
        {"7k/8/5K2/8/8/8/8/6R1 b - - 0 1", 9, -9993, {}},
    };
    for (const Case& c : cases) {
        node_test_position(c.fen);
        SearchResult r = node_test_search_depth(c.depth);
        EXPECT_EQ(r.score, c.score) << c.fen;
        if (!c.moves.empty()) {
            std::string best = coord(r.best);
            EXPECT_TRUE(std::find(c.moves.begin(), c.moves.end(), best) != c.moves.end()) << c.fen << " " << best;
        }
        // A mated side's line ends in the mate: one move per ply to it.
        int plies = c.score > 0 ? 9999 - c.score : 10000 + c.score;
        if (c.score > 0) {
            EXPECT_EQ(int(r.pv.size()), plies) << c.fen;
        }
    }
}

TEST_F(NodeSearch, MateInOneEndsTheDeepeningAtDepthOne)
{
    node_test_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    SearchResult r = node_test_search_depth(20);
    EXPECT_EQ(coord(r.best), "a1a8");
    EXPECT_EQ(r.score, 9998);
    EXPECT_EQ(r.depth, 1);
}

TEST_F(NodeSearch, PerpetualCheckIsAnExactDraw)
{
    // Two pieces down, White has only the queen checks on h5 and e8.
    node_test_position("7k/6p1/8/6Q1/8/8/qr6/7K w - - 0 1");
    SearchResult r = node_test_search_depth(12);
    EXPECT_EQ(coord(r.best), "g5h5");
    EXPECT_EQ(r.score, 0);
}

TEST_F(NodeSearch, FiftyMoveCounterAtTheMate)
{
    // The mate itself resets nothing: at counter 99 the mating move reaches
    // 100, which is no draw yet; from 100 every move reaches 101, a draw.
    // (A FEN's counter field is not read: the game sets it.)
    node_test_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    game_data->pos.rule50 = 99;
    SearchResult r = node_test_search_depth(4);
    EXPECT_EQ(coord(r.best), "a1a8");
    EXPECT_EQ(r.score, 9998);
    game_data->pos.rule50 = 100;
    r = node_test_search_depth(4);
    EXPECT_EQ(r.score, 0);
}

TEST_F(NodeSearch, FixedLimitsGiveIdenticalRuns)
{
    for (const char* fen : {START_FEN, KIWIPETE_FEN}) {
        node_test_position(fen);
        SearchResult a = node_test_search_depth(7);
        SearchResult b = node_test_search_depth(7);
        EXPECT_EQ(a.nodes, b.nodes) << fen;
        EXPECT_EQ(a.pv, b.pv) << fen;
        EXPECT_EQ(a.score, b.score) << fen;
        SearchResult c = node_test_search_nodes(30000);
        SearchResult d = node_test_search_nodes(30000);
        EXPECT_EQ(c.nodes, d.nodes) << fen;
        EXPECT_EQ(c.pv, d.pv) << fen;
        EXPECT_EQ(c.score, d.score) << fen;
    }
}

TEST_F(NodeSearch, NodeLimitStopsOnceADepthTwoResultExists)
{
    node_test_position(KIWIPETE_FEN);
    SearchResult r = node_test_search_nodes(5000);
    EXPECT_GE(r.depth, 2);
    EXPECT_GT(r.nodes, 5000u);
    EXPECT_NE(r.best, MOVE_NONE);
    // A limit below what depth 2 needs is ignored until depth 2 is done.
    r = node_test_search_nodes(1);
    EXPECT_EQ(r.depth, 2);
}

TEST_F(NodeSearch, PositionAndHistoryAreRestored)
{
    // En passant, castling rights and a game line: the null move and every
    // make/unmake pair below the root must leave them as they were.
    node_test_position("r3k2r/pp1ppppp/8/2pP4/8/8/PPP1PPPP/R3K2R w KQkq c6 0 1", {"a2a3", "a7a6", "a3a4"});
    SearchResult r = node_test_search_depth(7);
    EXPECT_NE(r.best, MOVE_NONE);
    const ThreadData* td = thread_data[0];
    const Position* a = &td->pos;
    const Position* b = &game_data->pos;
    EXPECT_EQ(a->key, b->key);
    EXPECT_EQ(a->pawn_key, b->pawn_key);
    EXPECT_EQ(std::memcmp(a->board, b->board, sizeof a->board), 0);
    EXPECT_EQ(std::memcmp(a->pieces, b->pieces, sizeof a->pieces), 0);
    EXPECT_EQ(a->side_to_move, b->side_to_move);
    EXPECT_EQ(a->ep_square, b->ep_square);
    EXPECT_EQ(a->rule50, b->rule50);
    EXPECT_EQ(a->castling_rights, b->castling_rights);
    EXPECT_EQ(td->history_count, game_data->history_count);
    EXPECT_EQ(td->ply, 1);
    EXPECT_EQ(td->last_move, game_data->last_move);
}

TEST_F(NodeSearch, PrincipalVariationIsLegal)
{
    for (const char* fen : {START_FEN, KIWIPETE_FEN, "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1"}) {
        node_test_position(fen);
        SearchResult r = node_test_search_depth(6);
        ASSERT_FALSE(r.pv.empty()) << fen;
        Position* pos = &game_data->pos;
        size_t made = 0;
        for (Move m : r.pv) {
            ASSERT_TRUE(hash_move_is_pseudo_legal(pos, pos->side_to_move, m) && is_legal(pos, pos->side_to_move, m))
                << fen << " move " << made;
            make_move(pos, m);
            made++;
        }
        while (made--)
            unmake_move(pos);
    }
}

}  // namespace
