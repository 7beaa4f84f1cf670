// Standard input as a client, a script or a user gives it: no complete
// command is lost, however much waits at once, from a pipe, a message pipe,
// a file or a terminal, by every way the engine can be started here; a line
// too long for the engine is refused whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "engine_answers.h"
#include "engine_process.h"
#include "engine_tables.h"
#include "launch.h"
#include "move_lists.h"
#include "run_to_end.h"
#include "platform/input.h"

namespace {

class InputTest : public LaunchTest {
protected:
    std::unique_ptr<EngineProcess> launch(const std::vector<std::string>& switches, const std::string& input_file = "",
                                          StdinForm form = STDIN_PIPE)
    {
        return std::make_unique<EngineProcess>(launch_args(GetParam(), switches), test_dir(), GetParam().program,
                                               input_file, form);
    }
    EngineProcess* start(const std::vector<std::string>& switches, const std::string& input_file = "",
                         StdinForm form = STDIN_PIPE)
    {
        engine_ = launch(switches, input_file, form);
        return engine_.get();
    }
    // A whole run with the input written and closed (or with none at all),
    // made once more only on the emulator's own fault at the end.
    EndedRun run_whole(const std::string& input, StdinForm form,
                       const std::function<bool(const std::vector<std::string>&)>& complete)
    {
        return run_to_end(
            runs_windows_program(GetParam()),
            [&](std::vector<std::string>&) {
                auto e = launch({}, "", form);
                e->write(input);
                e->close_input();
                return e;
            },
            complete);
    }
    std::unique_ptr<EngineProcess> engine_;
};

class BulkInput : public InputTest {};
class EndOfInput : public InputTest {};
class LineEnds : public InputTest {};
class LongLines : public InputTest {};
class TypedInput : public InputTest {};

std::string repeated(const std::string& line, int times)
{
    std::string s;
    for (int i = 0; i < times; i++)
        s += line;
    return s;
}

// A legal game from the start of at least plies plies, played on the game
// position (which ends in its last position), as "position" moves. It never
// ends and keeps the fifty-move count low: quiet piece moves at random, and
// a pawn move or a capture whenever the count reaches 80.
std::string long_game(int plies)
{
    init_board_tables();
    Position* pos = &game_data->pos;
    position_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    std::mt19937 random(1300);
    std::string moves;
    for (int ply = 0; ply < plies; ply++) {
        std::vector<Move> quiet, resets;
        for (Move m : legal_moves(pos)) {
            bool resetting = pos->board[move_to(m)] || piece_type(pos->board[move_from(m)]) == PAWN;
            make_move(pos, m);
            bool ends = no_legal_moves(pos);
            unmake_move(pos);
            if (!ends)
                (resetting ? resets : quiet).push_back(m);
        }
        const std::vector<Move>& pick = (pos->rule50 >= 80 && !resets.empty()) || quiet.empty() ? resets : quiet;
        if (pick.empty() || pos->rule50 >= 100) {
            ADD_FAILURE() << "the game could not go on after " << ply << " plies";
            break;
        }
        Move m = pick[random() % pick.size()];
        char text[MOVE_TEXT_SIZE];
        move_to_coord(pos, pos->side_to_move, m, text);
        make_game_move(pos, m);
        moves += std::string(" ") + text;
    }
    return moves;
}

} // namespace

// A line beyond every limit is refused, and the commands after it in the
// same write still run, as does one that comes later on its own.
TEST_P(BulkInput, OverlongLineThenCommands)
{
    auto answered = [](const std::vector<std::string>& lines) {
        return count_equal(lines, "readyok") == 4 && count_equal(lines, "info string line too long, ignored") == 1;
    };
    EndedRun run = run_to_end(
        runs_windows_program(GetParam()),
        [&](std::vector<std::string>& lines) {
            auto e = launch({});
            e->write(std::string(70000, 'x') + "\nisready\nisready\nisready\n");
            for (int i = 0; i < 3; i++) {
                std::vector<std::string> got = e->read_until("readyok");
                lines.insert(lines.end(), got.begin(), got.end());
            }
            e->send("isready");
            e->send("quit");
            return e;
        },
        answered);
    EXPECT_EQ(count_equal(run.lines, "readyok"), 4);
    EXPECT_EQ(count_equal(run.lines, "info string line too long, ignored"), 1);
    EXPECT_EQ(run.exit_code, 0);
}

// On a pipe that keeps messages (Windows), a message longer than any read is
// taken whole over several reads, and an empty message is no end of input.
TEST_P(BulkInput, MessagesKeepEveryByte)
{
    constexpr int COUNT = 3000;
    EngineProcess* e = start({}, "", STDIN_MESSAGES);
    std::thread writer([e] {
        e->write(repeated("isready" + std::string(50, ' ') + "\n", COUNT)); // 174,000 bytes
        e->write("isready\n");
        e->write("");
        e->write("isready\n");
        e->write("quit\n");
    });
    std::vector<std::string> lines = e->read_to_end();
    writer.join();
    EXPECT_EQ(count_equal(lines, "readyok"), COUNT + 2);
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
    const std::string fen = "8/8/3k4/8/8/3K4/3P4/8 w - - 0 0";
    EndedRun run = run_to_end(
        runs_windows_program(GetParam()), [&](std::vector<std::string>&) { return launch({"-c"}, file); },
        [&](const std::vector<std::string>& lines) { return count_equal(lines, fen) == COUNT; });
    EXPECT_EQ(count_equal(run.lines, fen), COUNT);
    EXPECT_EQ(run.exit_code, 0);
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
        EndedRun run = run_whole(c.input, STDIN_PIPE, [](const std::vector<std::string>& lines) {
            return lines_with(lines, "bestmove ").size() == 1;
        });
        ASSERT_EQ(lines_with(run.lines, "bestmove ").size(), 1u) << c.input;
        if (*c.last_depth) {
            EXPECT_FALSE(lines_with(run.lines, c.last_depth).empty()) << c.input;
        }
        EXPECT_EQ(run.exit_code, 0) << c.input;
    }
}

