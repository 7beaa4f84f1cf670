// The root move loop on a prepared root: the ordering scores it leaves in the
// records, its window states, extra MultiPV lines and the stop flag.
#include <algorithm>

#include "search/root_search.h"
#include "search/search_node.h"
#include "search_driver.h"

namespace {

// Marks left in move records instead of scores. A move that failed low in a call holds SEARCHING
// minus its place in the search order, and one the call never reached holds UNSEARCHED minus a
// running index from 0. Both lie below the -10000 range the tests treat as lower than any score,
// so a descending sort keeps marked moves behind scored ones.
constexpr int SEARCHING = -11000;
constexpr int UNSEARCHED = -11500;

class RootSearch : public SearchDriver {
protected:
    // A root prepared by a real search of the given depth, ready for more calls.
    ThreadData* prepared_root(const char* fen, int depth)
    {
        set_position(fen);
        limit_depth(depth);
        search_here();
        // search_root is called directly after this, so the flag must be down whatever the
        // finished search left in it.
        search_control.stop = 0;
        return thread_data[0];
    }
    // Counts the root list by walking to its MOVE_LIST_END terminator. The list belongs to the
    // thread block, so prepared_root must have run first.
    static int count(const ThreadData* td)
    {
        int n = 0;
        while (td->stack[1].moves[n].move != MOVE_LIST_END)
            n++;
        return n;
    }
};

TEST_F(RootSearch, DepthOneGivesEveryMoveItsScore)
{
    ThreadData* td = prepared_root(START_FEN, 1);
    MoveRecord* list = td->stack[1].moves;
    int n = count(td);
    ASSERT_EQ(n, 20);
    // On the full window at depth 1 all 20 records must end with a true score in descending order,
    // with no marks among them.
    search_root(&td->pos, WHITE, 1, -SCORE_INFINITE, SCORE_INFINITE, 0);
    for (int i = 0; i < n; i++) {
        EXPECT_GT(list[i].score, -SCORE_INFINITE) << i;
        EXPECT_LT(list[i].score, SCORE_INFINITE) << i;
        if (i > 0) {
            EXPECT_LE(list[i].score, list[i - 1].score) << "sorted for the next depth";
        }
    }
    // With a strength limit below 1000 nodes per second, depth 1 searches the
    // later moves on a zero window, and those that fail low keep their mark.
    search_control.nps_limit = 500;
    search_root(&td->pos, WHITE, 1, -SCORE_INFINITE, SCORE_INFINITE, 0);
    int marked = 0;
    for (int i = 0; i < n; i++)
        marked += list[i].score <= SEARCHING;
    EXPECT_GT(marked, 0);
}

TEST_F(RootSearch, FailLowsKeepTheOrderTheyWereSearchedIn)
{
    ThreadData* td = prepared_root(KIWIPETE_FEN, 3);
    MoveRecord* list = td->stack[1].moves;
    int n = count(td);
    search_root(&td->pos, WHITE, 4, -SCORE_INFINITE, SCORE_INFINITE, 0);
    int first_marked = n;
    for (int i = 0; i < n; i++) {
        if (list[i].score <= SEARCHING) {
            first_marked = std::min(first_marked, i);
            // -11000 - c: the c-th move searched in the call (the first is never marked).
            EXPECT_LE(list[i].score, SEARCHING - 1);
            // The place c runs from 1 to n - 1, so with the 48 legal moves of this position the
            // marks lie between -11001 and -11047.
            EXPECT_GE(list[i].score, SEARCHING - (n - 1));
        } else {
            EXPECT_LT(i, first_marked) << "true scores stand before every marked move";
        }
        if (i > 0) {
            // Adding 1 turns "less than" into "at most", so two true scores of 20 may stand side
            // by side. After the first mark nothing is added, and the marks must fall strictly: a
            // repeated -11003 would fail.
            EXPECT_LT(list[i].score, list[i - 1].score + (i > first_marked ? 0 : 1)) << i;
        }
    }
    EXPECT_LT(first_marked, n) << "most moves fail low on the zero window";
}

TEST_F(RootSearch, FirstMoveFailingHighEndsTheCall)
{
    ThreadData* td = prepared_root(START_FEN, 2);
    MoveRecord* list = td->stack[1].moves;
    int n = count(td);
    for (int i = 1; i < n; i++)
        list[i].score = int16_t(-10000 - i); // below any score: the first record stays first
    Move first = list[0].move;
    // Beta is -9000, which an ordinary score from the start position far exceeds, so the first
    // move already fails high and the loop ends there.
    int v = search_root(&td->pos, WHITE, 2, -SCORE_INFINITE, -9000, 0);
    EXPECT_GE(v, -9000);
    EXPECT_EQ(td->root_fail, 2);
    EXPECT_EQ(list[0].move, first);
    EXPECT_EQ(list[0].score, v);
    // Record 1 gets -11500, record 2 gets -11501, and so on to -11518 for the last of the 20
    // moves.
    for (int i = 1; i < n; i++)
        EXPECT_EQ(list[i].score, UNSEARCHED - (i - 1)) << i;
    EXPECT_EQ(td->stack[1].move_count, 1);
}

TEST_F(RootSearch, WindowStates)
{
    ThreadData* td = prepared_root(START_FEN, 3);
    // The window lies far above what the start position can score, so no move raises alpha. The
    // full window in the next call must then bring root_fail back to 0.
    int v = search_root(&td->pos, WHITE, 3, 9000, 9500, 0);
    EXPECT_LE(v, 9000);
    EXPECT_EQ(td->root_fail, 1) << "failed low";
    v = search_root(&td->pos, WHITE, 3, -SCORE_INFINITE, SCORE_INFINITE, 0);
    EXPECT_EQ(td->root_fail, 0);
    EXPECT_EQ(td->root_score, v);
    EXPECT_EQ(td->result_depth, 3);
    EXPECT_EQ(td->pv[1], td->stack[1].moves[0].move) << "the best move is sorted first";
}

TEST_F(RootSearch, LaterLineNeitherPublishesNorTouchesEarlierLines)
{
    ThreadData* td = prepared_root(KIWIPETE_FEN, 3);
    // Copies taken before the call, because search_root works on these same records and on the
    // global search_control.
    MoveRecord first = td->stack[1].moves[0];
    int score = search_control.score;
    Move best = search_control.pv[1];
    int published_depth = search_control.result_depth;
    // The last argument is the index of the line: 1 asks for the second one, so record 0 belongs
    // to the finished first line and must keep both its move and its score.
    search_root(&td->pos, WHITE, 3, -SCORE_INFINITE, SCORE_INFINITE, 1);
    EXPECT_EQ(search_control.score, score);
    EXPECT_EQ(search_control.pv[1], best);
    EXPECT_EQ(search_control.result_depth, published_depth);
    EXPECT_EQ(td->stack[1].moves[0].move, first.move);
    EXPECT_EQ(td->stack[1].moves[0].score, first.score);
    EXPECT_NE(td->pv[1], first.move) << "the second line's move";
}

TEST_F(RootSearch, StopDuringAMoveLeavesTheRestUntouched)
{
    ThreadData* td = prepared_root(START_FEN, 3);
    MoveRecord* list = td->stack[1].moves;
    int n = count(td);
    // The scores are copied because the list is changed in place. Record 0 is left out of the
    // later comparison, since its move is the one under way at the stop.
    std::vector<int16_t> before;
    for (int i = 0; i < n; i++)
        before.push_back(list[i].score);
    // The node limit stops the search inside the first move.
    td->node_limit = td->nodes + 1;
    int published = search_control.score;
    EXPECT_EQ(search_root(&td->pos, WHITE, 5, -SCORE_INFINITE, SCORE_INFINITE, 0), 0);
    EXPECT_EQ(search_control.stop, 1);
    for (int i = 1; i < n; i++)
        EXPECT_EQ(list[i].score, before[i]) << i;
    EXPECT_EQ(search_control.score, published);
}

TEST_F(RootSearch, PublicationCopiesTheResult)
{
    ThreadData* td = prepared_root(START_FEN, 1);
    // The result is written by hand, so only the copying is tested. MOVE_NONE ends the line after
    // two moves.
    td->pv[1] = mv("e2e4");
    td->pv[2] = mv("e7e5");
    td->pv[3] = MOVE_NONE;
    td->root_score = 35;
    td->result_depth = 5;
    // The published move differs from the thread's, so the first publication moves
    // best_change_depth from 2 to 5. At depth 6 the move is the same and the 5 must stay.
    search_control.pv[1] = mv("d2d4");
    search_control.best_change_depth = 2;
    publish_root_pv(td);
    EXPECT_EQ(search_control.score, 35);
    EXPECT_EQ(search_control.result_depth, 5);
    EXPECT_EQ(search_control.score_by_depth[5], 35);
    EXPECT_EQ(search_control.pv[1], mv("e2e4"));
    EXPECT_EQ(search_control.pv[2], mv("e7e5"));
    EXPECT_EQ(search_control.best_change_depth, 5) << "a new best move";
    td->result_depth = 6;
    publish_root_pv(td);
    EXPECT_EQ(search_control.best_change_depth, 5) << "the same best move";
    // A tablebase move played at once has the result depth 99.
    td->result_depth = 99;
    publish_root_pv(td);
    EXPECT_EQ(search_control.result_depth, 99);
}

} // namespace
