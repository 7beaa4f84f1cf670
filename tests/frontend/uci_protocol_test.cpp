// The UCI protocol through the real program over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "knight_shuffle.h"

namespace {

// Black to move has no move and is not in check.
constexpr const char* STALEMATE_FEN = "7k/5Q2/6K1/8/8/8/8/8 b - -";

// Built from the ORMICK_ROOT macro, so the book is looked for one level above that root, under
// shared. Both book tests pass this path to the engine as the OwnBook_File value.
const std::string book_path = std::string(ORMICK_ROOT) + "/../shared/testdata/book.bin";

} // namespace

// Pins the order, spelling, defaults and ranges of the whole "uci" answer. An option that is
// added, moved or given another default in the engine needs the same change in the list below.
TEST(UciProtocol, UciReplyIsExact)
{
    RunResult r = run_engine({}, "uci\nquit\n", test_dir());
    // Keeps the lines from the first "id name" to the end of the output. The flag latches:
    // start-up lines before it are dropped, but a stray line after "uciok" is kept and makes the
    // size check fail.
    std::vector<std::string> reply;
    bool in_reply = false;
    for (const std::string& l : r.lines) {
        in_reply = in_reply || l.rfind("id name", 0) == 0;
        if (in_reply)
            reply.push_back(l);
    }
    // The strength limit's maximum comes from the speed calibration, when the
    // engine printed one: 150 ln(rate) + 1128.
    std::vector<std::string> calibration = lines_with(r.lines, "info string et= ");
    // Stays 0 when no calibration line was printed. The UCI_Elo entry is then built with 0 but
    // skipped in the loop, so only its presence counts, through the size check.
    int max_elo = 0;
    if (!calibration.empty()) {
        double et, nps;
        // An assertion, not an expectation, because nps has no value unless both numbers were
        // read.
        ASSERT_EQ(std::sscanf(calibration[0].c_str(), "info string et= %lf, calibration nps= %lf", &et, &nps), 2);
        // For a rate of 1,000,000 the logarithm is about 13.816, so 150 times it plus 1128 is
        // about 3200.3, cut to 3200.
        max_elo = int(150 * std::log(nps) + 1128);
    }
    std::vector<std::string> expected = {
        "id name Ormick 5.50",
        "id author Pellacott",
        "option name ConfigFilePath type string default ",
        "option name Hash type spin default 64 min 0 max 32768",
        "option name Threads type spin default 1 min 1 max 160",
        "option name Clear_Hash type button",
        "option name NN_File type string default embedded",
        "option name Use_NN_eval type check default true",
        "option name OwnBook type check default false",
        "option name OwnBook_File type string default ",
        "option name OwnBook_Depth type spin default 24 min 0 max 60",
        "option name OwnBook2_File type string default ",
        "option name OwnBook2_Depth type spin default 0 min 0 max 60",
        "option name OwnBook_Variety type spin default 25 min 0 max 100",
        "option name SyzygyPath type string default ",
        "option name SyzygyProbeDepth6 type spin default 1 min -5 max 100",
        "option name Log type check default false",
        "option name Ponder type check default true",
        "option name MultiPV type spin default 1 min 1 max 255",
        "option name UCI_Chess960 type check default false",
        "option name MoveOverhead type spin default 50 min 0 max 5000",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default " + std::to_string(max_elo) + " min 1500 max "
            + std::to_string(max_elo),
        "option name Contempt type spin default 0 min -150 max 150",
        "option name Selectivity type spin default 100 min 0 max 200",
        "uciok",
    };
    // Must stop the test on a mismatch, since the loop indexes reply by the size of expected.
    ASSERT_EQ(reply.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        if (expected[i].rfind("option name UCI_Elo", 0) == 0 && calibration.empty())
            continue; // no calibration printed: nothing to check the maximum against
        // The rounding of the printed rate may move the maximum by one.
        if (expected[i].rfind("option name UCI_Elo", 0) == 0) {
            // This entry is compared by its numbers, as the text built from max_elo could differ
            // by one. The default must equal the maximum exactly, because both come from the same
            // engine line; only the distance to the value computed here has a tolerance.
            int d1, lo, hi;
            ASSERT_EQ(std::sscanf(reply[i].c_str(), "option name UCI_Elo type spin default %d min %d max %d", &d1, &lo,
                                  &hi),
                      3);
            EXPECT_EQ(d1, hi);
            EXPECT_EQ(lo, 1500);
            EXPECT_LE(std::abs(hi - max_elo), 1) << reply[i];
            continue;
        }
        EXPECT_EQ(reply[i], expected[i]);
    }
    EXPECT_EQ(r.exit_code, 0);
}

