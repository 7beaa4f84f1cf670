// The time from writing "go" to reading "bestmove", the cost every move has
// whatever its clock. Run only with ORMICK_SLOW=1; prints a table, and the
// same for another engine named by ORMICK_OTHER_ENGINE, when given, for
// comparison in the same run. A second table sets the Windows program on a
// GUI's pipe beside the same program on a pipe from outside the system's own
// processes and the Linux program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "launch.h"
#include "search/search_test_util.h"

namespace {

constexpr int RUNS = 20;

struct Latency {
    double median_ms, max_ms;
};

// The time from the command to its answer; "isready" (to "readyok") or a
// "go" (to "bestmove") in a fresh game.
Latency measure(EngineProcess& e, const std::string& command)
{
    bool go = command != "isready";
    std::vector<double> times;
    for (int i = 0; i < RUNS; i++) {
        if (go)
            e.send("position startpos moves e2e4 e7e5");
        e.send("isready");
        e.read_until("readyok");
        auto start = std::chrono::steady_clock::now();
        e.send(command);
        e.read_until(go ? "bestmove" : "readyok");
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

#ifndef ORMICK_UNDER_EMULATOR
std::vector<std::string> short_clocks()
{
    return {"isready", "go wtime 30 btime 30 winc 10 binc 10", "go wtime 100 btime 100 winc 10 binc 10"};
}

// The commands' latencies over a pipe of this system, for a program run as
// the launch's words say.
std::vector<Latency> pipe_latencies(const std::string& program, const std::vector<std::string>& first)
{
    EngineProcess e(first, test_dir(), program);
    e.send("uci");
    e.read_until("uciok");
    std::vector<Latency> l;
    for (const std::string& c : short_clocks())
        l.push_back(measure(e, c));
    e.send("quit");
    e.wait_exit();
    return l;
}

// The same latencies measured by the GUI host under the emulator, on the
// pipes of the Windows system's own.
std::vector<Latency> gui_pipe_latencies(const Launch& windows)
{
    std::vector<std::string> words = {ORMICK_WINDOWS_GUI_HOST, windows_full_name(windows.first[0])};
    std::vector<std::string> commands = short_clocks();
    words.insert(words.end(), commands.begin() + 1, commands.end());
    RunResult r = run_engine(words, "", test_dir(), windows.program);
    // "echo" first: the floor of the system's pipes, a line to a child that
    // echoes it and back.
    commands.insert(commands.begin(), "echo");
    std::vector<Latency> l;
    for (const std::string& line : r.lines) {
        std::istringstream fields(line);
        std::string command, median, max;
        if (l.size() < commands.size() && std::getline(fields, command, '|') && std::getline(fields, median, '|')
            && std::getline(fields, max) && command == commands[l.size()])
            l.push_back({std::stod(median), std::stod(max)});
    }
    EXPECT_EQ(l.size(), commands.size()) << "the host's output: " << r.lines.size() << " lines";
    return l;
}
#endif

} // namespace

// Goal: the Windows program's median on a GUI's pipe within twice its
// median on a foreign pipe.
TEST(MoveLatencyBench, WindowsPipesBesideLinux)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "set ORMICK_SLOW=1";
#ifdef ORMICK_UNDER_EMULATOR
    GTEST_SKIP() << "run from the Linux build";
#else
    Launch windows = windows_launch();
    if (!windows.unavailable.empty())
        GTEST_SKIP() << windows.unavailable;
    if (!std::ifstream(ORMICK_WINDOWS_GUI_HOST))
        GTEST_SKIP() << ORMICK_WINDOWS_GUI_HOST << " is not built (cmake --build build-windows)";
    std::vector<Latency> linux_pipe = pipe_latencies(ORMICK_ENGINE, {});
    std::vector<Latency> foreign_pipe = pipe_latencies(windows.program, windows.first);
    std::vector<Latency> gui_pipe = gui_pipe_latencies(windows);
    ASSERT_EQ(gui_pipe.size(), linux_pipe.size() + 1);
    std::printf("the GUI's pipe alone, a line to an echo and back: median %.2f ms, max %.2f ms\n",
                gui_pipe[0].median_ms, gui_pipe[0].max_ms);
    gui_pipe.erase(gui_pipe.begin());
    std::printf("median / max ms of %d   %-22s %-22s %-22s\n", RUNS, "Linux program", ".exe, foreign pipe",
                ".exe, GUI's pipe");
    for (size_t i = 0; i < linux_pipe.size(); i++) {
        std::printf("%-40s", short_clocks()[i].c_str());
        for (const Latency& l : {linux_pipe[i], foreign_pipe[i], gui_pipe[i]})
            std::printf("%8.2f / %-11.2f", l.median_ms, l.max_ms);
        std::printf("\n");
        EXPECT_GT(gui_pipe[i].max_ms, 0.0);
    }
#endif
}

TEST(MoveLatencyBench, GoToBestmove)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "set ORMICK_SLOW=1";
    print_table(ORMICK_ENGINE);
    if (const char* other = std::getenv("ORMICK_OTHER_ENGINE"))
        print_table(other);
}
