// Whole searches seen from the node search: the node limit, the position and
// history restored after the null moves and every make/unmake pair, and a
// principal variation that can be played.
#include <cstring>

#include "node_test_util.h"

namespace {

class NodeSearch : public testing::Test {
protected:
    void SetUp() override { node_test_init(0); }
};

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
