// The console mode through the real program over pipes, as a person types it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_answers.h"
#include "engine_process.h"

namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";
const std::string AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6";
const std::string AFTER_NF3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -";
const std::string AFTER_NC6 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";

// The first four FEN fields of every board print, in order (the board print
// begins with the whole FEN; the search's "fen ..." lines are not boards).
std::vector<std::string> boards(const std::vector<std::string>& lines)
{
    static const std::regex fen("^([pnbrqkPNBRQK1-8]+(/[pnbrqkPNBRQK1-8]+){7} [wb] [KQkqA-Ha-h-]+ [a-h1-8-]+) \\d+ \\d+$");
    std::vector<std::string> found;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, fen))
            found.push_back(m[1]);
    return found;
}

// A working directory of the test's own, emptied of what an earlier run left.
std::string fresh_dir(const std::string& name, const std::vector<std::string>& files)
{
    std::string dir = std::string(::testing::TempDir()) + name;
    std::filesystem::create_directories(dir);
    for (const std::string& f : files)
        std::remove((dir + "/" + f).c_str());
    return dir;
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path); // text mode: lines end in LF whatever the system writes
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

RunResult console(const std::string& input)
{
    return run_engine({"-c"}, input, test_dir());
}

} // namespace

// A board no game can go on from, set by "fen" or made in the editor, is
// refused like an unreadable FEN: the game stays as it was.
TEST(Console, BoardsNoGameGoesOnFromAreRefused)
{
    const char* REFUSED = nullptr;
    struct Case {
        const char* input;
        const char* board; // the game's board after it
    } cases[] = {
        {"fen k7/8/8/8/8/8/8/R6K w - -", REFUSED}, // Black, not to move, is in check
        {"fen 8/8/8/8/8/8/8/8 w - -", REFUSED},
        {"fen 4k3/8/8/8/8/8/8/8 w - -", REFUSED},
        {"fen P3k3/8/8/8/8/8/8/4K3 w - -", REFUSED}, // a pawn on rank 8
        {"fen 4k3/8/8/8/8/8/8/p3K3 b - -", REFUSED}, // a pawn on rank 1
        {"fen k7/8/8/8/8/8/8/R6K b - -", "k7/8/8/8/8/8/8/R6K b - -"},
        {"fen 4k3/8/8/8/8/8/8/4K2R", REFUSED}, // no side to move
        {"fen 4k3/8/8/8/8/8/8/4K2R x K -", REFUSED},
        {"edit\n#\nw Ke1 Pa8\nb kh8\n.", REFUSED},
        {"edit\n#\nw Ke1\nb ke8 pa1\n.", REFUSED},
        {"edit\n#\nb ke8\nw Ke1 Re2\n.", REFUSED}, // White to move, Black in check
        {"edit\n#\nw Ke1 Ra1\n.", REFUSED},
        {"edit\n#\nw Ke1 Ra1\nb ke8 pa2\n.", "4k3/8/8/8/8/8/p7/R3K3 b Q -"},
    };
    std::string input;
    std::vector<std::string> expected = {START};
    int refusals = 0;
    for (const Case& c : cases) {
        input += std::string(c.input) + "\n";
        expected.push_back(c.board ? c.board : expected.back());
        refusals += !c.board;
    }
    RunResult r = console(input + "quit\n");
    EXPECT_EQ(boards(r.lines), expected);
    EXPECT_EQ(count_equal(r.lines, "position refused"), refusals);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, MovesUndoReplayAndPerft)
{
    RunResult r = console("new\ne4\ne7e5\nNf3\nundo\n[\n]\nbd\n"
                          "fen 4k3/8/8/8/8/8/8/1N1K1N2 w - -\nNd2\ne9\nQh5\nxyz\nmove Nc3\n"
                          "new\nperft 4\nquit\n");
    std::vector<std::string> expected = {
        START,     START,       // the engine mode's first board, "new"
        AFTER_E4,  AFTER_E4_E5, AFTER_NF3,
        AFTER_E4_E5, AFTER_E4,  // "undo", "["
        AFTER_E4_E5, AFTER_E4_E5, // "]", "bd"
        "4k3/8/8/8/8/8/8/1N1K1N2 w - -",
        "4k3/8/8/8/8/2N5/8/3K1N2 b - -", // "move" with the text as its argument
        START,
    };
    EXPECT_EQ(boards(r.lines), expected);
    for (const char* l : {"1. move e4", "1. move e7e5", "2. move Nf3", "1... move e7e5", "1. move Nc3"})
        EXPECT_EQ(count_prefix(r.lines, l), 1) << l;
    // Both knights reach d2; e9 is no square; there is no queen; xyz no move.
    EXPECT_EQ(count_prefix(r.lines, "ambiguous move"), 1);
    EXPECT_EQ(count_prefix(r.lines, "invalid: a1a1"), 4);
    std::vector<std::string> perft = lines_with(r.lines, "visited ");
    ASSERT_EQ(perft.size(), 1u);
    EXPECT_EQ(perft[0].rfind("visited 197281 nodes in ", 0), 0u) << perft[0];
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, JumpKeepsTheLineAndANewMoveEndsIt)
{
    RunResult r = console("new\ne4\ne5\nNf3\nNc6\nBb5\njump 2\n]\n]\nundo\nd6\n]\nbd\n"
                          "jump 0\njump 9\nquit\n");
    std::vector<std::string> b = boards(r.lines);
    ASSERT_EQ(b.size(), 15u);
    EXPECT_EQ(b[7], AFTER_E4_E5);  // jump 2: history count 2
    EXPECT_EQ(b[8], AFTER_NF3);    // "]" replays move 2
    EXPECT_EQ(b[9], AFTER_NC6);
    EXPECT_EQ(b[10], AFTER_NF3);   // undo
    // d6 instead of the stored Nc6: nothing left to replay.
    EXPECT_EQ(b[11], "rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    EXPECT_EQ(b[12], b[11]);
    EXPECT_EQ(count_prefix(r.lines, "2. move g1f3"), 1);
    EXPECT_EQ(count_prefix(r.lines, "2... move b8c6"), 1);
    // jump 0 goes back to the set-up; jump 9 replays the whole new line.
    EXPECT_EQ(b[13], START);
    EXPECT_EQ(b[14], b[11]);
}

// The history count, the last field of every board print's FEN.
std::vector<int> history_counts(const std::vector<std::string>& lines)
{
    static const std::regex fen("^[pnbrqkPNBRQK1-8/]+ [wb] \\S+ \\S+ \\d+ (\\d+)$");
    std::vector<int> found;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, fen))
            found.push_back(std::stoi(m[1]));
    return found;
}

