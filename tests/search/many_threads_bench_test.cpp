// Many search threads on few cores, the Linux program beside the Windows
// program under the emulator: the time Threads 160 takes to readyok, the
// first "go movetime 300" after it to bestmove, the first Clear_Hash to
// readyok, and "stop" and "quit" during a 160-thread search to bestmove and
// to the end of the process. Run only with ORMICK_SLOW=1; prints a table.
// Goal: the first go of the .exe within 1.5 times the Linux program's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "launch.h"
#include "search/search_test_util.h"

namespace {

constexpr int RUNS = 5;
constexpr const char* TASKSET = "/usr/bin/taskset";

enum Figure { SETUP, FIRST_GO, FIRST_CLEAR, STOP, QUIT, FIGURES };
constexpr const char* FIGURE_NAMES[FIGURES] = {"Threads 160", "first go movetime 300", "first Clear_Hash",
                                               "stop in search", "quit in search"};

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One fresh engine on cores 0 to 2 (where taskset is there); the time of
// command to the line beginning with answer.
class Run {
public:
    explicit Run(const Launch& l)
    {
        std::vector<std::string> words = launch_args(l, {});
        std::string program = l.program;
        if (std::ifstream(TASKSET)) {
            words.insert(words.begin(), {"-c", "0-2", program});
            program = TASKSET;
        }
        e_ = std::make_unique<EngineProcess>(words, test_dir(), program);
        e_->send("isready");
        e_->read_until("readyok");
    }
    double time(const std::string& command, const std::string& answer)
    {
        auto start = std::chrono::steady_clock::now();
        e_->send(command);
        if (answer == "readyok")
            e_->send("isready");
        e_->read_until(answer);
        return ms_since(start);
    }
    // Starts a search and lets it run for a while.
    void search()
    {
        e_->send("go infinite");
        e_->read_until("info depth");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    double quit()
    {
        auto start = std::chrono::steady_clock::now();
        e_->send("quit");
        e_->wait_exit();
        return ms_since(start);
    }

private:
    std::unique_ptr<EngineProcess> e_;
};

struct Spread {
    double median, worst;
};

// The figures of one launch over RUNS runs.
std::vector<Spread> measure(const Launch& l)
{
    std::vector<std::vector<double>> runs(FIGURES);
    for (int i = 0; i < RUNS; i++) {
        {
            Run r(l);
            runs[SETUP].push_back(r.time("setoption name Threads value 160", "readyok"));
            runs[FIRST_GO].push_back(r.time("go movetime 300", "bestmove"));
            r.search();
            runs[STOP].push_back(r.time("stop", "bestmove"));
            r.search();
            runs[QUIT].push_back(r.quit());
        }
        Run r(l);
        r.time("setoption name Threads value 160", "readyok");
        runs[FIRST_CLEAR].push_back(r.time("setoption name Clear_Hash", "readyok"));
        r.quit();
    }
    std::vector<Spread> s;
    for (std::vector<double>& f : runs) {
        std::sort(f.begin(), f.end());
        s.push_back({f[RUNS / 2], f.back()});
    }
    return s;
}

} // namespace

TEST(ManyThreadsBench, LinuxProgramBesideWindowsProgram)
{
    if (!slow_tests_enabled())
        GTEST_SKIP() << "set ORMICK_SLOW=1";
    std::vector<Launch> launches;
    for (const Launch& l : all_launches())
        if (l.unavailable.empty())
            launches.push_back(l);
    std::vector<std::vector<Spread>> figures;
    for (const Launch& l : launches)
        figures.push_back(measure(l));
    std::printf("median / worst ms of %d runs on cores 0-2", RUNS);
    for (const Launch& l : launches)
        std::printf("  %15s", l.name);
    std::printf("\n");
    for (int k = 0; k < FIGURES; k++) {
        std::printf("%-40s", FIGURE_NAMES[k]);
        for (const std::vector<Spread>& f : figures) {
            std::printf("  %6.0f / %-6.0f", f[k].median, f[k].worst);
            EXPECT_GT(f[k].worst, 0.0);
        }
        std::printf("\n");
    }
}
