// "go" through the real program, by every way it can be started here: a go
// that names no limit, the answer of a search that ends before it has a
// result, boards no game can go on from, and the time a move on the clock gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "engine_answers.h"
#include "engine_process.h"
#include "knight_shuffle.h"
#include "launch.h"
#include "search/search_test_util.h"

namespace {

// Long enough for any search these tests start to end by itself; it only
// tells an answer from a search that goes on and on.
constexpr int ANSWER_MS = 10000;

class GoTest : public LaunchTest {
protected:
    static void SetUpTestSuite() { search_test_init(); }
    EngineProcess* start(const std::vector<std::string>& switches)
    {
        engine_ = std::make_unique<EngineProcess>(launch_args(GetParam(), switches), test_dir(), GetParam().program);
        return engine_.get();
    }
    // Whether the next answer came in time.
    bool answered() { return engine_->wait_for("bestmove", ANSWER_MS); }
    // The "go" command of each target time in the engine's log, in order.
    std::vector<std::pair<std::string, std::string>> logged_targets()
    {
        std::ifstream log(engine_->directory() + "/ormick.log");
        std::vector<std::pair<std::string, std::string>> found;
        std::string command;
        for (std::string l; std::getline(log, l);) {
            if (!l.empty() && l.back() == '\r') // the Windows program's line ends
                l.pop_back();
            if (l.rfind("CMD: go", 0) == 0)
                command = l.substr(5);
            std::string::size_type at = l.find("trg_time= ");
            if (l.rfind("info string ply= ", 0) == 0 && at != std::string::npos)
                found.push_back({command, l.substr(at + 10)});
        }
        return found;
    }
    std::unique_ptr<EngineProcess> engine_;
};

class BareGo : public GoTest {};
class EarlyEnd : public GoTest {};
class PositionRefusal : public GoTest {};
class IllegalMoves : public GoTest {};
class ClockPlan : public GoTest {};

} // namespace

// Whatever "go" came before, a "go" that names no limit (or only a word the
// engine does not read) plans the same time, and answers; so does one that
// the end of the input leaves running.
TEST_P(BareGo, SearchesTheSameWhateverCameBefore)
{
    const char* before[] = {
        "",
        "go depth 2",
        "go nodes 500",
        "go movetime 20",
        "go infinite\nstop",
        "go ponder\nstop",
        "go wtime 9000 btime 7000 winc 50 binc 50 movestogo 7",
        "ucinewgame",
        "go wtime 10 btime 10",
    };
    EngineProcess* e = start({"-log"});
    e->send("uci");
    e->read_until("uciok");
    int bare = 0;
    for (const char* b : before) {
        e->send("position startpos");
        if (*b) {
            e->send(b);
            if (std::string(b).rfind("go", 0) == 0) {
                EXPECT_TRUE(answered()) << b;
            }
        }
        e->send("position startpos");
        e->send(bare % 2 ? "go mate 2" : "go");
        bare++;
        EXPECT_TRUE(answered()) << "after " << b;
    }
    e->send("position startpos");
    e->send("go depth 3");
    e->send("position startpos");
    e->send("go");
    bare++;
    e->close_input();
    EXPECT_EQ(lines_with(e->read_to_end(), "bestmove ").size(), 2u) << "the run ends after both answers";
    EXPECT_EQ(e->wait_exit(), 0);

    std::vector<std::string> targets;
    for (const auto& [command, target] : logged_targets())
        if (command == "go" || command == "go mate 2")
            targets.push_back(target);
    ASSERT_EQ(int(targets.size()), bare);
    for (size_t i = 1; i < targets.size(); i++)
        EXPECT_EQ(targets[i], targets[0]) << "bare go " << i << ", after " << (i < 9 ? before[i] : "go depth 3");
}

// A search that ends before any root move has a result still answers a legal
// move: one stopped at once (many threads still starting, repeated) and one
// whose depth limit leaves no search at all.
TEST_P(EarlyEnd, AnswersALegalMove)
{
    struct Case {
        std::vector<std::string> switches;
        std::string options, fen, go;
        int times;
    } cases[] = {
        {{"-d", "0"}, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "go", 1},
        {{"-d", "0"}, "", "4k3/8/8/8/8/8/3q4/4K3 w - -", "go", 1},         // in check
        {{"-d", "0"}, "", "4k3/8/8/3p4/4P3/8/8/4K3 w - -", "go", 1},       // a capture in reach
        {{"-d", "0"}, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "go ponder\nstop", 1},
        {{}, "setoption name Threads value 160", "r3k2r/pppq1ppp/2npbn2/4p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq -",
         "go infinite\nstop", 8},
        {{}, "setoption name Threads value 160", "r3k2r/pppq1ppp/2npbn2/4p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R b KQkq -",
         "go ponder\nstop", 8},
    };
    for (const Case& c : cases) {
        EngineProcess* e = start(c.switches);
        if (!c.options.empty())
            e->send(c.options);
        for (int i = 0; i < c.times; i++) {
            e->send("position fen " + c.fen);
            e->send(c.go);
            expect_legal_answer(game_position(c.fen.c_str()), e->read_until("bestmove"));
        }
        e->send("quit");
        EXPECT_EQ(e->wait_exit(), 0) << c.fen;
    }
}