// A program started without any standard input ends at once, as at the end
// of its input. (The bound only tells an end from a hang.)
TEST_P(EndOfInput, ClosedInputEndsTheRun)
{
    auto begin = std::chrono::steady_clock::now();
    // Its last line before the end of input is the calibration's.
    EndedRun run = run_whole("", STDIN_CLOSED, [](const std::vector<std::string>& lines) {
        return !lines_with(lines, "info string et= ").empty();
    });
    EXPECT_FALSE(lines_with(run.lines, "info string et= ").empty());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

// A NUL ends a line as an LF does; the empty line before it is dropped.
TEST_P(LineEnds, NulEndsALine)
{
    struct Case {
        std::string input;
        int answers;
    };
    const Case cases[] = {
        {std::string("isready\0isready\n", 16), 2},
        {std::string("\0isready\n", 9), 1},
        {std::string("isready\0\0\r\n\0isready", 19), 2},
    };
    for (const Case& c : cases) {
        EndedRun run = run_whole(c.input, STDIN_PIPE, [&](const std::vector<std::string>& lines) {
            return count_equal(lines, "readyok") == c.answers;
        });
        EXPECT_EQ(count_equal(run.lines, "readyok"), c.answers) << c.input.size() << " bytes";
        EXPECT_EQ(run.exit_code, 0);
    }
}

// "position" with a long game is taken whole: 1,300 plies on a line of the
// longest length taken, ended by CR LF, are answered with a move of the
// game's last position. One character more and the line is refused whole,
// with a word, and the position stays.
TEST_P(LongLines, LongGameWholeLongerLineRefused)
{
    std::string line = "position startpos moves" + long_game(1300);
    ASSERT_LE(line.size(), size_t(INPUT_LINE_LIMIT));
    line.resize(INPUT_LINE_LIMIT, ' ');
    // Only the two kings, as any head of the second line would set.
    std::string kings = "position fen 7k/8/8/8/8/8/8/K7 w - - 0 1 moves";
    while (kings.size() <= size_t(INPUT_LINE_LIMIT))
        kings += " a1b1 h8g8 b1a1 g8h8";
    kings.resize(INPUT_LINE_LIMIT + 1);
    EndedRun run = run_to_end(
        runs_windows_program(GetParam()),
        [&](std::vector<std::string>& all) {
            auto e = launch({});
            e->write(line + "\r\ngo depth 1\n");
            std::vector<std::string> lines = e->read_until("bestmove");
            expect_legal_answer(&game_data->pos, lines);
            EXPECT_TRUE(lines_with(lines, "info string line too long").empty());
            all = lines;
            e->write(kings + "\ngo depth 1\n");
            lines = e->read_until("bestmove");
            expect_legal_answer(&game_data->pos, lines);
            EXPECT_EQ(count_equal(lines, "info string line too long, ignored"), 1);
            all.insert(all.end(), lines.begin(), lines.end());
            e->send("quit");
            return e;
        },
        [](const std::vector<std::string>& all) { return lines_with(all, "bestmove").size() == 2; });
    EXPECT_EQ(run.exit_code, 0);
}

// A user typing at a terminal: while a line is half typed, the running
// search keeps its clock and answers on time, and the line, once finished,
// is taken whole.
TEST_P(TypedInput, HalfTypedLineDoesNotHoldTheSearch)
{
    if (!terminal_input_available())
        GTEST_SKIP() << "no pseudo-terminal on this system";
    EngineProcess* e = start({}, "", STDIN_TERMINAL);
    // The engine forgets what was typed before it took its console: type
    // until it answers, then take every answer up to one of another kind.
    bool answered = false;
    for (int i = 0; i < 30 && !answered; i++) {
        e->write("isready\r");
        answered = e->wait_for("readyok", 1000);
    }
    ASSERT_TRUE(answered);
    e->write("uci\r");
    e->read_until("uciok");
    std::atomic<bool> finished{false};
    e->write("go movetime 500\r");
    std::thread typist([e, &finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        e->write("is");
        std::this_thread::sleep_for(std::chrono::milliseconds(2900));
        finished = true;
        e->write("ready\r");
    });
    e->read_until("bestmove");
    EXPECT_FALSE(finished) << "the answer to a 0.5 s search waited for the typed line";
    typist.join();
    e->read_until("readyok");
    e->write("quit\r");
    EXPECT_EQ(e->wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Launches, BulkInput, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, EndOfInput, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, LineEnds, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, LongLines, ::testing::ValuesIn(all_launches()), launch_name);
INSTANTIATE_TEST_SUITE_P(Launches, TypedInput, ::testing::ValuesIn(all_launches()), launch_name);
