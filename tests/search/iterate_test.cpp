// Whole searches in the calling thread: mates and terminal roots, the end of
// the deepening, draws, depth 0, determinism, MultiPV and a tactics share.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "eval/evaluate.h"
#include "search_driver.h"
#include "tools/epd.h"

namespace {

class Iterate : public SearchDriver {};

TEST_F(Iterate, MatesAndTerminalRoots)
{
    struct Case {
        const char* fen;
        int score;
        std::vector<std::string> moves; // any of these; empty: not checked
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 9998, {"a1a8"}},
        {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 9996, {"f6g6", "f6f7"}},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 9994, {"f8c5"}},
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", -9997, {}},
        {"7k/8/5K2/8/8/8/8/6R1 b - - 0 1", -9993, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_position(c.fen);
        limit_depth(30);
        SearchOutcome r = search_here();
        EXPECT_EQ(r.score, c.score);
        if (!c.moves.empty()) {
            EXPECT_NE(std::find(c.moves.begin(), c.moves.end(), uci(r.best)), c.moves.end()) << uci(r.best);
        }
        // The deepening ends at the first depth that proves the mate: a mate
        // at ply p is proven from depth p - 1 on (the root is ply 1).
        int plies = c.score > 0 ? 10000 - c.score : 10000 + c.score;
        EXPECT_GE(r.completed, plies - 1);
        EXPECT_LE(r.completed, plies + 2) << "the deepening went on after the mate";
        EXPECT_EQ(search_control.stop, 1);
    }
}

TEST_F(Iterate, MateInOneStopsAfterDepthOne)
{
    set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    limit_depth(20);
    SearchOutcome r = search_here();
    EXPECT_EQ(uci(r.best), "a1a8");
    EXPECT_EQ(r.score, 9998);
    EXPECT_EQ(r.depth, 1);
    EXPECT_EQ(r.completed, 1);
    EXPECT_EQ(search_control.nodes_by_depth[2], 0u) << "no second iteration";
}

TEST_F(Iterate, RootsWithoutLegalMoves)
{
    struct Case {
        const char* fen;
        int score;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", -9999}, // checkmated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},     // stalemated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_position(c.fen);
        limit_depth(10);
        SearchOutcome r = search_here();
        EXPECT_EQ(r.score, c.score);
        EXPECT_EQ(r.depth, 1);
        EXPECT_TRUE(r.pv.empty());
        EXPECT_EQ(search_control.stop, 1);
        EXPECT_EQ(search_control.completed_depth, 0) << "no iteration ran";
    }
}

TEST_F(Iterate, PerpetualCheckScoresExactlyZero)
{
    // Two pieces down, White holds with the queen checks on h5 and e8.
    set_position("7k/6p1/8/6Q1/8/8/qr6/7K w - - 0 1");
    limit_depth(12);
    SearchOutcome r = search_here();
    EXPECT_EQ(uci(r.best), "g5h5");
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.depth, 12);
}

TEST_F(Iterate, FiftyMoveCounterAtTheMate)
{
    // At 99 the mating move brings the counter to 100, no draw yet; from 100
    // on every move reaches 101, a draw before the mate is seen.
    set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    game_data->pos.rule50 = 99;
    limit_depth(6);
    SearchOutcome r = search_here();
    EXPECT_EQ(uci(r.best), "a1a8");
    EXPECT_EQ(r.score, 9998);
    game_data->pos.rule50 = 100;
    r = search_here();
    EXPECT_EQ(r.score, 0);
}

TEST_F(Iterate, RepetitionOfTheGameLine)
{
    // The bare king, lost against rook and knight, can step back to e8. After
    // one knight dance that position stood once before the root: no draw. After
    // two it stood twice, and standing there again is a draw.
    const char* fen = "4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1";
    set_position(fen, {"g1f3", "e8d8", "f3g1"});
    limit_depth(8);
    SearchOutcome once = search_here();
    EXPECT_LT(once.score, -300);

    set_position(fen, {"g1f3", "e8d8", "f3g1", "d8e8", "g1f3", "e8d8", "f3g1"});
    SearchOutcome twice = search_here();
    EXPECT_EQ(uci(twice.best), "d8e8");
    EXPECT_EQ(twice.score, 0);
}

TEST_F(Iterate, DepthZeroPublishesTheStaticScoreAndTheQuiescenceLine)
{
    // The queen takes the loose rook in the quiescence line; the score is the
    // root's static evaluation, a queen against a rook, not the rook won.
    set_position("4k3/8/8/3r4/8/8/3Q4/4K3 w - - 0 1");
    limit_depth(0);
    SearchOutcome r = search_here();
    ASSERT_FALSE(r.pv.empty());
    EXPECT_EQ(uci(r.pv[0]), "d2d5");
    EXPECT_EQ(r.depth, 0);
    ThreadData* td = thread_data[0];
    EXPECT_EQ(r.score, evaluate(td, WHITE, 1, 0));
    EXPECT_LT(r.score, 800) << "the capture is not in the score";
    EXPECT_EQ(search_control.stop, 1);
}

