// Speed figures, run only with ORMICK_SLOW=1: single-thread node rates at a
// fixed node count, and the node rate of 1 to 8 threads at a fixed time.
#include <cstdio>

#include "platform/clock.h"
#include "search_driver.h"

namespace {

// Prints node rates instead of checking them. One test times a fixed node count in the calling
// thread, the other counts nodes over a fixed time with a master thread and helpers. Both work
// through the shared search_control, so position, limits and a cleared table are set before each
// search.
constexpr const char* MIDDLEGAME_FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

class SearchBench : public SearchDriver {
protected:
    void SetUp() override
    {
        // The skip returns from here, so neither the engine set-up below nor the test body runs.
        if (!slow_tests_enabled())
            GTEST_SKIP() << "set ORMICK_SLOW=1";
        SearchDriver::SetUp();
    }
};

TEST_F(SearchBench, SingleThreadAtFixedNodes)
{
    for (int network = 0; network < 2; network++) {
        prepare_engine(network);
        for (const char* fen : {START_FEN, MIDDLEGAME_FEN}) {
            set_position(fen);
            limit_nodes(2000000);
            hash_clear();
            double t = monotonic_seconds();
            SearchOutcome r = search_here();
            // t held the start and now holds the duration, including the new thread block
            // search_here makes.
            t = monotonic_seconds() - t;
            std::printf("%s %-70s depth %2d nodes %9llu  %7.0f nps\n", network ? "network" : "hce    ", fen, r.depth,
                        (unsigned long long)r.nodes, double(r.nodes) / t);
            EXPECT_GE(r.depth, 2);
        }
    }
}

TEST_F(SearchBench, ThreadsAtFixedTime)
{
    prepare_engine(1);
    const float seconds = 10.0f;
    double one = 0;
    for (int threads : {1, 2, 4, 8}) {
        set_position(MIDDLEGAME_FEN);
        limit_depth(66);
        // Replaces the practically endless time set by prepare_engine, so it must follow that
        // call.
        search_control.level_time = seconds;
        search_control.threads = uint8_t(threads);
        hash_clear();
        search_prepare();
        ASSERT_EQ(start_search_thread(SEARCH_RUNNING), 0);
        while (!search_finished()) {
            check_time();
            sleep_ms(2);
        }
        timer_mark(0);
        double nps = double(search_control.totals[0]) / search_control.elapsed;
        // The one-thread run comes first because later rates are divided by it: 3000000 against
        // 1000000 prints 3.00x.
        if (threads == 1)
            one = nps;
        std::printf("threads %d: depth %2d nodes %10llu time %5.2f s  %8.0f nps  %.2fx\n", threads,
                    int(search_control.completed_depth), (unsigned long long)search_control.totals[0],
                    double(search_control.elapsed), nps, nps / one);
        search_control.state = SEARCH_IDLE;
    }
    search_control.threads = 1;
}

} // namespace