TEST(Console, JumpTakesAnyNumber)
{
    // A stored line of five plies; the numbers beyond int wrap nothing, the
    // line's ends bound them.
    const std::string after_bb5 = "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -";
    struct Case {
        const char* number;
        std::string board;
        int history_count;
    } cases[] = {
        {"2147483647", after_bb5, 5},
        {"1", START, 0},
        {"99999999999999999999", after_bb5, 5},
        {"-2147483648", START, 0},
        {"6", after_bb5, 5},
        {"3", AFTER_NC6, 4},
        {"-99999999999999999999", START, 0},
        {"2", AFTER_E4_E5, 2},
        {"0", START, 0},
        {"-1", START, 0},
        {"4", after_bb5, 5}, // move 4 is not stored: the line ends first
    };
    std::string input = "e4\ne5\nNf3\nNc6\nBb5\n";
    for (const Case& c : cases)
        input += std::string("jump ") + c.number + "\n";
    RunResult r = console(input + "quit\n");
    std::vector<std::string> b = boards(r.lines);
    std::vector<int> counts = history_counts(r.lines);
    const size_t first = 6; // the engine mode's board and the five moves
    ASSERT_EQ(b.size(), first + std::size(cases));
    ASSERT_EQ(counts.size(), b.size());
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(b[first + i], cases[i].board) << "jump " << cases[i].number;
        EXPECT_EQ(counts[first + i], cases[i].history_count) << "jump " << cases[i].number;
    }
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, SaveAppendsSanToTmpPgn)
{
    std::string dir = fresh_dir(test_dir(), {"tmp.pgn"});
    RunResult r = run_engine({"-c"},
                             "new\ne4\ne5\nNf3\nNc6\nBb5\na6\nBa4\nNf6\nO-O\nBe7\nRe1\nb5\nsave\n"
                             "new\nd4\nsave\nload tmp.pgn\nquit\n",
                             test_dir());
    EXPECT_EQ(r.exit_code, 0);
    // The file reads back as the first game.
    std::vector<std::string> b = boards(r.lines);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), "r1bqk2r/2ppbppp/p1n2n2/1p2p3/B3P3/5N2/PPPP1PPP/RNBQR1K1 w kq b6");
    // Eleven moves a line; the engine's SAN writes castling as o-o.
    EXPECT_EQ(read_file(dir + "/tmp.pgn"),
              "[Event \"Unknown\"]\ne4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 o-o Be7 Re1 \nb5 \n\n"
              "[Event \"Unknown\"]\nd4 \n\n");
}

