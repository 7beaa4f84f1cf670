// The parked workers: each share but the caller's runs once, on a thread of
// its own, the wait returns only after every job has ended, and the same
// threads take the next jobs instead of new ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "search/workers.h"

namespace {

std::atomic<int> runs[MAX_THREADS];
std::atomic<bool> finished[MAX_THREADS];
std::thread::id runner[MAX_THREADS];

void* record_share(void* arg)
{
    int i = *static_cast<int*>(arg);
    runner[i] = std::this_thread::get_id();
    runs[i]++;
    // Late enough that a wait which did not wait would find it unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished[i] = true;
    return nullptr;
}

TEST(Workers, EachShareRunsOnceOnAThreadThatStays)
{
    static WorkerGroup group;
    static int indexes[MAX_THREADS];
    std::thread::id first_runner[MAX_THREADS];
    // More workers, then fewer, then more again: the ones started stay.
    for (int n : {1, 4, 2, 6, 6}) {
        for (int i = 0; i < MAX_THREADS; i++) {
            runs[i] = 0;
            finished[i] = false;
        }
        ASSERT_EQ(workers_start(group, record_share, indexes, n), 0);
        workers_wait(group, n);
        std::set<std::thread::id> threads;
        EXPECT_EQ(runs[0], 0) << "share 0 is the caller's";
        for (int i = 1; i < n; i++) {
            EXPECT_EQ(runs[i], 1) << n << " shares, share " << i;
            EXPECT_TRUE(finished[i]) << n << " shares, share " << i;
            EXPECT_NE(runner[i], std::this_thread::get_id());
            threads.insert(runner[i]);
            if (first_runner[i] == std::thread::id())
                first_runner[i] = runner[i];
            EXPECT_EQ(runner[i], first_runner[i]) << n << " shares: share " << i << " went to a new thread";
        }
        EXPECT_EQ(threads.size(), size_t(n - 1)) << n << " shares";
        for (int i = n; i < MAX_THREADS; i++)
            EXPECT_EQ(runs[i], 0) << n << " shares, share " << i;
    }
}

} // namespace
