// The one end of a Windows program under Wine that a test runs again: the
// whole output came, then the emulator's process died of SIGSEGV. Every
// other end, a crash before the output was complete above all, stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launch.h"
#include "run_to_end.h"

namespace {

#ifndef _WIN32
// A stand-in program: counts its starts in its working directory, prints
// its output, then the first `faulty` starts end by the signal.
std::string stand_in(const char* output, int faulty, const char* signal)
{
    return std::string("echo x >> starts; printf '") + output + "'; if [ $(wc -l < starts) -le " +
           std::to_string(faulty) + " ]; then kill -" + signal + " $$; fi; exit 0";
}
#endif

TEST(RunToEnd, OnlyTheEmulatorsFaultAfterWholeOutputIsRunAgain)
{
#ifdef _WIN32
    GTEST_SKIP() << "programs end by no signal here";
#else
    struct Case {
        const char* launch; // the launch's name, "windows" for the emulator's
        const char* output;
        int faulty;         // starts that end by the signal
        const char* signal;
        int starts;         // expected
        int exit_code;      // expected of the run that stands
    };
    const Case cases[] = {
        {"windows", "readyok\\n", 1, "SEGV", 2, 0},
        {"windows", "readyok\\n", 2, "SEGV", 2, -1},
        {"windows", "ready", 1, "SEGV", 1, -1},
        {"windows", "info string\\n", 1, "SEGV", 1, -1},
        {"native", "readyok\\n", 1, "SEGV", 1, -1},
        {"windows", "readyok\\n", 1, "ABRT", 1, -1},
        {"windows", "readyok\\n", 0, "SEGV", 1, 0},
    };
    const std::string retry_line =
        "run_to_end: the emulator's process ended by signal 11 after the whole output; the run is made once more\n";
    int k = 0;
    for (const Case& c : cases) {
        Launch l{c.launch, "/bin/sh", {"-c", stand_in(c.output, c.faulty, c.signal)}, ""};
        std::string dir = test_dir() + "_" + std::to_string(k++);
        std::remove((std::string(::testing::TempDir()) + dir + "/starts").c_str());
        testing::internal::CaptureStdout();
        EndedRun run = run_to_end(
            runs_windows_program(l), [&](std::vector<std::string>&) { return std::make_unique<EngineProcess>(launch_args(l, {}), dir, l.program); },
            [](const std::vector<std::string>& lines) { return !lines_with(lines, "readyok").empty(); });
        std::string shown = testing::internal::GetCapturedStdout();
        std::string what = std::string(c.launch) + " '" + c.output + "' " + c.signal + " x" + std::to_string(c.faulty);
        EXPECT_EQ(run.starts, c.starts) << what;
        // A run made again says so, once, with what ended the first one.
        EXPECT_EQ(shown, c.starts == 2 ? retry_line : "") << what;
        EXPECT_EQ(run.exit_code, c.exit_code) << what;
        EXPECT_LE(lines_with(run.lines, "readyok").size(), 1u) << what << ": the lines of one run only";
    }
#endif
}

} // namespace
