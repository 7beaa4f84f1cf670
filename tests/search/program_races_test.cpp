// Whole client sessions of the engine program with one and with several
// search threads: every kind of "go", and the commands that may come while a
// search runs. Each answer the client waits for must come and the program
// must end cleanly. In the thread sanitizer's build the program ends with
// the sanitizer's exit code (66) after any report, which it prints on its
// standard error, so the same sessions find the data races of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_answers.h"
#include "engine_process.h"
#include "engine_tables.h"

namespace {

// A step of a session: a line sent to the engine, or, after "<", the start of
// a line to wait for. Waiting for "info depth" after a "go" makes the
// commands after it arrive while that search runs.
struct Session {
    const char* name;
    std::vector<std::string> steps;
    bool quit; // "quit" after the steps (else the input ends there)
};

const std::string syzygy_path = testdata_path("syzygy");

std::vector<Session> sessions()
{
    return {
        {"Clock", {"position startpos moves e2e4", "go wtime 2000 btime 2000 winc 20 binc 20", "<bestmove",
                   "isready", "<readyok"}, true},
        {"MovesToGo", {"go wtime 3000 btime 3000 movestogo 3", "<bestmove", "go wtime 2000 btime 2000"}, false},
        {"DepthAndNodes", {"go depth 5", "<bestmove", "position startpos moves d2d4 d7d5", "go nodes 5000",
                           "<bestmove"}, true},
        {"MoveTime", {"go movetime 300", "isready", "<readyok", "<bestmove"}, false},
        {"InfiniteStop", {"go infinite", "<info depth", "isready", "<readyok", "stop", "<bestmove"}, true},
        {"PonderHit", {"setoption name Ponder value true", "go ponder wtime 2000 btime 2000 winc 20 binc 20",
                       "<info depth", "ponderhit", "<bestmove"}, true},
        {"PonderStop", {"go ponder wtime 2000 btime 2000", "<info depth", "isready", "<readyok", "stop",
                        "<bestmove"}, false},
        {"BareGo", {"go", "<info depth", "stop", "<bestmove"}, true},
        {"CommandsDuringSearch", {"go infinite", "<info depth", "position startpos moves g1f3",
                                  "setoption name Contempt value 10", "setoption name MultiPV value 2",
                                  "stop", "<bestmove", "go depth 4", "<bestmove"}, true},
        {"ShowDuringSearch", {"go infinite", "<info depth", "_show", "stop", "<bestmove", "<LMR table"}, true},
        {"StrengthLimitMultiPV", {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 2200",
                                  "setoption name MultiPV value 3", "go movetime 300", "<bestmove"}, true},
        {"Tablebases", {"setoption name SyzygyPath value " + syzygy_path,
                        "position fen 8/8/3k4/8/8/3K4/3B4/3N4 w - - 0 1", "go movetime 300", "<bestmove",
                        "position fen 8/8/3k4/8/8/3K4/3B4/3N4 w - - 40 80", "go depth 8", "<bestmove"}, true},
        {"ThreadsChange", {"setoption name Threads value 9", "go depth 6", "<bestmove",
                           "setoption name Threads value 2", "setoption name Clear_Hash", "go depth 5", "<bestmove",
                           "setoption name Threads value 6", "isready", "<readyok", "go movetime 200", "<bestmove"},
         true},
        {"QuitDuringSearch", {"go infinite", "<info depth", "quit"}, false},
        {"InputEndsDuringInfinite", {"go infinite", "<info depth"}, false},
        {"InputEndsDuringClock", {"go wtime 2000 btime 2000 winc 20 binc 20"}, false},
    };
}

struct Case {
    Session session;
    int threads;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.session.name << " with " << c.threads << " threads";
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (int threads : {1, 4})
        for (const Session& s : sessions())
            all.push_back({s, threads});
    return all;
}

class ProgramRaces : public testing::TestWithParam<Case> {};

TEST_P(ProgramRaces, SessionEndsCleanly)
{
    const Case& c = GetParam();
    EngineProcess engine({}, test_dir());
    engine.send("uci");
    engine.read_until("uciok");
    engine.send("setoption name Threads value " + std::to_string(c.threads));
    engine.send("isready");
    engine.read_until("readyok");

    int searches = 0, answered = 0;
    for (const std::string& step : c.session.steps) {
        if (step[0] == '<') {
            std::vector<std::string> lines = engine.read_until(step.substr(1));
            answered += count_prefix(lines, "bestmove");
        } else {
            engine.send(step);
            searches += step.compare(0, 3, "go ") == 0 || step == "go";
        }
    }
    if (c.session.quit)
        engine.send("quit");
    engine.close_input();
    std::vector<std::string> rest = engine.read_to_end();
    answered += count_prefix(rest, "bestmove");
    int code = engine.wait_exit();

    // "quit" may end a running search without its answer; the end of the
    // input answers it first.
    bool quit_while_searching = c.session.steps.back() == "quit";
    if (quit_while_searching)
        EXPECT_LE(answered, searches);
    else
        EXPECT_EQ(answered, searches) << "one bestmove for every go";
    EXPECT_EQ(code, 0) << "66: the thread sanitizer reported (its report is on the standard error above)";
}

std::string case_name(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.session.name) + "_" + std::to_string(info.param.threads) + "Threads";
}

INSTANTIATE_TEST_SUITE_P(Sessions, ProgramRaces, testing::ValuesIn(cases()), case_name);

} // namespace