TEST(UciProtocol, OptionValuesAreClampedInTheListing)
{
    // Each line tries one parsing rule: numbers out of range go to the nearest bound (300 becomes
    // 255), "12abc" counts as 12, "TRUE" switches off while "untrue" switches on, and the double
    // blank inside the file name is kept although extra blanks around names and values are not.
    // The closing "uci" lists the values that resulted.
    RunResult r = run_engine({},
                             "setoption name Threads value 0\n"
                             "setoption name MultiPV value 300\n"
                             "setoption name UCI_Elo value 1000\n"
                             "setoption name Ponder value TRUE\n"
                             "setoption name UCI_Chess960 value untrue\n"
                             "setoption name Contempt value -1000\n"
                             "setoption name Selectivity value 12abc\n"
                             "setoption name OwnBook_File value my@book  file.bin\n"
                             "setoption name   MoveOverhead   value   77\n"
                             "setoption value 5 name MultiPV\n"
                             "setoption name NoSuchOption value 1\n"
                             "setoption name Hash value 1\n"
                             "setoption name Clear_Hash\n"
                             "uci\nquit\n",
                             test_dir());
    // Two groups in one list: the first 12 entries are the messages in the order of the commands,
    // the remaining 9 are option lines from the listing. A message added or removed here changes
    // the 12 used twice below.
    std::vector<std::string> expected_lines = {
        "info string Threads set to 1",
        "info string MultiPV set to 255",
        "info string UCI_Elo set to 1500",
        "info string Ponder set to 0",
        "info string UCI_Chess960 set to 1",
        "info string Contempt set to -150",
        "info string Selectivity set to 12",
        "info string OwnBook_File set to 'my@book  file.bin'",
        "info string MoveOverhead set to 77",
        "info string Hash set to 1",
        "info string allocated 1 Mbytes for hash table",
        "info string Hash table cleared",
        "option name Hash type spin default 1 min 0 max 32768",
        "option name Threads type spin default 1 min 1 max 160",
        "option name OwnBook_File type string default my@book  file.bin",
        "option name Ponder type check default false",
        "option name MultiPV type spin default 255 min 1 max 255",
        "option name UCI_Chess960 type check default true",
        "option name MoveOverhead type spin default 77 min 0 max 5000",
        "option name Contempt type spin default -150 min -150 max 150",
        "option name Selectivity type spin default 12 min 0 max 200",
    };
    std::vector<std::string> messages = lines_with(r.lines, "info string");
    // Messages come in command order; nothing for the unusable or unknown lines.
    std::vector<std::string> wanted_messages(expected_lines.begin(), expected_lines.begin() + 12);
    auto first = std::find(messages.begin(), messages.end(), wanted_messages[0]); // after the start-up lines
    // Taking all messages up to the end also catches an unwanted one, such as an answer to
    // NoSuchOption. If the first message is missing, the range is empty and the comparison fails.
    std::vector<std::string> got(first, messages.end());
    EXPECT_EQ(got, wanted_messages);
    for (size_t i = 12; i < expected_lines.size(); i++)
        EXPECT_EQ(lines_with(r.lines, expected_lines[i]).size(), 1u) << expected_lines[i];
    // Checked apart from the others and only up to "max", as the maximum depends on the
    // calibration and is not known here.
    std::vector<std::string> elo = lines_with(r.lines, "option name UCI_Elo type spin default 1500 min 1500 max");
    EXPECT_EQ(elo.size(), 1u);
}

// The hashfull figure of the search's last depth-10 PV line: the fill of the
// table, so 0 exactly when nothing was stored in it.
static int hashfull_at_depth_10(const std::vector<std::string>& lines)
{
    // -1 means that no suitable line was found, which the caller must tell apart from a real fill
    // of 0.
    int fill = -1;
    for (const std::string& l : lines_with(lines, "info depth 10 ")) {
        size_t at = l.find(" hashfull ");
        // Lines without a fill or without a PV are passed over, and each match overwrites the one
        // before, so the last one counts. The 10 added below is the length of " hashfull " with
        // both blanks; stoi stops at the blank after the number.
        if (at != std::string::npos && l.find(" pv ") != std::string::npos)
            fill = std::stoi(l.substr(at + 10));
    }
    return fill;
}

