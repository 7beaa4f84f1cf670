// Whole searches through the real program: games, stops, ponder and infinite
// searches, every answer checked for legality on a board of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "engine_process.h"
#include "search/thread_data.h"
#include "search/search_test_util.h"

namespace {

// The engine runs as a separate process, while its answers are checked on the position in
// game_data of the test process. That position is shared by the tests, so each test that checks a
// move first loads it from a FEN.
struct EngineGame : ::testing::Test {
    // The tables and the game block, once per process for every suite.
    static void SetUpTestSuite() { search_test_init(); }
    // The move of a "bestmove" line, checked to be legal in our position.
    static std::string legal_best_move(const std::string& line, Position* pos)
    {
        // Fifteen characters and the terminator fill the buffer exactly. The scan stops at a
        // blank, so anything after the move on the line is ignored.
        char word[16] = "";
        EXPECT_EQ(std::sscanf(line.c_str(), "bestmove %15s", word), 1) << line;
        EXPECT_NE(parse_uci_move(pos, word), MOVE_NONE) << line;
        // A failed check does not end the test: the word is returned all the same, and is empty if
        // the line had none.
        return word;
    }
};

} // namespace

TEST_F(EngineGame, ScriptedGameGivesLegalMoves)
{
    EngineProcess e({}, test_dir());
    e.send("uci");
    e.read_until("uciok");
    e.send("isready");
    e.read_until("readyok");
    e.send("ucinewgame");
    Position* pos = &game_data->pos;
    position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    std::string moves;
    // Ends after 16 plies, or earlier if the side to move has no legal move left to answer with.
    for (int ply = 0; ply < 16 && !no_legal_moves(pos); ply++) {
        // The engine gets the whole game from the start position each time. Every move in the list
        // carries its own leading blank, as in " e2e4 e7e5", so " moves" needs none after it.
        e.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        // The same clock is sent for every move, so time never runs down over the game.
        e.send("go wtime 1500 btime 1500 winc 20 binc 20");
        std::string best = legal_best_move(e.read_until("bestmove").back(), pos);
        // The board follows only after the answer was checked, since the move is legal in the
        // position before it.
        make_move(pos, parse_uci_move(pos, best.c_str()));
        moves += " " + best;
    }
    // A stopped search still answers with a legal move.
    e.send("position startpos moves" + moves);
    e.send("go infinite");
    // Sent without waiting, so the stop may arrive when the search has hardly begun.
    e.send("stop");
    legal_best_move(e.read_until("bestmove").back(), pos);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(EngineGame, InfiniteMateInOneAnswersUntilStopped)
{
    EngineProcess e({}, test_dir());
    e.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -");
    e.send("go infinite");
    // The mate ends the iterations at once; the engine still reads commands.
    for (int i = 0; i < 3; i++) {
        // Each round trip gives a "bestmove" sent too early the chance to show up among the lines
        // before "readyok".
        e.send("isready");
        std::vector<std::string> lines = e.read_until("readyok");
        EXPECT_TRUE(lines_with(lines, "bestmove").empty());
    }
    e.send("stop");
    EXPECT_EQ(e.read_until("bestmove").back(), "bestmove a1a8");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(EngineGame, PonderSearchReportsAfterPonderhitOrStop)
{
    EngineProcess e({}, test_dir());
    Position* pos = &game_data->pos;
    position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
    e.send("position startpos moves e2e4");
    e.send("go ponder wtime 1000 btime 1000");
    // The answer to "isready" shows that "go ponder" has been read, so a report up to here would
    // have come before "ponderhit".
    e.send("isready");
    EXPECT_TRUE(lines_with(e.read_until("readyok"), "bestmove").empty());
    e.send("ponderhit");
    legal_best_move(e.read_until("bestmove").back(), pos);
    // No new position is sent: the engine searches the one after e2e4 again, which is why pos
    // needs no update either.
    e.send("go ponder wtime 1000 btime 1000");
    e.send("stop");
    legal_best_move(e.read_until("bestmove").back(), pos);
    // "quit" during a search stops it without a report.
    e.send("go infinite");
    // Makes sure the search command has been taken in before "quit" follows it.
    e.send("isready");
    e.read_until("readyok");
    e.send("quit");
    std::vector<std::string> rest = e.read_to_end();
    EXPECT_TRUE(lines_with(rest, "bestmove").empty());
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(EngineGame, SharedDataOptionsWaitForTheSearchToEnd)
{
    EngineProcess e({}, test_dir());
    e.send("go infinite");
    e.send("isready");
    e.read_until("readyok");
    e.send("setoption name Hash value 2");
    e.send("setoption name Clear_Hash");
    e.send("setoption name Contempt value 20");
    e.send("isready");
    std::vector<std::string> lines = e.read_until("readyok");
    // While the search runs, the Hash option brings no message, whereas Contempt is confirmed at
    // once.
    EXPECT_TRUE(lines_with(lines, "info string Hash").empty());
    EXPECT_EQ(lines_with(lines, "info string Contempt set to 20").size(), 1u);
    e.send("stop");
    e.read_until("bestmove");
    // Asked for again after "bestmove", when no search is using the table, and now the new size is
    // reported.
    e.send("setoption name Hash value 2");
    EXPECT_EQ(e.read_until("info string allocated").back(), "info string allocated 2 Mbytes for hash table");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST_F(EngineGame, DepthAndNodeLimitsEndTheSearch)
{
    EngineProcess e({}, test_dir());
    Position* pos = &game_data->pos;
    position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    e.send("position startpos");
    e.send("go depth 4");
    std::vector<std::string> lines = e.read_until("bestmove");
    legal_best_move(lines.back(), pos);
    // The blank after the number keeps a deeper line such as "info depth 40" from matching.
    std::vector<std::string> pv = lines_with(lines, "info depth 4 ");
    EXPECT_FALSE(pv.empty());
    EXPECT_TRUE(lines_with(lines, "info depth 5 ").empty());
    // No depth or time is given, so it is the node limit that has to bring the answer.
    e.send("go nodes 5000");
    legal_best_move(e.read_until("bestmove").back(), pos);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}
