// Option values the engine cannot follow as given, through the real program:
// a table size that cannot be allocated and a strength above the calibrated one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// The sizes of the "allocated" lines, in order.
std::vector<int> allocated_sizes(const std::vector<std::string>& lines)
{
    std::vector<int> sizes;
    for (const std::string& l : lines) {
        int mb;
        if (std::sscanf(l.c_str(), "info string allocated %d Mbytes for hash table", &mb) == 1)
            sizes.push_back(mb);
    }
    return sizes;
}

int spin_default(const std::vector<std::string>& lines, const std::string& name, int* min, int* max)
{
    int value = -99999;
    std::string format = "option name " + name + " type spin default %d min %d max %d";
    for (const std::string& l : lines)
        if (std::sscanf(l.c_str(), format.c_str(), &value, min, max) == 3)
            break;
    return value;
}

} // namespace

// The engine under a limit of 1.5 GB of address space: 4 GB and the listed
// maximum cannot be had, 1 GB can, and a table of 1 GB leaves no room for a
// second one of 2 GB or more beside it.
TEST(OptionValues, HashSizeThatCannotBeAllocatedKeepsTheEngineGoing)
{
#if defined(ORMICK_UNDER_EMULATOR) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the shell's address-space limit, which neither this system nor the sanitizers' "
                    "shadow memory allows";
#endif
    const std::string limited = std::string("ulimit -v 1500000; exec ") + ORMICK_ENGINE;
    struct Case {
        std::vector<std::string> switches;
        std::vector<std::string> sizes; // Hash values set in turn; the last cannot be had
        int wanted;
        bool kept; // the table before the last value stays
    } cases[] = {
        {{}, {"4096"}, 4096, false},
        {{}, {"32768"}, 32768, false},
        {{"-hash", "32768"}, {}, 32768, false},
        {{}, {"1024", "32768"}, 32768, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"-c", limited + " \"$@\"", "sh"};
        words.insert(words.end(), c.switches.begin(), c.switches.end());
        EngineProcess e(words, test_dir(), "/bin/sh");
        std::string shown = c.sizes.empty() ? "-hash" : "Hash " + c.sizes.back();
        for (const std::string& mb : c.sizes)
            e.send("setoption name Hash value " + mb);
        e.send("isready");
        std::vector<std::string> lines = e.read_until("readyok");
        ASSERT_FALSE(lines.empty()) << shown;
        ASSERT_EQ(lines.back(), "readyok") << shown;
        std::string refused = "info string can't allocate " + std::to_string(c.wanted) + " Mbytes for hash table";
        EXPECT_EQ(lines_with(lines, refused).size(), 1u) << shown;
        // The table in force: the old one, or the largest half that could be had.
        std::vector<int> sizes = allocated_sizes(lines);
        ASSERT_FALSE(sizes.empty()) << shown;
        int had = sizes.back();
        EXPECT_GT(had, 64) << shown;
        EXPECT_LT(had, c.wanted) << shown;
        std::string kept = "info string kept the hash table of " + std::to_string(had) + " Mbytes";
        EXPECT_EQ(lines_with(lines, kept).size(), c.kept ? 1u : 0u) << shown;
        e.send("uci");
        int min, max;
        EXPECT_EQ(spin_default(e.read_until("uciok"), "Hash", &min, &max), had) << shown;
        e.send("go depth 6");
        EXPECT_EQ(e.read_until("bestmove").back().rfind("bestmove ", 0), 0u) << shown;
        e.send("quit");
        EXPECT_EQ(e.wait_exit(), 0) << shown;
    }
}

// UCI_Elo takes values up to 3300 and -nps any rate, while the listed range
// ends at the calibrated maximum: the listed default is the value brought
// within the range.
TEST(OptionValues, ListedStrengthDefaultStaysWithinItsRange)
{
    struct Case {
        std::vector<std::string> switches;
        std::string input;
        int stored; // the value the engine holds, 0 for the calibrated maximum
    } cases[] = {
        {{}, "setoption name UCI_Elo value 99999\n", 3300},
        {{"-nps", "10000000"}, "", 3545}, // above any maximum a machine calibrates
        {{}, "setoption name UCI_Elo value 1000\n", 1500},
        {{}, "", 0},
    };
    for (const Case& c : cases) {
        RunResult r = run_engine(c.switches, c.input + "uci\nquit\n", test_dir());
        int min = 0, max = 0;
        int value = spin_default(r.lines, "UCI_Elo", &min, &max);
        std::string shown = c.input + (c.switches.empty() ? "" : c.switches[0]);
        EXPECT_EQ(min, 1500) << shown;
        ASSERT_GE(max, min) << shown;
        EXPECT_EQ(value, c.stored ? std::clamp(c.stored, min, max) : max) << shown;
        EXPECT_EQ(r.exit_code, 0) << shown;
    }
}