TEST(UciProtocol, HashSizeZeroSwitchesTheTableOffUntilASizeIsGiven)
{
    struct Case {
        int mb;
        bool filled;
    };
    // The order matters, as all cases run in one process: the second 0 comes after a search that
    // filled a table, so leftovers of it would show, and each size after a 0 must bring the table
    // back.
    const Case cases[] = {{0, false}, {1, true}, {0, false}, {16, true}};
    EngineProcess e({}, test_dir());
    // Sent once; the position has to survive the searches and the changes of table size.
    e.send("position startpos");
    for (const Case& c : cases) {
        e.send("setoption name Hash value " + std::to_string(c.mb));
        // "readyok" marks the point by which the option's messages must have been printed, so the
        // lines read up to it hold the allocation message.
        e.send("isready");
        std::vector<std::string> set = e.read_until("readyok");
        EXPECT_EQ(lines_with(set, "info string allocated " + std::to_string(c.mb) + " Mbytes").size(), 1u);
        e.send("go depth 10");
        int fill = hashfull_at_depth_10(e.read_until("bestmove"));
        ASSERT_GE(fill, 0) << "no depth-10 line with Hash " << c.mb;
        if (c.filled)
            EXPECT_GT(fill, 0) << "Hash " << c.mb;
        else
            EXPECT_EQ(fill, 0) << "Hash " << c.mb;
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(UciProtocol, PositionsWithoutAMoveAnswer0000AtOnce)
{
    // Four roots without a playable move, each with another form of "go": stalemate, no black
    // king, two white kings, and a back-rank mate reached through the move list. The bare "go" has
    // no limit at all and must still be answered.
    RunResult r = run_engine({},
                             "position fen " + std::string(STALEMATE_FEN) + "\n"
                             "go wtime 1000 btime 1000\n"
                             "position fen 8/8/8/8/8/8/8/K7 w - -\n"
                             "go depth 3\n"
                             "position fen 8/8/8/8/8/8/8/KK5k w - -\n"
                             "go\n"
                             "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - moves a1a8\n"
                             "go movetime 1000\nquit\n",
                             test_dir());
    // Comparing the whole list checks the count and the exact text together, so a missing answer
    // or anything after "0000" fails.
    EXPECT_EQ(lines_with(r.lines, "bestmove"), std::vector<std::string>(4, "bestmove 0000"));
    EXPECT_TRUE(lines_with(r.lines, "info depth").empty());
    EXPECT_EQ(r.exit_code, 0);
}

TEST(UciProtocol, HeldReportsWaitForStopOrPonderhit)
{
    // Needs a live process rather than run_engine, because each step depends on what the engine
    // has or has not said before the next command is sent.
    EngineProcess e({}, test_dir());
    e.send("position fen " + std::string(STALEMATE_FEN));
    // An infinite search that ends by itself keeps its report until "stop",
    // and the engine keeps answering meanwhile.
    e.send("go infinite");
    e.send("isready");
    std::vector<std::string> lines = e.read_until("readyok");
    EXPECT_TRUE(lines_with(lines, "bestmove").empty());
    // Options wait for the end of the search, its report included.
    e.send("setoption name Threads value 4");
    // Two options are sent so that the check after "stop" can also show that waiting options are
    // applied in the order they came.
    e.send("setoption name MultiPV value 3");
    e.send("isready");
    lines = e.read_until("readyok");
    EXPECT_TRUE(lines_with(lines, "info string").empty());
    e.send("stop");
    lines = e.read_until("bestmove");
    EXPECT_EQ(lines.back(), "bestmove 0000");
    e.send("isready");
    lines = e.read_until("readyok");
    EXPECT_EQ(lines_with(lines, "info string"),
              (std::vector<std::string>{"info string Threads set to 4", "info string MultiPV set to 3"}));

    // The same holding back for a ponder search, released by "ponderhit" in place of "stop".
    e.send("go ponder");
    e.send("isready");
    lines = e.read_until("readyok");
    EXPECT_TRUE(lines_with(lines, "bestmove").empty());
    e.send("ponderhit");
    lines = e.read_until("bestmove");
    EXPECT_EQ(lines.back(), "bestmove 0000");
    // With the search over, an option is answered without another "stop". The value is already 4,
    // and the message is expected all the same.
    e.send("setoption name Threads value 4");
    lines = e.read_until("info string Threads");
    EXPECT_EQ(lines.back(), "info string Threads set to 4");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(UciProtocol, BookMoveAnswersWithoutASearch)
{
    RunResult r = run_engine({},
                             "setoption name OwnBook value true\n"
                             "setoption name OwnBook_File value " + book_path + "\n"
                             "position startpos moves e2e4\n"
                             "go wtime 1000 btime 1000\nquit\n",
                             test_dir());
    // The move itself is not fixed in the test: it is read from the engine's own message and then
    // required as the only "bestmove".
    std::vector<std::string> book = lines_with(r.lines, "info string book move is ");
    ASSERT_EQ(book.size(), 1u);
    std::string move = book[0].substr(std::string("info string book move is ").size());
    EXPECT_EQ(lines_with(r.lines, "bestmove"), std::vector<std::string>{"bestmove " + move});
}

TEST(UciProtocol, MovesAreReadUpToTheFirstBadToken)
{
    // The book shows which position the engine has: the one after 1. e4, so
    // the tokens after "zz" were not made.
    std::string set_up = "setoption name OwnBook value true\nsetoption name OwnBook_File value " + book_path + "\n";
    RunResult good = run_engine({}, set_up + "position startpos moves e2e4\ngo\nquit\n", test_dir());
    RunResult bad = run_engine({}, set_up + "position startpos moves e2e4 zz e7e5 g1f3\ngo\nquit\n", test_dir());
    // The list of book moves is compared, not the move chosen from it, so the test does not depend
    // on the choice. Had "zz" just been skipped, e7e5 and g1f3 would have been made too and the
    // list would belong to another position.
    std::vector<std::string> want = lines_with(good.lines, "info string ( book moves are:");
    // Without this, two runs that both print no list would compare equal and pass.
    ASSERT_EQ(want.size(), 1u);
    EXPECT_EQ(lines_with(bad.lines, "info string ( book moves are:"), want);
}

TEST(UciProtocol, InputIsReadInWholeLines)
{
    // Here write passes the bytes as given, while send is used for whole commands without a line
    // end of their own.
    EngineProcess e({}, test_dir());
    // A command split across two reads runs once.
    e.write("isr");
    // The pause gives the engine time to read the first part alone; without it both parts could
    // arrive in one read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e.write("eady\n");
    e.read_until("readyok");
    // CR LF, empty lines, leading blanks, two commands in one write.
    e.write("\n\r\n   \nisready\r\n  isready\nisready\n\n");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(e.read_until("readyok").back(), "readyok");
    // Bare and cut-off commands, garbage.
    e.write("position\nposition fen\nposition moves e2e4\nposition startpos moves\n");
    e.write("setoption\nsetoption name\nsetoption value\n\x01\x02\xff garbage\ndebug on\n");
    // Sets a root that is answered at once, so the two "go" commands, one with its number missing,
    // end without a real search. Their answers also show that the engine still works after the
    // broken lines above.
    e.send("position fen " + std::string(STALEMATE_FEN));
    e.write("go wtime\ngo\n");
    EXPECT_EQ(e.read_until("bestmove").back(), "bestmove 0000");
    EXPECT_EQ(e.read_until("bestmove").back(), "bestmove 0000");
    // A 6,000-character line is one command, whose file name, too long for
    // the option, is refused.
    std::string long_value(6000, 'x');
    // "isready" is joined to the name without a line end, so it belongs to the value. A "readyok"
    // would mean that the tail of the line had been taken for a command.
    e.write("setoption name OwnBook_File value " + long_value + "isready\n");
    e.send("position startpos moves" + knight_shuffle(1000));
    e.send("quit");
    // The earlier "readyok" lines were already consumed by read_until, so the rest holds only what
    // came after the second "bestmove".
    std::vector<std::string> rest = e.read_to_end();
    EXPECT_TRUE(lines_with(rest, "info string OwnBook_File set to").empty());
    EXPECT_EQ(lines_with(rest, "info string OwnBook_File refused: longer than 1023 characters").size(), 1u);
    EXPECT_TRUE(lines_with(rest, "readyok").empty());
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(UciProtocol, EndOfInputActsAsQuit)
{
    // The second "isready" has no line end and there is no "quit": the end of input must complete
    // the last line, and the engine must then exit with code 0.
    RunResult r = run_engine({}, "isready\nisready", test_dir());
    EXPECT_EQ(lines_with(r.lines, "readyok").size(), 2u);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(UciProtocol, UciTurnsConsoleModeIntoUciMode)
{
    // The same command is sent before and after "uci", so the single "readyok" shows that the
    // switch happened in between.
    RunResult r = run_engine({"-c"}, "isready\nuci\nisready\nquit\n", test_dir());
    std::vector<std::string> ready = lines_with(r.lines, "readyok");
    EXPECT_EQ(ready.size(), 1u) << "isready is a UCI command only";
    EXPECT_EQ(lines_with(r.lines, "uciok").size(), 1u);
    EXPECT_EQ(r.exit_code, 0);
}