TEST(Console, LoadReadsOneGameOfAPgnFile)
{
    std::string dir = fresh_dir(test_dir(), {});
    write_file(dir + "/games.pgn",
               "[Event \"First\"]\r\n[White \"A\"]\r\n\r\n"
               "1. e4 {a comment that\r\ngoes on} e5 2.Nf3 Nc6 {closing}1-0\r\n\r\n"
               "[Event \"Second\"]\n[White \"Tagged\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n"
               "1. O-O Kd7 *\n\n"
               "[Event \"Third\"]\n1. e4 Zz9 e5 *\n");
    RunResult r = run_engine({"-c"},
                             "load games.pgn\nundo\n]\n]\n"
                             "load games.pgn Tagged\n"
                             "load games.pgn Third\n"
                             "load nosuch.pgn\nquit\n",
                             test_dir());
    std::vector<std::string> b = boards(r.lines);
    std::vector<std::string> expected = {
        START,
        AFTER_NC6, AFTER_NF3, AFTER_NC6, // the loaded game, "undo", "]"; the second "]" has nothing
        "8/3k4/8/8/8/8/8/5RK1 w - -",    // the tagged game from its own FEN
        AFTER_E4,                        // moves up to the refused one
    };
    EXPECT_EQ(b, expected);
    EXPECT_EQ(count_prefix(r.lines, "loading games.pgn, tag "), 3);
    EXPECT_EQ(count_prefix(r.lines, "loading games.pgn, tag Tagged"), 1);
    EXPECT_EQ(count_prefix(r.lines, "loading nosuch.pgn, tag "), 1);
    EXPECT_EQ(count_prefix(r.lines, "can't parse move 'Zz9'"), 1);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, EditorReadsThroughTheInputQueue)
{
    // The editor's lines and the command after them arrive in one write, CR LF
    // ended: none is lost and "bd" still runs as a command.
    RunResult r = console("edit\r\n#\r\nw Ke1 Rh1 Ra1\r\nb ke8 ra8\r\n.\r\nbd\r\n"
                          "edit\nw Qd1 Xh1 Pz9 Pa2\nnot a colour Pb2\nw Na8 Pb9\n.\nquit\n");
    std::vector<std::string> b = boards(r.lines);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[1], "r3k3/8/8/8/8/8/8/R3K2R b KQq -");
    EXPECT_EQ(b[2], b[1]);
    // Xh1 only empties h1 (no king-side rook, so no king-side castling); Pz9
    // ends its line, so Pa2 is not put; a8's rook is replaced by a white knight.
    EXPECT_EQ(b[3], "N3k3/8/8/8/8/8/8/R2QK3 w Q -");
    EXPECT_EQ(count_prefix(r.lines, "w  Pa2 Pb2 Kc2       white, pieces"), 2);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, GetTakesTheLineOfTestEpd)
{
    std::string dir = fresh_dir(test_dir(), {});
    write_file(dir + "/test.epd",
               "; 8/8/8/8/8/8/8/K1k5 w - - id \"a1\";\n"
               " 8/8/8/8/8/8/8/K1k5 w - - id \"a1\";\n"
               "4k3/8/8/8/8/8/8/R3K3 w Q - bm Ra8; id \"a1\";\r\n"
               "4k3/8/8/8/8/8/8/4K3 w - - id \"a1\";\n"
               "P3k3/8/8/8/8/8/8/4K3 w - - id \"pawn\";\n");
    RunResult r = run_engine({"-c"}, "get a1\nget zz\nget pawn\nquit\n", test_dir());
    // A line whose board no game goes on from is refused, as "fen" refuses it.
    std::vector<std::string> expected = {START, "4k3/8/8/8/8/8/8/R3K3 w Q -", "4k3/8/8/8/8/8/8/R3K3 w Q -",
                                         "4k3/8/8/8/8/8/8/R3K3 w Q -"};
    EXPECT_EQ(boards(r.lines), expected);
    EXPECT_EQ(count_prefix(r.lines, "4k3/8/8/8/8/8/8/R3K3 w Q - bm Ra8; id \"a1\";"), 1);
    EXPECT_EQ(count_equal(r.lines, "position refused"), 1);
}

