/*
 * Starts the engine as a child process and drives it over UCI to see when a move comes from the
 * opening book and when from a search. The tests share one pattern: write the options, position
 * and go, read up to the bestmove line, then quit and expect exit code 0. The output before
 * bestmove tells the two cases apart: an info string naming the book move, or info depth lines.
 * The large-file test does the same through several ways of launching the engine, with a book it
 * builds itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "book_test_util.h"
#include "engine_process.h"
#include "launch.h"
#include "sparse_file.h"
#include "support/engine_tables.h"

namespace {

// The start position's moves in the shared book (its README lists them).
const std::set<std::string> kStartBookMoves = {"e2e4", "d2d4", "c2c4", "g1f3", "b2b3", "g2g3", "f2f4"};

// The position argument goes straight after the position keyword, so it is either startpos or the
// word fen followed by a full FEN.
std::string book_input(const std::string& position)
{
    return "setoption name OwnBook value true\n"
           "setoption name OwnBook_File value " + testdata_path("book.bin") + "\n"
           "position " + position + "\n"
           "go wtime 60000 btime 60000\n";
}

} // namespace

TEST(BookOverUci, BookMoveIsPlayedWithoutASearch)
{
    EngineProcess engine({}, test_dir());
    engine.write(book_input("startpos"));
    std::vector<std::string> lines = engine.read_until("bestmove");
    ASSERT_FALSE(lines.empty());
    // Nine characters skip the word bestmove and its space, so "bestmove e2e4" gives "e2e4". Four
    // are enough because none of the listed book moves is a promotion.
    std::string move = lines.back().substr(9, 4);
    EXPECT_TRUE(kStartBookMoves.count(move)) << lines.back();
    EXPECT_TRUE(lines_with(lines, "info depth").empty()) << "a book move needs no search";
    EXPECT_EQ(lines_with(lines, "info string book move is " + move).size(), 1u);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(BookOverUci, OutOfBookPositionIsSearched)
{
    EngineProcess engine({}, test_dir());
    engine.write(book_input("fen 7k/8/5K2/8/8/8/8/R7 w - - 0 1"));
    std::vector<std::string> lines = engine.read_until("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(lines_with(lines, "info depth").empty());
    EXPECT_TRUE(lines_with(lines, "info string book move").empty());
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

namespace {

class LargeBook : public ::testing::TestWithParam<Launch> {};

} // namespace

// A book of more than 2 GiB whose only entry for the start position is its
// last one: the zeros before it are entries of key 0, so the bisection has to
// seek beyond 2 GiB to find it.
TEST_P(LargeBook, LastEntryBeyondTwoGigabytesIsPlayed)
{
    if (!GetParam().unavailable.empty())
        GTEST_SKIP() << GetParam().unavailable;
    ScratchDir dir;
    const std::string path = dir.path + "/large.bin";
    const uint64_t entries_before = 156250000; // 2,500,000,000 bytes
    // Squares count from a1 = 0 along the ranks, so 12 is e2 and 28 is e4; the packed move is 28 +
    // 12 x 64 = 796.
    RawEntry e2e4 = {START_KEY, pg_move(12, 28), 1};
    ASSERT_TRUE(make_sparse_file(path, entries_before * 16, raw_entry_bytes(e2e4)));

    EngineProcess engine(launch_args(GetParam(), {}), test_dir(), GetParam().program);
    engine.write("setoption name OwnBook value true\n"
                 "setoption name OwnBook_File value " + path + "\n"
                 "position startpos\n"
                 "go wtime 60000 btime 60000\n");
    std::vector<std::string> lines = engine.read_until("bestmove");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    std::filesystem::remove(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove e2e4");
    EXPECT_EQ(lines_with(lines, "info string book move is e2e4").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Launches, LargeBook, ::testing::ValuesIn(all_launches()), launch_name);
