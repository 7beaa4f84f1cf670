// The engine's random generator: one sequence for the whole process, the
// same on every system.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sleep.h"
#include "platform/threads.h"

namespace {

constexpr int DRAWS = 4;

struct Draws {
    int value[DRAWS];
};

void* draw_in_thread(void* arg)
{
    Draws* d = static_cast<Draws*>(arg);
    for (int& v : d->value)
        v = engine_rand();
    return nullptr;
}

// What two search threads of one run draw as their first numbers, after the
// start-up has seeded the generator from the clock in milliseconds.
std::vector<std::vector<int>> run_of_two_threads()
{
    engine_srand(uint32_t(monotonic_ns() / 1000000));
    Draws d[2];
    ThreadHandle t[2];
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(thread_start(&t[i], draw_in_thread, &d[i], false), 0);
    for (ThreadHandle& h : t)
        EXPECT_EQ(thread_join(&h), 0);
    std::vector<std::vector<int>> seen;
    for (const Draws& x : d)
        seen.emplace_back(x.value, x.value + DRAWS);
    return seen;
}

} // namespace

TEST(EngineRandom, EveryThreadOfEveryRunDrawsItsOwnNumbers)
{
    std::vector<std::vector<int>> first = run_of_two_threads();
    sleep_ms(5); // the next start-up's clock reads other milliseconds
    std::vector<std::vector<int>> second = run_of_two_threads();
    std::set<std::vector<int>> distinct = {first[0], first[1], second[0], second[1]};
    EXPECT_EQ(distinct.size(), 4u);
}

TEST(EngineRandom, SameSeedSameSequenceOnEverySystem)
{
    // The published first outputs of splitmix64 for the seed 1234567; a draw
    // is the top 15 bits of one.
    const uint64_t reference[3] = {6457827717110365317ull, 3203168211198807973ull, 9817491932198370423ull};
    engine_srand(1234567);
    for (uint64_t r : reference)
        EXPECT_EQ(engine_rand(), int(r >> 49));

    std::vector<int> a, b;
    engine_srand(99);
    for (int i = 0; i < 1000; i++)
        a.push_back(engine_rand());
    engine_srand(99);
    for (int i = 0; i < 1000; i++)
        b.push_back(engine_rand());
    EXPECT_EQ(a, b);
    engine_srand(100);
    EXPECT_NE(engine_rand(), a[0]);
}

TEST(EngineRandom, DrawsCoverTheRangeEvenly)
{
    // 0..32767 in eight equal bands; each should get an eighth of the draws.
    engine_srand(7);
    int band[8] = {};
    const int n = 80000;
    for (int i = 0; i < n; i++) {
        int v = engine_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        band[v >> 12]++;
    }
    for (int c : band)
        EXPECT_NEAR(c, n / 8, n / 80);
}
