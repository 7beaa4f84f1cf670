// Search threads: block preparation, results through a real master thread,
// helpers, the end of a search, repeated searches, ponderhit and stopping.
#include <cstdlib>
#include <cstring>

#include "eval/nn_eval.h"
#include "search/workers.h"
#include "search_driver.h"

namespace {

class Threads : public SearchDriver {
protected:
    void TearDown() override
    {
        stop_search_and_wait();
        search_control.threads = 1;
    }
    // After a search with n threads: a block for each of them, which stays
    // with its thread, and none beyond.
    static void expect_blocks_of(int n)
    {
        EXPECT_EQ(workers_count(), n);
        for (int i = 0; i < MAX_THREADS; i++)
            EXPECT_EQ(thread_data[i] != nullptr, i < n) << i;
    }
    // A mark in a part of block i that no search touches: the last history
    // entry, beyond any game and search path. A fresh block has it zero.
    static constexpr uint64_t MARK = 0x5EED;
    static void mark_block(int i) { thread_data[i]->history[HISTORY_SIZE - 1].key = MARK; }
    static bool marked(int i) { return thread_data[i]->history[HISTORY_SIZE - 1].key == MARK; }
};

TEST_F(Threads, PreparedBlock)
{
    set_position(START_FEN, {"e2e4", "e7e5", "g1f3"});
    search_control.node_limit = 0;
    ASSERT_EQ(init_thread_data(0), 0);
    ThreadData* td = thread_data[0];
    ASSERT_NE(td, nullptr);
    EXPECT_EQ(td->thread_index, 0);
    EXPECT_EQ(td->seed, 0u);
    EXPECT_EQ(td->pos.owner, td);
    EXPECT_EQ(td->pos.key, game_data->pos.key);
    EXPECT_EQ(td->history_count, 3);
    EXPECT_EQ(td->history[2].move, mv("g1f3"));
    EXPECT_EQ(td->history[3].move, MOVE_NONE);
    EXPECT_EQ(td->last_move, mv("g1f3"));
    EXPECT_EQ(td->node_limit, 1ULL << 62) << "no limit";
    EXPECT_EQ(td->ply, 1);
    EXPECT_EQ(td->stack[1].moves, &td->move_storage[1]);
    EXPECT_EQ(td->stack[1].moves->move, MOVE_LIST_END);
    EXPECT_EQ(td->pv[1], MOVE_NONE);

    // A kept block keeps its caches; the root state and the counters start afresh.
    td->eval_cache[7].key = 1234;
    td->nodes = 99;
    td->root_score = 50;
    td->result_depth = 7;
    td->pv[1] = mv("d2d4");
    set_position(START_FEN);
    search_control.node_limit = 5000;
    ASSERT_EQ(init_thread_data(0), 0);
    EXPECT_EQ(thread_data[0], td);
    EXPECT_EQ(td->eval_cache[7].key, 1234u);
    EXPECT_EQ(td->nodes, 0u);
    EXPECT_EQ(td->root_score, 0);
    EXPECT_EQ(td->result_depth, 0);
    EXPECT_EQ(td->pv[1], MOVE_NONE);
    EXPECT_EQ(td->node_limit, 5000u);
    EXPECT_EQ(td->history_count, 0);
    EXPECT_EQ(td->history[0].move, MOVE_NONE);
    search_control.node_limit = 0;
}

TEST_F(Threads, MasterThreadReproducesTheSearchInThisThread)
{
    struct Case {
        const char* fen;
        int depth;
    } cases[] = {
        {START_FEN, 6},
        {KIWIPETE_FEN, 5},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 8},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_position(c.fen);
        limit_depth(c.depth);
        hash_clear();
        SearchOutcome here = search_here();
        hash_clear();
        SearchOutcome master = search_threads(1);
        EXPECT_EQ(master.best, here.best);
        EXPECT_EQ(master.pv, here.pv);
        EXPECT_EQ(master.score, here.score);
        EXPECT_EQ(master.depth, here.depth);
        EXPECT_EQ(master.nodes, here.nodes);
        EXPECT_NE(thread_data[0], nullptr) << "one thread keeps its block";
    }
}

TEST_F(Threads, HelpersJoinTheMateInThree)
{
    for (int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        set_position("r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1");
        limit_depth(30);
        SearchOutcome r = search_threads(threads);
        EXPECT_EQ(uci(r.best), "f8c5");
        EXPECT_EQ(r.score, 9994);
        EXPECT_NE(thread_data[0], nullptr) << "eight threads or fewer keep the master's block";
        expect_blocks_of(threads);
    }
}

