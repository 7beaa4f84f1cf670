// Standard input in bulk, as a client or a script gives it: no complete
// command is lost, however much waits at once, from a pipe or a file, by
// every way the engine can be started here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "launch.h"

namespace {

class LaunchTest : public ::testing::TestWithParam<Launch> {
protected:
    void SetUp() override
    {
        if (!GetParam().unavailable.empty())
            GTEST_SKIP() << GetParam().unavailable;
    }
    EngineProcess* start(const std::vector<std::string>& switches, const std::string& input_file = "")
    {
        engine_ = std::make_unique<EngineProcess>(launch_args(GetParam(), switches), test_dir(),
                                                  GetParam().program, input_file);
        return engine_.get();
    }
    std::unique_ptr<EngineProcess> engine_;
};

class BulkInput : public LaunchTest {};
class EndOfInput : public LaunchTest {};

int count_equal(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l == text;
    return n;
}

std::string repeated(const std::string& line, int times)
{
    std::string s;
    for (int i = 0; i < times; i++)
        s += line;
    return s;
}

} // namespace

// A line beyond every limit is cut, and the commands after it in the same
// write still run, as does one that comes later on its own.
TEST_P(BulkInput, OverlongLineThenCommands)
{
    EngineProcess* e = start({});
    e->write(std::string(70000, 'x') + "\nisready\nisready\nisready\n");
    std::vector<std::string> lines;
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> got = e->read_until("readyok");
        lines.insert(lines.end(), got.begin(), got.end());
    }
    e->send("isready");
    e->send("quit");
    std::vector<std::string> rest = e->read_to_end();
    lines.insert(lines.end(), rest.begin(), rest.end());
    EXPECT_EQ(count_equal(lines, "readyok"), 4);
    EXPECT_EQ(e->wait_exit(), 0);
}

// Twenty thousand commands written at once get twenty thousand answers. The
// writer is a thread of its own: the answers fill the output pipe meanwhile.
TEST_P(BulkInput, ManyCommandsAtOnce)
{
    constexpr int COUNT = 20000;
    EngineProcess* e = start({});
    std::thread writer([e] {
        e->write(repeated("isready\n", COUNT));
        e->close_input();
    });
    std::vector<std::string> lines = e->read_to_end();
    writer.join();
    EXPECT_EQ(count_equal(lines, "readyok"), COUNT);
    EXPECT_EQ(e->wait_exit(), 0);
}

// Console commands from a file: every one runs before the final "quit".
TEST_P(BulkInput, ConsoleCommandsFromAFile)
{
    constexpr int COUNT = 5000;
    std::string file = std::string(::testing::TempDir()) + test_dir() + "_commands.txt";
    std::ofstream(file) << repeated("fen 8/8/3k4/8/8/3K4/3P4/8 w - -\n", COUNT) << "quit\n";
    EngineProcess* e = start({"-c"}, file);
    std::vector<std::string> lines = e->read_to_end();
    EXPECT_EQ(count_equal(lines, "8/8/3k4/8/8/3K4/3P4/8 w - - 0 0"), COUNT);
    EXPECT_EQ(e->wait_exit(), 0);
    std::remove(file.c_str());
}

// What a script piped in is all there is: a search with a limit of its own
// runs to that limit and is reported, one that only "stop" could end is
// stopped and reported, and then the program ends.
TEST_P(EndOfInput, SearchIsReportedThenTheRunEnds)
{
    struct Case {
        const char* input;
        const char* last_depth; // the depth the search must reach, or "" for any
    };
    const Case cases[] = {
        {"uci\nisready\nposition startpos moves e2e4\ngo depth 9\n", "info depth 9 "},
        {"position startpos\ngo nodes 20000\n", ""},
        {"position startpos\ngo infinite\n", ""},
        {"position startpos\ngo ponder\n", ""},
    };
    for (const Case& c : cases) {
        EngineProcess* e = start({});
        e->write(c.input);
        e->close_input();
        std::vector<std::string> lines = e->read_to_end();
        ASSERT_EQ(lines_with(lines, "bestmove ").size(), 1u) << c.input;
        if (*c.last_depth) {
            EXPECT_FALSE(lines_with(lines, c.last_depth).empty()) << c.input;
        }
        EXPECT_EQ(e->wait_exit(), 0) << c.input;
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, BulkInput, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, EndOfInput, ::testing::ValuesIn(all_launches()), launch_name);