TEST(Console, SetMessages)
{
    RunResult r = console("set level 40 5:00 2\nset level 1 7.5 0\nset ss 0\nset ss 1\nset NMP_depth 4\n"
                          "set LMR_depth -2\nset ponder 0\nset nosuch 3\nset target_nps 5000\n"
                          "set hash 0\nset multipv 0\nset depth 99\nset nodes 1000\nset noise 0.5\nquit\n");
    std::vector<std::string> expected = {
        "set level to 40 moves in 300.00 seconds, inc 2.00",
        "set level to 1 moves in 7.50 seconds, inc 0.00",
        "selectivity set to OFF",
        "set default personality",
        "NMP_depth set to 4",
        "LMR_depth set to -2",
        "ponder set to 0",
        "target_nps set to 5000",
    };
    std::vector<std::string> got;
    for (const std::string& l : r.lines)
        if (l.rfind("set ", 0) == 0 || l.find(" set to ") != std::string::npos || l == "set default personality")
            got.push_back(l);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, SwapListsEveryAttackedMan)
{
    // The pawns attack each other; the kings attack nothing.
    RunResult r = console("fen 4k3/8/8/3p4/4P3/8/8/4K3 w - -\nswap\nquit\n");
    std::vector<std::string> swaps = lines_with(r.lines, "sq= ");
    ASSERT_EQ(swaps.size(), 2u);
    int e4, d5;
    ASSERT_EQ(std::sscanf(swaps[0].c_str(), "sq= e4, swap1= %d", &e4), 1) << swaps[0];
    ASSERT_EQ(std::sscanf(swaps[1].c_str(), "sq= d5, swap1= %d", &d5), 1) << swaps[1];
    // Either side wins a pawn that nothing defends.
    EXPECT_GT(e4, 0);
    EXPECT_EQ(e4, d5);
}

TEST(Console, EvaluationViews)
{
    RunResult r = console("e4\nev\nsp\nset debug 1\nbd\nquit\n");
    EXPECT_EQ(count_prefix(r.lines, "last move was 1. e2e4"), 2); // "ev" and the debug display
    EXPECT_EQ(count_equal(r.lines, "           white  black"), 3);
    // "sp" alone lists the piece-square tables.
    EXPECT_EQ(count_equal(r.lines, "Pawn1"), 1);
    EXPECT_EQ(count_equal(r.lines, "King"), 1);
}

TEST(Console, SearchesAndTheRulesWhileOneRuns)
{
    // "go 3" ends after depth 3. During the long "go" only "." acts: "new"
    // and the move e5 are ignored.
    RunResult r = console("e4\ngo 3\ngo\nnew\ne5\n.\nbd\nquit\n");
    EXPECT_EQ(count_prefix(r.lines, "Hash fill= "), 2);
    EXPECT_GE(count_prefix(r.lines, "00] 03"), 1);
    std::vector<std::string> b = boards(r.lines);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), AFTER_E4);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, GoDepthLimits)
{
    // 0 and values above 65 search to the full depth, which "." ends; 2 stops after depth 2.
    for (const char* d : {"0", "99"}) {
        RunResult r = console(std::string("go ") + d + "\n.\nquit\n");
        EXPECT_EQ(count_prefix(r.lines, "Hash fill= "), 1) << d;
    }
    RunResult r = console("go 2\nquit\n");
    EXPECT_EQ(count_prefix(r.lines, "00] 03"), 0);
    EXPECT_EQ(count_prefix(r.lines, "Hash fill= "), 1);
}

TEST(Console, QuitDuringASearchEndsTheRun)
{
    EngineProcess e({"-c"}, test_dir());
    e.send("go");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    e.send("quit");
    std::vector<std::string> rest = e.read_to_end();
    EXPECT_EQ(count_prefix(rest, "Hash fill= "), 0);
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(Console, EngineMovesArePlayed)
{
    const std::string mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";
    const std::string mated = "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - -";
    EngineProcess e({"-c"}, test_dir());
    // Self-play goes on until a search ends without a move: the mate, then
    // the mated side's empty search.
    e.send("fen " + mate_in_one);
    e.send("set depth 3");
    e.send("self");
    e.read_until("Hash fill= ");
    e.read_until("Hash fill= ");
    e.send("bd");
    std::vector<std::string> b = boards(e.read_until("black"));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), mated);
    // "mv" plays the move found, and so does every later search until one
    // ends without a move; after that "go" only searches.
    std::vector<std::string> lines;
    auto take = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
    e.send("fen " + mate_in_one);
    e.send("mv");
    take(e.read_until("Hash fill= "));
    e.send("go");
    take(e.read_until("Hash fill= "));
    e.send("fen " + mate_in_one);
    e.send("go");
    take(e.read_until("Hash fill= "));
    e.send("bd");
    e.send("quit");
    take(e.read_to_end());
    std::vector<std::string> expected = {mate_in_one, mated, mate_in_one, mate_in_one};
    EXPECT_EQ(boards(lines), expected);
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(Console, BookAndTraceFiles)
{
    std::string dir = fresh_dir(test_dir(), {"trace.txt"});
    const std::string book = std::string(ORMICK_ROOT) + "/../shared/testdata/book.bin";
    RunResult r = run_engine({"-c", "-book", book}, "book\ntrace 2\ngo 2\ntrace 0\nquit\n", test_dir());
    // The probe names the move it picks from the start position's entries.
    EXPECT_EQ(lines_with(r.lines, "selecting ").size(), 1u);
    EXPECT_NE(read_file(dir + "/trace.txt").find("SEARCH DEPTH= 1"), std::string::npos);
    EXPECT_EQ(r.exit_code, 0);
}

