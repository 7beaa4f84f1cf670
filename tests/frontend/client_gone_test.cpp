// A client that dies (a crash, killed) closes both ends of the engine's
// pipes: through the real program, the engine then ends its run instead of
// searching on for nobody.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"
#include "launch.h"

namespace {

class ClientGone : public LaunchTest {};

// Far longer than the engine needs to notice, far shorter than the searches
// below take: only a hang reaches it.
constexpr int GONE_MS = 10000;

} // namespace

// A client that dies closes both pipes: a search with limits of its own,
// which the end of the input alone lets run on, ends (nothing it prints for
// minutes can be read, and it may print nothing at all), and the run with
// it. The output's reader alone gone ends an idle engine, or a search
// waiting for "stop", all the same.
TEST_P(ClientGone, EngineEndsWhenNoOneReadsItsOutput)
{
    struct Case {
        std::vector<std::string> switches;
        const char* command;
        bool input_closed;
        bool prints; // whether the engine prints more after it
    } cases[] = {
        {{}, "go depth 40", true, true},
        {{}, "go nodes 2000000000", true, true},
        {{}, "go movetime 600000", true, true},
        {{"-quiet"}, "go depth 40", true, false},
        {{}, "go infinite", false, true},
        {{}, "isready", false, false},
    };
    for (const Case& c : cases) {
        // Wine gives the Windows program of a Linux client the system's own
        // pipes, whose closed reader only a real write reveals.
        if (!c.prints && std::string(GetParam().name) == "windows")
            continue;
        EngineProcess e(launch_args(GetParam(), c.switches), test_dir(), GetParam().program);
        e.send("setoption name Threads value 2");
        e.send("position startpos");
        e.send(c.command);
        e.send("isready");
        ASSERT_TRUE(e.wait_for("readyok", 60000)) << c.command;
        if (c.input_closed)
            e.close_input();
        e.close_output();
        EXPECT_TRUE(e.ends_within(GONE_MS)) << c.command << (c.switches.empty() ? "" : " -quiet")
                                            << ": still running";
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, ClientGone, ::testing::ValuesIn(all_launches()), launch_name);
