/*
 * Runs the engine as a separate process and talks UCI to it with its own book switched on. A
 * position the book knows must be answered without a search, one outside it must be searched.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine_process.h"
#include "support/engine_tables.h"

namespace {

// The start position's moves in the shared book (its README lists them).
const std::set<std::string> kStartBookMoves = {"e2e4", "d2d4", "c2c4", "g1f3", "b2b3", "g2g3", "f2f4"};

// The options come before the position and the go command, so the book is already set when the
// engine has to move.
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
    // "bestmove " takes nine characters. Four more hold the whole move, since none of the expected
    // book moves is a promotion.
    std::string move = lines.back().substr(9, 4);
    EXPECT_TRUE(kStartBookMoves.count(move)) << lines.back();
    EXPECT_TRUE(lines_with(lines, "info depth").empty()) << "a book move needs no search";
    EXPECT_EQ(lines_with(lines, "info string book move is " + move).size(), 1u);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// The counterpart of the test above: here depth lines must appear and the book message must not.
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
