// The search threads of the real program, seen from the system: lowering
// Threads gives the surplus threads and their memory back, and under a limit
// of address space the engine searches with the threads it could make, says
// how many, and evaluates every position with the network as always.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_answers.h"
#include "engine_process.h"
#include "search/search_test_util.h"

namespace {

#if defined(ORMICK_UNDER_EMULATOR) || defined(__SANITIZE_ADDRESS__)
constexpr const char* NO_LIMITS = "needs the shell's address-space limit and the system's process status, which "
                                  "neither this system nor the sanitizers' shadow memory allows";
#else
constexpr const char* NO_LIMITS = nullptr;
#endif

// The engine started by a shell that writes its process number into "pid"
// in the working directory, optionally under an address-space limit (KB).
EngineProcess* start_engine(long limit_kb)
{
    std::string command = "echo $$ > pid; ";
    if (limit_kb)
        command += "ulimit -v " + std::to_string(limit_kb) + "; ";
    command += std::string("exec ") + ORMICK_ENGINE;
    return new EngineProcess({"-c", command}, test_dir(), "/bin/sh");
}

struct ProcessStatus {
    int threads = 0;
    long vm_kb = 0; // address space reserved
};

ProcessStatus status_of(const EngineProcess& e)
{
    int pid = 0;
    std::ifstream(e.directory() + "/pid") >> pid;
    ProcessStatus s;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        std::sscanf(line.c_str(), "Threads: %d", &s.threads);
        std::sscanf(line.c_str(), "VmSize: %ld", &s.vm_kb);
    }
    return s;
}

// The answers up to readyok, after the lines sent.
std::vector<std::string> ask(EngineProcess& e, const std::vector<std::string>& lines)
{
    for (const std::string& l : lines)
        e.send(l);
    e.send("isready");
    return e.read_until("readyok");
}

// The numbers of the lines that say how many threads search.
std::vector<int> threads_said(const std::vector<std::string>& lines)
{
    std::vector<int> said;
    for (const std::string& l : lines) {
        int n;
        char end;
        if (std::sscanf(l.c_str(), "info string using %d search threads%c", &n, &end) == 1)
            said.push_back(n);
    }
    return said;
}

class SearchThreadsProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { search_test_init(); }
    void SetUp() override
    {
        if (NO_LIMITS)
            GTEST_SKIP() << NO_LIMITS;
    }
};

TEST_F(SearchThreadsProgram, LoweringThreadsGivesTheThreadsAndTheirMemoryBack)
{
    std::unique_ptr<EngineProcess> e(start_engine(0));
    ask(*e, {});
    ProcessStatus one = status_of(*e);
    ASSERT_GT(one.threads, 0);
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        ask(*e, {"setoption name Threads value 160"});
        EXPECT_GE(status_of(*e).threads, one.threads + 159) << "the threads are made when their number is set";
        e->send("go depth 8");
        e->read_until("bestmove");
        ProcessStatus many = status_of(*e);
        EXPECT_EQ(many.threads, one.threads + 159);
        // A stack of 8 MB and a block of about 1 MB each, but no heap of its
        // own per thread (which the C library makes for a thread that allocates).
        EXPECT_LT(many.vm_kb - one.vm_kb, 160L * 12 * 1024) << "KB reserved for 159 more threads";
        ask(*e, {"setoption name Threads value 1"});
        ProcessStatus back = status_of(*e);
        EXPECT_EQ(back.threads, one.threads) << "the surplus threads ended";
        EXPECT_LT(back.vm_kb - one.vm_kb, (many.vm_kb - one.vm_kb) / 4) << "KB still reserved";
    }
    e->send("quit");
    EXPECT_EQ(e->wait_exit(), 0);
}

// 600 MB leave room for some tens of threads beside the engine's own
// memory, 2 GB (where every helper once allocated for itself, and those that
// could not printed a line at every evaluation) for all of them.
TEST_F(SearchThreadsProgram, UnderAnAddressSpaceLimitSearchesWithTheThreadsItCouldMake)
{
    for (long limit : {600000L, 2000000L}) {
        SCOPED_TRACE(limit);
        std::unique_ptr<EngineProcess> e(start_engine(limit));
        std::vector<std::string> lines = ask(*e, {"setoption name Threads value 160"});
        std::vector<int> said = threads_said(lines);
        if (limit < 1000000L) {
            ASSERT_EQ(said.size(), 1u) << "how many threads search, said once";
        }
        int searching = said.empty() ? 160 : said[0];
        EXPECT_GE(searching, 1);
        EXPECT_LE(searching, 160);
        if (!said.empty()) {
            EXPECT_LT(searching, 160) << "said only when fewer than asked for";
        }
        e->send("go depth 8");
        std::vector<std::string> search = e->read_until("bestmove");
        expect_legal_answer(game_position(START_FEN), search);
        EXPECT_EQ(status_of(*e).threads, searching + 1) << "the control thread and the search threads";
        lines.insert(lines.end(), search.begin(), search.end());
        for (const std::string& l : lines)
            ASSERT_EQ(l.find("error"), std::string::npos) << l;
        EXPECT_TRUE(threads_said(search).empty()) << "said once only";
        e->send("quit");
        EXPECT_EQ(e->wait_exit(), 0);
    }
}

} // namespace