// The moves of a trace file as "(depth)move" words, with the blanks that
// indent the line each begins.
struct TracedMove {
    size_t indent;
    std::string text;
};

std::vector<TracedMove> traced_moves(const std::string& trace)
{
    std::vector<TracedMove> found;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find('('), indent = at;
        while (at != std::string::npos) {
            size_t end = line.find(' ', line.find(')', at));
            found.push_back({indent, line.substr(at, end - at)});
            indent = std::string::npos; // only a line's first move is indented
            at = line.find('(', end);
        }
    }
    return found;
}

TEST(Console, TraceKeepsToThePliesOfTheSearchStack)
{
    // perft leaves the game block at ply 1; three takes-back bring it to -2,
    // where e4 was traced from outside the stack. Only perft's 20 root moves
    // after 1. e4 belong in the trace, each on a line of its own at the margin.
    std::string dir = fresh_dir(test_dir(), {"trace.txt"});
    RunResult r = console("e4\ne5\nd4\nperft 1\ntrace 1\nundo\nundo\nundo\ne4\nperft 2\nquit\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(lines_with(r.lines, "visited 600 nodes ").size(), 1u);
    std::vector<TracedMove> moves = traced_moves(read_file(dir + "/trace.txt"));
    EXPECT_EQ(moves.size(), 20u);
    for (const TracedMove& m : moves) {
        EXPECT_EQ(m.indent, 0u) << m.text;
        EXPECT_EQ(m.text.find("e2e4"), std::string::npos) << m.text;
    }

    // Typed moves climb past the stack's last ply; those beyond it are not
    // traced, those on it are, one line deeper plies to the right.
    dir = fresh_dir(test_dir(), {"trace.txt"});
    const int plies = 80;
    std::string input = "trace 255\n";
    for (int i = 0; i < plies / 4; i++)
        input += "Nf3\nNf6\nNg1\nNg8\n";
    r = console(input + "quit\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(count_prefix(r.lines, "40. move Ng8"), 1);
    moves = traced_moves(read_file(dir + "/trace.txt"));
    EXPECT_GE(moves.size(), 65u); // every ply a search reaches
    EXPECT_LT(moves.size(), size_t(plies) - 4);
    for (size_t i = 1; i < moves.size(); i++)
        EXPECT_EQ(moves[i].indent, std::string::npos) << moves[i].text;
}

TEST(Console, TableOfNoEntriesStaysOff)
{
    RunResult r = run_engine({"-c", "-hash", "0"}, "set hash 2\ngo 3\npv\nquit\n", test_dir());
    EXPECT_EQ(count_prefix(r.lines, "Hash fill= "), 1);
    EXPECT_EQ(count_equal(r.lines, "PV: "), 1);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Console, EngineMoveEndsTheStoredLine)
{
    // a3 and h6 are stored, then taken back; the engine takes the queen
    // instead, so the stored h6 is out of date and "]" has nothing to replay.
    const std::string queen_hangs = "6k1/7p/8/3q4/8/8/P7/3R2K1 w - -";
    const std::string queen_taken = "6k1/7p/8/3R4/8/8/P7/6K1 b - -";
    EngineProcess e({"-c"}, test_dir());
    e.send("fen " + queen_hangs);
    e.send("a3");
    e.send("h6");
    e.send("undo");
    e.send("undo");
    e.send("set depth 3");
    e.send("mv");
    std::vector<std::string> lines = e.read_until("Hash fill= ");
    e.send("]");
    e.send("bd");
    e.send("quit");
    std::vector<std::string> rest = e.read_to_end();
    lines.insert(lines.end(), rest.begin(), rest.end());
    std::vector<std::string> b = boards(lines);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), queen_taken);
    EXPECT_EQ(count_prefix(lines, "1... move"), 0);
    EXPECT_EQ(e.wait_exit(), 0);
}