TEST_F(Iterate, FixedLimitsGiveIdenticalRuns)
{
    for (int network = 0; network < 2; network++) {
        prepare_engine(network);
        for (const char* fen : {START_FEN, KIWIPETE_FEN}) {
            SCOPED_TRACE(fen);
            set_position(fen);
            limit_depth(7);
            hash_clear();
            SearchOutcome a = search_here();
            hash_clear();
            SearchOutcome b = search_here();
            EXPECT_EQ(a.nodes, b.nodes);
            EXPECT_EQ(a.pv, b.pv);
            EXPECT_EQ(a.score, b.score);
            EXPECT_EQ(a.depth, 7);

            limit_nodes(20000);
            hash_clear();
            a = search_here();
            hash_clear();
            b = search_here();
            EXPECT_EQ(a.nodes, b.nodes);
            EXPECT_EQ(a.pv, b.pv);
            EXPECT_GT(a.nodes, 20000u);
            EXPECT_GE(a.depth, 2) << "the node limit acts only on a result of depth 2";
        }
    }
}

TEST_F(Iterate, DeepeningCountsEveryDepth)
{
    set_position(START_FEN);
    limit_depth(6);
    SearchOutcome r = search_here();
    EXPECT_EQ(r.completed, 6);
    for (int d = 1; d <= 6; d++) {
        EXPECT_GT(search_control.nodes_by_depth[d], 0u) << d;
        if (d > 1) {
            EXPECT_GE(search_control.nodes_by_depth[d], search_control.nodes_by_depth[d - 1]) << d;
        }
        EXPECT_NE(search_control.score_by_depth[d], -10001) << "published at depth " << d;
    }
    EXPECT_EQ(search_control.nodes_by_depth[7], 0u);
    EXPECT_EQ(search_control.nodes_by_depth[6], r.nodes) << "the last depth holds the whole count";
}

TEST_F(Iterate, LongGameLineEndsTheDeepeningEarly)
{
    // 880 plies of game: the history stack's limit ends the deepening after
    // depth 4, as 880 + 4 passes 883.
    set_position(START_FEN);
    game_data->history_count = 880;
    for (int i = 0; i < 880; i++)
        game_data->history[i] = HistoryEntry{uint64_t(i) + 1, 0, 0x0102, 0, NO_SQUARE, 0, 0, 0};
    limit_depth(20);
    SearchOutcome r = search_here();
    EXPECT_EQ(r.completed, 4);
    EXPECT_NE(r.best, MOVE_NONE);
    game_data->history_count = 0;
}

TEST_F(Iterate, MultiPvLinesAreDistinctAndOrdered)
{
    set_position(KIWIPETE_FEN);
    limit_depth(5);
    search_control.multipv = 3;
    settings.MultiPV = 3;
    SearchOutcome r = search_here();
    // After the search the first three root records hold the three lines' moves.
    const MoveRecord* list = thread_data[0]->stack[1].moves;
    std::vector<Move> lines = {list[0].move, list[1].move, list[2].move};
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[1], lines[2]);
    EXPECT_NE(lines[0], lines[2]);
    EXPECT_EQ(r.best, lines[0]) << "the published result is the first line's";
    EXPECT_GE(list[0].score, list[1].score);
    EXPECT_GE(list[1].score, list[2].score);
    settings.MultiPV = 1;
}

TEST_F(Iterate, MoreLinesThanMoves)
{
    // Three legal moves, 200 lines asked for: every move gets its line.
    set_position("7k/8/8/8/8/8/8/K7 w - - 0 1");
    limit_depth(4);
    search_control.multipv = 200;
    settings.MultiPV = 200;
    SearchOutcome r = search_here();
    EXPECT_EQ(r.completed, 4);
    EXPECT_NE(r.best, MOVE_NONE);
    settings.MultiPV = 1;
}

// Win At Chess at a small node budget: not a measure of strength, but a broken
// search (ordering, windows, the root loop) solves far fewer.
TEST_F(Iterate, TacticsShareAtAFixedBudget)
{
    std::ifstream in("../shared/testdata/tactics.epd");
    ASSERT_TRUE(in.good());
    std::string line;
    int positions = 0, solved = 0;
    for (int n = 0; std::getline(in, line); n++) {
        if (n % 3)
            continue; // every third position keeps the test short
        EpdRecord rec;
        parse_epd_line(line.c_str(), &rec);
        set_position(rec.fen);
        limit_nodes(15000);
        hash_clear();
        SearchOutcome r = search_here();
        positions++;
        char bm[sizeof rec.bm];
        std::snprintf(bm, sizeof bm, "%s", rec.bm);
        for (char* word = std::strtok(bm, " "); word; word = std::strtok(nullptr, " ")) {
            Move m;
            if (parse_move_text(word, &m) && m == r.best) {
                solved++;
                break;
            }
        }
    }
    EXPECT_EQ(positions, 100);
    std::printf("tactics: %d of %d solved at 15000 nodes\n", solved, positions);
    EXPECT_GE(solved, 50);
}

} // namespace
