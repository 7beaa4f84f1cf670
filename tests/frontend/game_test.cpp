// Whole searches through the real program: games, stops, ponder and infinite
// searches, every answer checked for legality on a board of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "engine_answers.h"
#include "engine_process.h"
#include "knight_shuffle.h"
#include "search/thread_data.h"
#include "search/search_test_util.h"

namespace {

struct EngineGame : ::testing::Test {
    // The tables and the game block, once per process for every suite.
    static void SetUpTestSuite() { search_test_init(); }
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
    for (int ply = 0; ply < 16 && !no_legal_moves(pos); ply++) {
        e.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        e.send("go wtime 1500 btime 1500 winc 20 binc 20");
        std::string best = expect_legal_answer(pos, e.read_until("bestmove"));
        make_move(pos, parse_uci_move(pos, best.c_str()));
        moves += " " + best;
    }
    // A stopped search still answers with a legal move.
    e.send("position startpos moves" + moves);
    e.send("go infinite");
    e.send("stop");
    expect_legal_answer(pos, e.read_until("bestmove"));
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
    e.send("isready");
    EXPECT_TRUE(lines_with(e.read_until("readyok"), "bestmove").empty());
    e.send("ponderhit");
    expect_legal_answer(pos, e.read_until("bestmove"));
    e.send("go ponder wtime 1000 btime 1000");
    e.send("stop");
    expect_legal_answer(pos, e.read_until("bestmove"));
    // "quit" during a search stops it without a report.
    e.send("go infinite");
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
    EXPECT_TRUE(lines_with(lines, "info string").empty());
    e.send("stop");
    e.read_until("bestmove");
    // They are carried out after the search's report, in their order.
    e.send("isready");
    lines = e.read_until("readyok");
    EXPECT_EQ(lines_with(lines, "info string"),
              (std::vector<std::string>{"info string Hash set to 2", "info string allocated 2 Mbytes for hash table",
                                        "info string Hash table cleared", "info string Contempt set to 20"}));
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
    expect_legal_answer(pos, lines);
    std::vector<std::string> pv = lines_with(lines, "info depth 4 ");
    EXPECT_FALSE(pv.empty());
    EXPECT_TRUE(lines_with(lines, "info depth 5 ").empty());
    e.send("go nodes 5000");
    expect_legal_answer(pos, e.read_until("bestmove"));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// A client that does not claim the draw at fifty moves plays on: the engine
// still answers a move of the game.
TEST_F(EngineGame, PastTheFiftyMoveMarkTheSearchAnswersAMove)
{
    EngineProcess e({}, test_dir());
    Position* pos = &game_data->pos;
    for (int plies : {102, 140}) {
        position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
        std::string moves = knight_shuffle(plies);
        for (size_t at = 1; at < moves.size(); at += 5)
            make_move(pos, parse_uci_move(pos, moves.substr(at, 4).c_str()));
        e.send("position startpos moves" + moves);
        e.send("go wtime 2000 btime 2000");
        expect_legal_answer(pos, e.read_until("bestmove"));
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// Every "go" sets only the limits it names: a depth, node or time limit of
// one search never cuts the next one short, and a depth that cannot be used
// still searches one ply.
TEST_F(EngineGame, EachGoSetsOnlyTheLimitsItNames)
{
    EngineProcess e({}, test_dir());
    Position* pos = &game_data->pos;
    position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    e.send("position startpos");
    for (const char* depth : {"go depth 0", "go depth", "go depth abc", "go depth -1"}) {
        e.send(depth);
        std::vector<std::string> lines = e.read_until("bestmove");
        expect_legal_answer(pos, lines);
        EXPECT_FALSE(lines_with(lines, "info depth 1 ").empty()) << depth;
        EXPECT_TRUE(lines_with(lines, "info depth 2 ").empty()) << depth;
    }
    // After a small node limit and a depth limit, timed searches get deeper.
    for (const char* limit : {"go nodes 2000", "go depth 1"}) {
        e.send(limit);
        e.read_until("bestmove");
        e.send("go movetime 400");
        std::vector<std::string> lines = e.read_until("bestmove");
        expect_legal_answer(pos, lines);
        EXPECT_FALSE(lines_with(lines, "info depth 6 ").empty()) << "after " << limit;
        e.send(limit);
        e.read_until("bestmove");
        e.send("go wtime 3000 btime 3000");
        lines = e.read_until("bestmove");
        EXPECT_FALSE(lines_with(lines, "info depth 6 ").empty()) << "after " << limit;
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

// A FEN the reader refuses leaves no game to search: the engine says so and
// answers "0000" until a position is accepted again.
TEST_F(EngineGame, RefusedFenIsReportedAndNotSearched)
{
    const char* refused[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w - -",  // two white kings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRN w - -", // nine squares in a rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w - -", // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w - -",  // nine pawns
        "",
    };
    EngineProcess e({}, test_dir());
    for (const char* fen : refused) {
        e.send("position startpos moves e2e4");
        e.send(std::string("position fen ") + fen);
        e.send("go depth 3");
        std::vector<std::string> lines = e.read_until("bestmove");
        EXPECT_EQ(lines.back(), "bestmove 0000") << fen;
        EXPECT_EQ(lines_with(lines, "info string position refused").size(), 1u) << fen;
    }
    Position* pos = &game_data->pos;
    position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
    e.send("position startpos moves e2e4");
    e.send("go depth 3");
    expect_legal_answer(pos, e.read_until("bestmove"));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}