TEST_F(Threads, HelpersSearchMoreNodes)
{
    set_position(KIWIPETE_FEN);
    limit_depth(7);
    SearchOutcome r = search_threads(4);
    EXPECT_EQ(r.depth, 7);
    ASSERT_NE(thread_data[0], nullptr);
    EXPECT_GT(r.nodes, thread_data[0]->nodes) << "the totals include the helpers";
}

TEST_F(Threads, SearchEndingBeforeDepthTwoLeavesTheHelpersIdle)
{
    // The helpers wait for the master's second depth, which never comes.
    set_position(KIWIPETE_FEN);
    limit_depth(1);
    SearchOutcome r = search_threads(4);
    EXPECT_EQ(r.depth, 1);
    ASSERT_NE(thread_data[0], nullptr);
    EXPECT_EQ(r.nodes, thread_data[0]->nodes) << "no helper searched a node";

    set_position("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    limit_depth(10);
    r = search_threads(4);
    EXPECT_EQ(r.score, -9999);
    EXPECT_TRUE(r.pv.empty());
    EXPECT_EQ(r.nodes, thread_data[0]->nodes);
}

TEST_F(Threads, HelperNeverPublishes)
{
    // A helper on a checkmated root finishes without a search and leaves the
    // published result alone.
    set_position("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    limit_depth(10);
    search_control.threads = 2;
    search_prepare();
    search_control.score = 1234;
    search_control.result_depth = 3;
    ASSERT_EQ(init_thread_data(1), 0);
    search_thread_main(1);
    EXPECT_EQ(search_control.score, 1234);
    EXPECT_EQ(search_control.result_depth, 3);
    EXPECT_EQ(thread_data[1]->root_score, -9999);
    EXPECT_EQ(thread_data[1]->result_depth, 1);
    nn_free_buffers(&thread_data[1]->eval_work.net);
    std::free(thread_data[1]);
    thread_data[1] = nullptr;
}

TEST_F(Threads, HelpersSkipDepthsThatEnoughThreadsSearch)
{
    // Eight threads: a helper skips a depth that five blocks already search.
    // The depths a helper searched show in the per-depth node totals.
    for (int busy : {4, 5}) {
        SCOPED_TRACE(busy);
        set_position(KIWIPETE_FEN);
        limit_depth(8);
        search_control.threads = 8;
        search_prepare();
        search_control.root_wdl = -1;
        search_control.depth = 6; // the master's depth
        for (int i = 0; i < 8; i++)
            ASSERT_EQ(init_thread_data(i), 0);
        for (int i = 0; i < busy; i++)
            thread_data[i]->iteration_depth = 10;
        search_thread_main(7);
        // The first depth is raised to the master's (6); from then on the
        // helper moves past a depth that enough blocks already search.
        const uint64_t* n = search_control.nodes_by_depth;
        EXPECT_EQ(n[5], 0u) << "never below the master";
        EXPECT_GT(n[6], 0u);
        if (busy == 5) {
            EXPECT_EQ(n[7], 0u) << "depth 7 skipped";
        } else {
            EXPECT_GT(n[7], 0u);
        }
        EXPECT_GT(n[8], 0u);
        EXPECT_EQ(n[9], 0u) << "never beyond the depth limit";
        EXPECT_EQ(search_control.stop, 0) << "a helper leaves the stop to the master";
        for (int i = 1; i < 8; i++) {
            nn_free_buffers(&thread_data[i]->eval_work.net);
            std::free(thread_data[i]);
            thread_data[i] = nullptr;
        }
    }
}

TEST_F(Threads, ManySearchesWithNineThreads)
{
    set_position(START_FEN);
    limit_depth(5);
    for (int i = 0; i < 50; i++) {
        SearchOutcome r = search_threads(9);
        ASSERT_EQ(r.depth, 5) << i;
        ASSERT_NE(r.best, MOVE_NONE) << i;
    }
    expect_blocks_of(9);
}

TEST_F(Threads, PonderhitNeverLosesTheEnd)
{
    // ponderhit arriving while the search ends by itself must not erase the
    // finished bit, or nobody would ever see the search end.
    set_position(START_FEN);
    limit_depth(2);
    search_control.threads = 2;
    for (int i = 0; i < 100; i++) {
        search_prepare();
        ASSERT_EQ(start_search_thread(SEARCH_PONDERING), 0);
        while (!search_finished())
            search_ponderhit();
        uint8_t kind = search_control.state & uint8_t(~SEARCH_FINISHED);
        EXPECT_TRUE(kind == SEARCH_PONDERING || kind == SEARCH_RUNNING) << int(kind);
        stop_search_and_wait();
        ASSERT_EQ(search_control.state, SEARCH_IDLE);
    }
    EXPECT_EQ(search_ponderhit(), 0) << "only a pondering search changes";
    search_control.state = SEARCH_PONDERING;
    EXPECT_EQ(search_ponderhit(), 1);
    EXPECT_EQ(search_control.state, SEARCH_RUNNING);
    search_control.state = SEARCH_IDLE;
}

TEST_F(Threads, StopAndWait)
{
    // Nothing started: returns at once, also for a search asked for but not begun.
    search_control.state = SEARCH_IDLE;
    stop_search_and_wait();
    EXPECT_EQ(search_control.state, SEARCH_IDLE);
    search_control.state = SEARCH_GO;
    search_control.stop = 1;
    stop_search_and_wait();
    EXPECT_EQ(search_control.state, SEARCH_IDLE);
    EXPECT_EQ(search_control.stop, 0);

    // A long search with helpers, stopped while it runs.
    set_position(KIWIPETE_FEN);
    limit_depth(60);
    search_control.threads = 3;
    search_prepare();
    ASSERT_EQ(start_search_thread(SEARCH_RUNNING), 0);
    while (search_control.depth < 3) // depth 2 is done and published
        sleep_ms(1);
    stop_search_and_wait();
    EXPECT_EQ(search_control.state, SEARCH_IDLE);
    EXPECT_EQ(search_control.stop, 0);
    EXPECT_NE(search_control.pv[1], MOVE_NONE);
    EXPECT_LT(search_control.completed_depth, 60);
    expect_blocks_of(3);
}

TEST_F(Threads, EverySearchStartsTheHelpersOnFreshBlocks)
{
    // The blocks stay with their threads, each search starting the helpers
    // (and above eight threads the master too) as new blocks would start;
    // eight threads or fewer keep the master's block as it was.
    set_position(KIWIPETE_FEN);
    limit_depth(4);
    for (int threads : {4, 9}) {
        SCOPED_TRACE(threads);
        search_threads(threads);
        ThreadData* blocks[MAX_THREADS];
        for (int i = 0; i < threads; i++) {
            blocks[i] = thread_data[i];
            mark_block(i);
        }
        SearchOutcome r = search_threads(threads);
        EXPECT_EQ(r.depth, 4);
        for (int i = 0; i < threads; i++) {
            EXPECT_EQ(thread_data[i], blocks[i]) << i << ": the search made a block";
            EXPECT_EQ(marked(i), i == 0 && threads <= 8) << i;
            ASSERT_NE(thread_data[i]->eval_work.net.nn_acc, nullptr) << i << ": network buffers made with the block";
        }
    }
}

TEST_F(Threads, LoweringTheNumberEndsTheSurplusThreads)
{
    struct Step {
        int asked, had;
    } steps[] = {{6, 6}, {2, 2}, {0, 1}, {200, 160}, {3, 3}, {1, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.asked);
        EXPECT_EQ(search_threads_set(s.asked), s.had);
        EXPECT_EQ(search_control.threads, s.had);
        expect_blocks_of(s.had);
    }
    // The threads left search as before.
    set_position("7k/8/6K1/8/8/8/8/Q7 w - - 0 1");
    limit_depth(6);
    SearchOutcome r = search_threads(3);
    EXPECT_EQ(r.score, 9998);
}

TEST_F(Threads, RootIsCopiedWhenTheSearchStarts)
{
    // A position set right after the start (a "position" command in the
    // search's first moments) does not change the root the threads search.
    for (int i = 0; i < 20; i++) {
        set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
        limit_depth(4);
        search_control.threads = 2;
        search_prepare();
        ASSERT_EQ(start_search_thread(SEARCH_BATCH), 0);
        set_position(START_FEN);
        wait_for_end();
        EXPECT_EQ(search_control.pv[1], mv("a1a8"));
        EXPECT_EQ(search_control.score, 9998);
        search_control.state = SEARCH_IDLE;
    }
}

TEST_F(Threads, NodeLimitStopsTheSearch)
{
    set_position(KIWIPETE_FEN);
    limit_nodes(30000);
    SearchOutcome r = search_threads(2);
    EXPECT_GE(r.depth, 2);
    EXPECT_GT(r.nodes, 30000u);
    EXPECT_LT(r.nodes, 3000000u) << "stopped by a limit of 30000 nodes a thread";
}

} // namespace
