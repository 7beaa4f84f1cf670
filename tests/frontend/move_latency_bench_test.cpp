// The time from writing "go" to reading "bestmove", the cost every move has
// whatever its clock. Run only with ORMICK_SLOW=1; prints a table, and the
// same for another engine named by ORMICK_OTHER_ENGINE, when given, for
// comparison in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_process.h"
#include "search/search_test_util.h"

namespace {

constexpr int RUNS = 20;

struct Latency {
    double median_ms, max_ms;
};

Latency measure(EngineProcess& e, const std::string& go)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; i++) {
        e.send("position startpos moves e2e4 e7e5");
        e.send("isready");
        e.read_until("readyok");
        auto start = std::chrono::steady_clock::now();
        e.send(go);
        e.read_until("bestmove");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {(times[RUNS / 2 - 1] + times[RUNS / 2]) / 2, times.back()};
}

std::vector<std::string> go_commands()
{
    std::vector<std::string> gos;
    for (int n : {5, 14, 30, 60, 100})
        gos.push_back("go wtime " + std::to_string(n) + " btime " + std::to_string(n) + " winc 10 binc 10");
    gos.push_back("go depth 1");
    return gos;
}

void print_table(const std::string& program)
{
    EngineProcess e({}, test_dir(), program);
    e.send("uci");
    e.read_until("uciok");
    std::printf("%s\n", program.c_str());
    for (const std::string& go : go_commands()) {
        Latency l = measure(e, go);
        std::printf("  %-40s median %6.2f ms  max %6.2f ms\n", go.c_str(), l.median_ms, l.max_ms);
        EXPECT_GT(l.max_ms, 0.0);
    }
    e.send("quit");
    e.wait_exit();
}

} // namespace

TEST(MoveLatencyBench, GoToBestmove)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "set ORMICK_SLOW=1";
    print_table(ORMICK_ENGINE);
    if (const char* other = std::getenv("ORMICK_OTHER_ENGINE"))
        print_table(other);
}