// Boards without exactly one king a side, with the side not to move in
// check or with a pawn on the first or last rank, and FENs without their side
// to move, are refused like unreadable FENs: every "go" answers "0000" until
// a position is accepted. Each follows an accepted board with Black to move,
// whose side a FEN without one must not take.
TEST_P(PositionRefusal, ImpossibleBoardsAreRefused)
{
    const char* refused[] = {
        "k7/8/8/8/8/8/8/R6K w - - 0 1", // Black, not to move, is in check
        "7k/6Q1/8/8/8/8/8/K7 w - -",
        "bad",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "this is no fen",
        "4k3/8/8/8/8/8/8/8 w - -",
        "4k3/8/8/8/8/8/8/2K1K3 w - -",
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", // a white pawn on rank 8
        "4k3/8/8/8/8/8/8/p3K3 b - - 0 1", // a black pawn on rank 1
        "4k2p/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2R",           // no side to move
        "4k3/8/8/8/8/8/8/4K2R x K - 0 1",
        "4k3/8/8/8/8/8/8/4K2R - - 0 1",
    };
    EngineProcess* e = start({});
    for (const char* fen : refused) {
        e->send("position fen k7/8/8/8/8/8/8/R6K b - - 0 1");
        e->send(std::string("position fen ") + fen);
        e->send("go depth 3");
        std::vector<std::string> lines = e->read_until("bestmove");
        EXPECT_EQ(lines_with(lines, "info string position refused: "),
                  std::vector<std::string>{std::string("info string position refused: fen ") + fen});
        EXPECT_EQ(lines.back(), "bestmove 0000") << fen;
    }
    // The same men with the side in check to move: a game goes on from there.
    const std::string in_check = "k7/8/8/8/8/8/8/R6K b - - 0 1";
    e->send("position fen " + in_check);
    e->send("go depth 3");
    std::vector<std::string> lines = e->read_until("bestmove");
    EXPECT_TRUE(lines_with(lines, "info string position refused: ").empty());
    expect_legal_answer(game_position(in_check.c_str()), lines);
    e->send("quit");
    EXPECT_EQ(e->wait_exit(), 0);
}

// A move of a "position" move list that is not legal there is reported by
// its text; the moves before it stay made, and the search answers for that
// position.
TEST_P(IllegalMoves, AreReportedAndTheMovesBeforeThemStay)
{
    struct Case {
        const char* position;
        const char* illegal; // the token reported, none for a legal list
        const char* fen;     // the board the engine then has
    } cases[] = {
        {"startpos moves e2e5 e7e5", "e2e5", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos moves e2e4 e7e5 g1f3 e8e6 b1c3", "e8e6",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"startpos moves e2e4 zz e7e5", "zz", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"fen 8/4P3/8/8/8/8/k7/7K w - - 0 1 moves e7e8x e7e8q", "e7e8x", "8/4P3/8/8/8/8/k7/7K w - - 0 1"},
        {"fen 8/4P3/8/8/8/8/k7/7K w - - 0 1 moves e7e8n a2b3 e8d6", nullptr, "8/8/3N4/8/8/1k6/8/7K b - - 1 2"},
        {"startpos moves e2e4 e7e5", nullptr, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
    };
    EngineProcess* e = start({});
    for (const Case& c : cases) {
        e->send(std::string("position ") + c.position);
        e->send("go depth 2");
        std::vector<std::string> lines = e->read_until("bestmove");
        std::vector<std::string> reported;
        if (c.illegal)
            reported.push_back(std::string("info string illegal move ") + c.illegal
                               + " in position, the moves from it on are ignored");
        EXPECT_EQ(lines_with(lines, "info string illegal move "), reported) << c.position;
        expect_legal_answer(game_position(c.fen), lines);
    }
    e->send("quit");
    EXPECT_EQ(e->wait_exit(), 0);
}

// On the clock alone (no movestogo) a move gets the clock over one more than
// the moves planned: 32 less one for every two plies up to ply 19, then 23.
TEST_P(ClockPlan, MovesPlannedFollowThePliesPlayed)
{
    struct Case {
        int plies, moves_to_go;
    } cases[] = {{0, 32}, {10, 27}, {19, 23}, {40, 23}};
    EngineProcess* e = start({"-log"});
    e->send("uci");
    e->read_until("uciok");
    // Without pondering's longer think.
    e->send("setoption name Ponder value false");
    const double clock_ms = 6600;
    for (const Case& c : cases) {
        e->send("position startpos moves" + knight_shuffle(c.plies));
        e->send("go wtime 6600 btime 6600");
        EXPECT_TRUE(answered()) << c.plies;
    }
    e->send("quit");
    EXPECT_EQ(e->wait_exit(), 0);
    auto targets = logged_targets();
    ASSERT_EQ(targets.size(), std::size(cases));
    for (size_t i = 0; i < targets.size(); i++) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%0.3f sec", clock_ms / 1000 / (cases[i].moves_to_go + 1));
        EXPECT_EQ(targets[i].second, expected) << cases[i].plies << " plies";
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, BareGo, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, EarlyEnd, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, PositionRefusal, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, IllegalMoves, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, ClockPlan, ::testing::ValuesIn(all_launches()), launch_name);
