// A client a moment behind in reading, whose pipe to it does not wait when
// full (non-blocking): through the real program, the engine waits for the
// pipe to drain and loses no line; only a reader that is gone ends the run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "launch.h"

namespace {

class SlowReader : public LaunchTest {};

// The replies to "uci", each from its "id name" line to its "uciok".
std::vector<std::vector<std::string>> uci_replies(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> replies;
    bool open = false;
    for (const std::string& l : lines) {
        if (l.rfind("id name ", 0) == 0) {
            replies.emplace_back();
            open = true;
        }
        if (open)
            replies.back().push_back(l);
        open = open && l != "uciok";
    }
    return replies;
}

bool has_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return !lines_with(lines, prefix).empty();
}

} // namespace

// The pipe is full when the engine starts, and fills again with replies
// and a search's lines before the client reads anything.
TEST_P(SlowReader, FullNonBlockingPipeIsWaitedForAndNoLineIsLost)
{
    // Far more than a pipe holds (about 1.2 KB each).
    constexpr int UCI_COMMANDS = 120;
    constexpr int DEPTH = 7, LINES = 4;
    // -nps prints its line at start-up, before anything else.
    EngineProcess e(launch_args(GetParam(), {"-nps", "10000000"}), test_dir(), GetParam().program, "", STDIN_PIPE,
                    true);
    for (int k = 0; k < UCI_COMMANDS; k++)
        e.send("uci");
    e.send("setoption name MultiPV value " + std::to_string(LINES));
    e.send("go depth " + std::to_string(DEPTH));
    // Nothing is read meanwhile: the engine meets its output full.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<std::string> lines = e.read_until("bestmove");
    e.send("isready");
    std::vector<std::string> ready = e.read_until("readyok");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);

    EXPECT_TRUE(has_prefix(lines, "Elo= "));
    EXPECT_TRUE(has_prefix(lines, "info string Hello from "));
    std::vector<std::vector<std::string>> replies = uci_replies(lines);
    ASSERT_EQ(replies.size(), size_t(UCI_COMMANDS));
    EXPECT_TRUE(has_prefix(replies[0], "option name MultiPV "));
    for (const std::vector<std::string>& r : replies)
        EXPECT_EQ(r, replies[0]) << "every reply whole";
    for (int depth = 1; depth <= DEPTH; depth++)
        for (int line = 1; line <= LINES; line++)
            EXPECT_TRUE(has_prefix(lines, "info multipv " + std::to_string(line) + " depth " + std::to_string(depth) + " "))
                << "multipv " << line << " depth " << depth;
    EXPECT_TRUE(has_prefix(lines, "bestmove "));
    EXPECT_TRUE(has_prefix(ready, "readyok"));
}

INSTANTIATE_TEST_SUITE_P(Launches, SlowReader, ::testing::ValuesIn(all_launches()), launch_name);
