// The pool of parked workers: each job handed out runs once, on the worker's
// own thread, which stays for the next jobs; a wait returns only after the
// jobs have ended; a worker still busy takes its next job after the last one;
// a removed worker's thread has ended when the removal returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "search/thread_data.h"
#include "search/workers.h"

namespace {

std::atomic<int> runs[MAX_THREADS];
std::atomic<bool> finished[MAX_THREADS];
std::thread::id runner[MAX_THREADS];

void* record_job(void* arg)
{
    int i = *static_cast<int*>(arg);
    runner[i] = std::this_thread::get_id();
    runs[i]++;
    // Late enough that a wait which did not wait would find it unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished[i] = true;
    return nullptr;
}

// Workers added for a test and removed again, so that the search threads
// of the other tests find the pool as they left it.
class Workers : public testing::Test {
protected:
    void SetUp() override { before_ = workers_count(); }
    void TearDown() override
    {
        while (workers_count() > before_)
            workers_remove_last();
    }
    static void grow_to(int n)
    {
        while (workers_count() < n)
            ASSERT_TRUE(workers_add());
    }
    int before_ = 0;
};

TEST_F(Workers, EachJobRunsOnceOnAThreadThatStays)
{
    grow_to(6);
    std::thread::id first_runner[MAX_THREADS];
    struct Range {
        int first, n;
    } ranges[] = {{1, 4}, {0, 2}, {1, 6}, {3, 5}, {1, 6}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.first << " .. " << r.n - 1);
        for (int i = 0; i < MAX_THREADS; i++) {
            runs[i] = 0;
            finished[i] = false;
        }
        workers_run(r.first, r.n, record_job);
        workers_wait(r.first, r.n);
        std::set<std::thread::id> threads;
        for (int i = 0; i < MAX_THREADS; i++) {
            bool handed = i >= r.first && i < r.n;
            EXPECT_EQ(runs[i], handed ? 1 : 0) << "worker " << i;
            if (!handed)
                continue;
            EXPECT_TRUE(finished[i]) << "worker " << i << ": the wait returned before its job ended";
            EXPECT_NE(runner[i], std::this_thread::get_id());
            threads.insert(runner[i]);
            if (first_runner[i] == std::thread::id())
                first_runner[i] = runner[i];
            EXPECT_EQ(runner[i], first_runner[i]) << "worker " << i << " ran on a new thread";
        }
        EXPECT_EQ(threads.size(), size_t(r.n - r.first)) << "a thread of its own for each worker";
    }
}

std::atomic<int> order_step;
int step_of_first, step_of_second;

void* slow_first(void*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    step_of_first = ++order_step;
    return nullptr;
}

void* second(void*)
{
    step_of_second = ++order_step;
    return nullptr;
}

TEST_F(Workers, BusyWorkerTakesItsNextJobAfterTheLast)
{
    grow_to(2);
    order_step = 0;
    workers_run(1, 2, slow_first);
    workers_run(1, 2, second); // handed while the first still runs
    workers_wait(1, 2);
    EXPECT_EQ(step_of_first, 1);
    EXPECT_EQ(step_of_second, 2);
}

// Set by a thread-local object's destruction, which runs as its thread ends.
std::atomic<bool> thread_ended;
struct EndMark {
    bool touched = false;
    ~EndMark()
    {
        if (touched)
            thread_ended = true;
    }
};
thread_local EndMark end_mark;

void* mark_thread(void*)
{
    end_mark.touched = true;
    return nullptr;
}

TEST_F(Workers, RemovedWorkerHasEndedItsThread)
{
    for (int round = 0; round < 3; round++) {
        grow_to(before_ + 2);
        int last = workers_count() - 1;
        thread_ended = false;
        workers_run(last, last + 1, mark_thread);
        workers_wait(last, last + 1);
        EXPECT_FALSE(thread_ended) << "a parked worker's thread goes on";
        workers_remove_last();
        EXPECT_TRUE(thread_ended) << "round " << round;
        EXPECT_EQ(workers_count(), last);
    }
}

} // namespace
