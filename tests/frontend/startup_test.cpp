// The start-up and the command-line switches, through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"

namespace {

// The table size that the run announced, or -1.
int allocated_mb(const std::vector<std::string>& lines)
{
    // The first matching line decides. Zero is a real size here (a negative -hash gives it), so a
    // missing line is told apart by -1.
    for (const std::string& l : lines) {
        int mb;
        // The result of sscanf counts conversions only: 1 means that the number was read, while
        // the words after it are not checked.
        if (std::sscanf(l.c_str(), "info string allocated %d Mbytes for hash table", &mb) == 1)
            return mb;
    }
    return -1;
}

// Compares whole lines, so an expected text must be complete: "option name Threads" alone would
// not match the line that begins with it.
bool has_line(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (const std::string& l : lines)
        if (l == wanted)
            return true;
    return false;
}

} // namespace

TEST(StartUp, PlainStartGreetsFirstAndQuits)
{
    RunResult r = run_engine({}, "quit\n", test_dir());
    // An ASSERT, since lines[0] below must not be read from an empty list.
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], "info string Hello from Ormick 5.50");
    EXPECT_EQ(allocated_mb(r.lines), 64);
    EXPECT_EQ(r.exit_code, 0);
}

// Depths 7 to 12 double the table at each step from 1 MB: depth 8 gives 2, 10 gives 8, 12 gives
// 32. Node limits take 1 MB for every 32000 nodes, rounded up to a power of two: 100000 / 32000 =
// 3.1 gives 4, and 32001 already gives 2. The largest limit in the table ends at 64.
TEST(StartUp, HashSizeForDepthAndNodeLimits)
{
    // Order matters where two switches set the size: "-hash 300 -d 9" ends with the 4 of the
    // depth, "-d 13 -hash 3" with the 3 of -hash. A depth of 20 leaves an earlier size alone, be
    // it 512 from -hash or 4 from -n. A negative -hash is taken as 0, not refused.
    struct Case {
        std::vector<std::string> switches;
        int mb;
    } cases[] = {
        {{}, 64},
        {{"-d", "10"}, 8},
        {{"-d", "5"}, 1},
        {{"-d", "7"}, 1},
        {{"-d", "8"}, 2},
        {{"-d", "12"}, 32},
        {{"-d", "13", "-hash", "3"}, 3},
        {{"-n", "100000", "-d", "20"}, 4},
        {{"-d", "20", "-n", "100000"}, 4},
        {{"-d", "5", "-n", "100000"}, 4},
        {{"-hash", "512", "-d", "20"}, 512},
        {{"-n", "32000"}, 1},
        {{"-n", "32001"}, 2},
        {{"-n", "1024000"}, 32},
        {{"-n", "1024001"}, 64},
        {{"-n", "50000000", "-hash", "8"}, 64},
        {{"-hash", "300", "-d", "9"}, 4},
        {{"-hash", "-5"}, 0},
    };
    for (Case& c : cases) {
        std::vector<std::string> sw = c.switches;
        // With no commands on its input the run needs a mode that ends by itself. It goes last so
        // that the switches under test keep their order, and into a copy so that the message shows
        // only those of the case.
        sw.push_back("-mkconfig");
        RunResult r = run_engine(sw, "", test_dir());
        std::string shown;
        for (const std::string& s : c.switches)
            shown += s + " ";
        EXPECT_EQ(allocated_mb(r.lines), c.mb) << shown;
        EXPECT_EQ(r.exit_code, 0) << shown;
    }
}

// Each refusal says why in one line; nothing else is printed.
TEST(StartUp, RefusedAndIncompleteSwitchesExitWithOne)
{
    // This line comes only once the switch's own arguments have passed. A rate of 0.008 is still
    // accepted and reaches it, while 0.01 is stopped earlier with a message about the rate.
    const std::string refusal = "Need to compile with 'make ttune'";
    struct Case {
        std::vector<std::string> switches;
        std::vector<std::string> output;
        int exit_code;
    } cases[] = {
        {{"-tune", "f.epd", "0.01", "5"}, {"info string -tune needs a rate of at most 0.008, not \"0.01\""}, 1},
        {{"-tune", "f.epd", "0.005", "0"}, {"info string -tune needs a count of at least 1, not \"0\""}, 1},
        {{"-tune", "f.epd", "0.005"}, {"info string -tune needs a count"}, 1},
        {{"-tune2", "f.epd"}, {"info string -tune2 needs a rate"}, 1},
        {{"-tune4"}, {"info string -tune4 needs a file name"}, 1},
        {{"-tune", "f.epd", "fast", "5"}, {"info string -tune needs a rate, not \"fast\""}, 1},
        {{"-tune", "f.epd", "0.005", "5"}, {refusal}, 1},
        {{"-tune3", "f.epd", "0.008", "5", "1"}, {refusal}, 1},
        {{"-tune4", "f.epd", "0.001", "2", "-hash", "8"}, {refusal}, 1},
        {{"-mktraindata", "f.epd", "3"}, {refusal}, 1},
        {{"-mktraindata", "f.epd"}, {"info string -mktraindata needs a count"}, 1},
        {{"-d", "5", "-scan_pgn9"}, {"info string -scan_pgn9 needs a file name"}, 1},
    };
    for (Case& c : cases) {
        RunResult r = run_engine(c.switches, "quit\n", test_dir());
        std::string shown;
        for (const std::string& s : c.switches)
            shown += s + " ";
        EXPECT_EQ(r.lines, c.output) << shown;
        EXPECT_EQ(r.exit_code, c.exit_code) << shown;
    }
}

// A switch that takes a value, as the last word or with a value of another
// kind, ends the run before it starts, naming the switch and what it needs:
// the engine would otherwise run with a setting that was not asked for.
TEST(StartUp, SwitchWithoutItsValueOrWithABadOneEndsTheRun)
{
    // The second text is the end of the expected message, word for word, so a changed wording in
    // the program must be changed here too.
    const std::vector<std::pair<std::string, std::string>> needs = {
        {"-noise", "a number of seconds"}, {"-cfg", "a file name"},
        {"-d", "a depth"},                 {"-t", "a number of seconds"},
        {"-n", "a number of nodes"},       {"-nps", "a number of nodes per second"},
        {"-hash", "a size in MB"},         {"-threads", "a number of threads"},
        {"-book", "a file name"},          {"-tbpath", "a folder list"},
        {"-o", "a file name"},             {"-anepd", "a file name"},
        {"-scan_pgn1", "a file name"},     {"-scan_pgn4", "a file name"},
        {"-mkbook", "a file name"},        {"-mktune1", "a file name"},
        {"-mktune2", "a file name"},       {"-mktraindata", "a file name"},
    };
    for (const auto& [name, what] : needs) {
        // Alone, and last after switches that are fine.
        for (std::vector<std::string> sw : {std::vector<std::string>{name}, {"-uci", "-hash", "16", name}}) {
            // The input holds real commands on purpose: an engine that started after all would
            // answer "uci", and the extra lines would break the comparison with the single
            // expected one.
            RunResult r = run_engine(sw, "uci\nquit\n", test_dir());
            EXPECT_EQ(r.lines, std::vector<std::string>{"info string " + name + " needs " + what})
                << sw.size() << " words, " << name << " last";
            EXPECT_EQ(r.exit_code, 1) << name << " last";
        }
    }
    // What counts as a number depends on the switch: 5.5 is refused as a depth, yet 2.5 passes as
    // a time further down. Trailing letters ("1s"), an empty word and "nan" are refused as well.
    struct Bad {
        std::vector<std::string> switches;
        std::string line;
    } bad[] = {
        {{"-d", "abc"}, "info string -d needs a depth, not \"abc\""},
        {{"-d", "5.5"}, "info string -d needs a depth, not \"5.5\""},
        {{"-t", "1s"}, "info string -t needs a number of seconds, not \"1s\""},
        {{"-n", "many"}, "info string -n needs a number of nodes, not \"many\""},
        {{"-nps", "nan"}, "info string -nps needs a number of nodes per second, not \"nan\""},
        {{"-hash", "abc"}, "info string -hash needs a size in MB, not \"abc\""},
        {{"-threads", ""}, "info string -threads needs a number of threads, not \"\""},
        // The value forgotten: the next switch is not taken for it.
        {{"-hash", "-threads", "4"}, "info string -hash needs a size in MB, not \"-threads\""},
        {{"-log", "-noise", "-quiet"}, "info string -noise needs a number of seconds, not \"-quiet\""},
    };
    // As above, the whole output must be the one line, so neither a greeting nor an answer to
    // "uci" may appear.
    for (const Bad& b : bad) {
        RunResult r = run_engine(b.switches, "uci\nquit\n", test_dir());
        std::string shown;
        for (const std::string& s : b.switches)
            shown += s + " ";
        EXPECT_EQ(r.lines, std::vector<std::string>{b.line}) << shown;
        EXPECT_EQ(r.exit_code, 1) << shown;
    }
    // Numbers in every form the switches take still start the engine.
    RunResult r = run_engine({"-d", " 7", "-t", "2.5", "-n", "1e5", "-noise", "0.5", "-hash", "-3", "-threads", "+2"},
                             "uci\nquit\n", test_dir());
    // A leading blank, a fraction, an exponent, a minus and a plus sign all pass. The answer to
    // "uci" shows that the engine really started.
    EXPECT_TRUE(has_line(r.lines, "uciok"));
    // "+2" was read as 2 and not replaced by the default of 1.
    EXPECT_TRUE(has_line(r.lines, "option name Threads type spin default 2 min 1 max 160"));
    EXPECT_EQ(r.exit_code, 0);
}

TEST(StartUp, PathSwitchesHoldLongNamesAndRefuseLongerOnes)
{
    // A cut name would open another file: the run is refused instead.
    const std::string longest(1023, 'x'), too_long(1024, 'x');
    // One character over the limit is enough for the refusal. The full comparison also shows that
    // the run printed nothing else, so it stopped before the start-up.
    for (std::string sw : {"-cfg", "-book", "-tbpath", "-o", "-anepd", "-scan_pgn2", "-mkbook", "-mktune2"}) {
        RunResult r = run_engine({sw, too_long}, "quit\n", test_dir());
        EXPECT_EQ(r.lines, std::vector<std::string>{"info string " + sw + " refused: longer than 1023 characters"});
        EXPECT_EQ(r.exit_code, 1) << sw;
    }
    // Only these two are tried at full length, because their values can be read back whole from
    // the option listing. The files need not exist: the engine still ends with 0.
    RunResult r = run_engine({"-book", longest, "-tbpath", longest}, "uci\nquit\n", test_dir());
    EXPECT_TRUE(has_line(r.lines, "option name OwnBook_File type string default " + longest));
    EXPECT_TRUE(has_line(r.lines, "option name SyzygyPath type string default " + longest));
    EXPECT_EQ(r.exit_code, 0);
}

TEST(StartUp, LaterModeSwitchOverridesATuningSwitch)
{
    // Not refused, but the tuning switch's Hash 0 stays in force.
    RunResult r = run_engine({"-tune", "f.epd", "0.005", "5", "-mkconfig"}, "", test_dir());
    // Zero differs both from the default of 64 and from the -1 that allocated_mb returns when no
    // size was announced, so it can only come from the tuning switch.
    EXPECT_EQ(allocated_mb(r.lines), 0);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(StartUp, SwitchesShowInTheOptionListing)
{
    // Thread counts outside 1 to 160 are moved to the nearer end: 500 becomes 160 and 0 becomes 1.
    // Of two opposite switches the later one wins, which is why both orders of -quiet and -log are
    // listed.
    struct Case {
        std::vector<std::string> switches;
        std::vector<std::string> expected;
    } cases[] = {
        {{"-threads", "500", "-book", "my@book.bin", "-tbpath", "/tb/a;/tb/b"},
         {"option name Threads type spin default 160 min 1 max 160",
          "option name OwnBook_File type string default my@book.bin",
          "option name SyzygyPath type string default /tb/a;/tb/b"}},
        {{"-threads", "0"}, {"option name Threads type spin default 1 min 1 max 160"}},
        {{"-quiet", "-log"}, {"option name Log type check default true"}},
        {{"-log", "-quiet"}, {"option name Log type check default false"}},
        {{"-use_hce"}, {"option name Use_NN_eval type check default false"}},
        {{"-use_hce", "-use_nn"}, {"option name Use_NN_eval type check default true"}},
        // 150 ln(1000) + 1128 = 2164.2
        {{"-nps", "1000"},
         {"Elo= 2164", "option name UCI_LimitStrength type check default true"}},
        // A switch's value word is tested against the rows below it only:
        // "-use_hce" as the file of -book also acts as itself, "-log" does not.
        {{"-book", "-use_hce"},
         {"option name OwnBook_File type string default -use_hce",
          "option name Use_NN_eval type check default false"}},
        {{"-book", "-log"},
         {"option name OwnBook_File type string default -log", "option name Log type check default false"}},
    };
    for (Case& c : cases) {
        // The answer to "uci" prints each option's value in force as its default, which makes the
        // effect of a switch visible from outside.
        RunResult r = run_engine(c.switches, "uci\nquit\n", test_dir());
        std::string shown;
        for (const std::string& s : c.switches)
            shown += s + " ";
        // The expected lines are looked for one at a time, so their order and the other lines of
        // the listing do not matter.
        for (const std::string& e : c.expected)
            EXPECT_TRUE(has_line(r.lines, e)) << shown << ": " << e;
        EXPECT_EQ(r.exit_code, 0) << shown;
    }
}

TEST(StartUp, LogSwitchStartsAFreshLogInTheWorkingDirectory)
{
    EngineProcess e({"-log"}, test_dir());
    std::string log_path = e.directory() + "/ormick.log";
    e.send("isready");
    // Waiting for the answer before "quit" makes sure that the command was carried out and its
    // reply had a chance to be logged.
    e.read_until("readyok");
    e.send("quit");
    // The log is read only after the process has ended; before that, its last lines might not have
    // reached the file.
    EXPECT_EQ(e.wait_exit(), 0);
    std::ifstream log(log_path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);)
        lines.push_back(l);
    // Lines printed before the log was opened are not in it.
    EXPECT_FALSE(has_line(lines, "info string Hello from Ormick 5.50"));
    // Commands stand in the log behind "CMD: ", while the engine's replies stand there as they
    // were printed.
    EXPECT_TRUE(has_line(lines, "CMD: isready"));
    EXPECT_TRUE(has_line(lines, "readyok"));
    EXPECT_TRUE(has_line(lines, "CMD: quit"));
}

TEST(StartUp, ConfigurationFileOfTheCfgSwitch)
{
    std::string cfg = std::string(::testing::TempDir()) + "ormick_startup.cfg";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the engine opens it. The text has the equals sign both with and without blanks around it.
    std::ofstream(cfg) << "Hash = 2\nMultiPV = 4\nOwnBook_Depth=70\n";
    RunResult r = run_engine({"-cfg", cfg}, "uci\nquit\n", test_dir());
    EXPECT_TRUE(has_line(r.lines, "info string loading parameters from " + cfg));
    EXPECT_TRUE(has_line(r.lines, "info string allocated 2 Mbytes for hash table"));
    EXPECT_TRUE(has_line(r.lines, "option name Hash type spin default 2 min 0 max 32768"));
    EXPECT_TRUE(has_line(r.lines, "option name MultiPV type spin default 4 min 1 max 255"));
    // The file's 70 is above the option's maximum and is brought down to 60 rather than dropped,
    // which would show another default.
    EXPECT_TRUE(has_line(r.lines, "option name OwnBook_Depth type spin default 60 min 0 max 60"));
}

TEST(StartUp, ConfigurationFileSavedWithAByteOrderMark)
{
    std::string cfg = std::string(::testing::TempDir()) + "ormick_bom.cfg";
    // Binary mode keeps the line ends exactly as written; in text mode Windows would add another
    // carriage return to each. The mark stands directly before "Hash", so a reader that took it as
    // part of the name would miss the option. The last hex escape ends at the H only because H is
    // no hex digit.
    std::ofstream(cfg, std::ios::binary) << "\xEF\xBB\xBFHash = 2\r\nThreads = 3\r\n";
    RunResult r = run_engine({"-cfg", cfg}, "uci\nquit\n", test_dir());
    // 2 instead of the default 64 proves that the first key was recognised behind the mark.
    EXPECT_TRUE(has_line(r.lines, "info string allocated 2 Mbytes for hash table"));
    EXPECT_TRUE(has_line(r.lines, "option name Threads type spin default 3 min 1 max 160"));
    EXPECT_EQ(r.exit_code, 0);
}

TEST(StartUp, NetworkFileThatCannotBeUsedAtStartUp)
{
    // A file that cannot be opened leaves no network: the program ends. One
    // that opens but holds no usable network gives way to the built-in one.
    std::string junk = std::string(::testing::TempDir()) + "ormick_junk.nn";
    // A hundred zero bytes: the file exists and opens, so the failure comes from its content.
    std::ofstream(junk) << std::string(100, '\0');
    struct Case {
        std::string file;
        std::string message;
        bool embedded;
        int exit_code;
    } cases[] = {
        {"/nonexistent/ormick.nn", "info string can't open /nonexistent/ormick.nn", false, 1},
        {junk, "info string can't load " + junk, true, 0},
    };
    std::string cfg = std::string(::testing::TempDir()) + "ormick_network.cfg";
    for (Case& c : cases) {
        // Opening the stream empties the file, so each pass leaves just its own NN_File line.
        std::ofstream(cfg) << "NN_File = " << c.file << "\n";
        // -mkconfig ends the run that gets through the start-up, as no "quit" is sent. The exit
        // code therefore tells a start that went on (0) from one that broke off (1).
        RunResult r = run_engine({"-cfg", cfg, "-mkconfig"}, "", test_dir());
        EXPECT_TRUE(has_line(r.lines, c.message)) << c.file;
        // Checked in both directions: when the file cannot be opened, the built-in network must
        // not be announced.
        EXPECT_EQ(has_line(r.lines, "info string using embedded network"), c.embedded) << c.file;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.file;
    }
}

TEST(StartUp, ToolModesRunAndEndTheProgram)
{
    const std::string pgn = std::string(ORMICK_ROOT) + "/../shared/testdata/games.pgn";
    RunResult book = run_engine({"-mkbook", pgn}, "", test_dir());
    EXPECT_EQ(book.exit_code, 0);
    // The tools write to relative names, which land in the run's working directory below the
    // temporary folder. The full path is built here to open the results.
    std::string dir = std::string(::testing::TempDir()) + test_dir();
    EXPECT_TRUE(std::ifstream(dir + "/tmp_book.bin").good());
    RunResult scan = run_engine({"-scan_pgn3", pgn, "-o", "positions.epd"}, "", test_dir());
    EXPECT_EQ(scan.exit_code, 0);
    std::ifstream positions(dir + "/positions.epd");
    std::string first;
    // An existing but empty file would not do: the first line must be readable and hold text.
    EXPECT_TRUE(std::getline(positions, first) && !first.empty());
    const std::string epd = std::string(ORMICK_ROOT) + "/../shared/testdata/openings.epd";
    RunResult tune = run_engine({"-n", "2000", "-mktune2", epd, "-o", "tune.epd"}, "", test_dir());
    EXPECT_EQ(tune.exit_code, 0);
    std::ifstream labelled(dir + "/tune.epd");
    // The result of getline is tested first: if the file did not open, "first" would still hold
    // the line from the scan above.
    EXPECT_TRUE(std::getline(labelled, first) && first.find(" sc ") != std::string::npos) << first;
}

// The nodes of the last PV line before a search's "bestmove".
static double nodes_of_search(const std::vector<std::string>& lines)
{
    // Each match overwrites the one before, so the last line wins. Without any, -1 is returned,
    // which fails the lower bounds of the callers.
    double nodes = -1;
    for (const std::string& l : lines_with(lines, "info depth ")) {
        // The blanks around the word keep it from matching inside another one. They also make it 7
        // characters long, hence the offset below; stod then stops at the blank after the number.
        size_t at = l.find(" nodes ");
        if (at != std::string::npos)
            nodes = std::stod(l.substr(at + 7));
    }
    return nodes;
}

TEST(StartUp, NodeRateSwitchLimitsEverySearch)
{
    EngineProcess e({"-nps", "200000"}, test_dir());
    e.send("isready");
    // Reading up to "readyok" collects all start-up lines, among them the Elo and the calibration
    // result needed below.
    std::vector<std::string> start = e.read_until("readyok");
    ASSERT_TRUE(has_line(start, "Elo= 2958")); // 150 ln(200000) + 1128 = 2958.9
    double calibration = 0, et;
    std::vector<std::string> cal = lines_with(start, "info string et= ");
    ASSERT_EQ(cal.size(), 1u);
    // The elapsed time is not used, but it must be converted to get at the rate behind it, so two
    // conversions are required.
    ASSERT_EQ(std::sscanf(cal[0].c_str(), "info string et= %lf, calibration nps= %lf", &et, &calibration), 2);
    // 300000 is also the upper bound of the node check: a build slower than that would pass it
    // even if the limit did nothing.
    if (calibration < 300000)
        GTEST_SKIP() << "this build searches at " << calibration << " nodes per second, too near the limit";
    // A second search shows that the limit was not used up by the first.
    for (int search = 0; search < 2; search++) {
        e.send("go movetime 1000");
        double nodes = nodes_of_search(e.read_until("bestmove"));
        // One second at 200000 nodes per second should give about 200000 nodes; the bounds allow
        // half of that either way for timing.
        EXPECT_GE(nodes, 100000) << "search " << search;
        EXPECT_LE(nodes, 300000) << "search " << search;
    }
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(StartUp, TimerResolutionQueryThatFailsIsReportedAndTheStartGoesOn)
{
    // The third argument starts another program in place of the usual engine, one whose timer
    // query fails.
    EngineProcess e({}, test_dir(), ORMICK_FAILING_TIMER_ENGINE);
    e.send("isready");
    e.send("quit");
    // Both commands are already sent, so the output can be read to its end without waiting for a
    // particular reply.
    std::vector<std::string> lines = e.read_to_end();
    auto at = std::find(lines.begin(), lines.end(), "error setting timer resolution");
    // Must stop the test here: stepping past end() in the next check would be undefined.
    ASSERT_NE(at, lines.end());
    // The message ends in a line end of its own: an empty line follows.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(at[1], "");
    EXPECT_TRUE(has_line(lines, "readyok"));
    EXPECT_EQ(e.wait_exit(), 0);
}

TEST(StartUp, StrengthLimitOfTheConfigurationFileOutlivesTheCalibration)
{
    // UCI_Elo 2000 stands for e^((2000 - 1128) / 150), about 335 nodes per second.
    std::string cfg = std::string(::testing::TempDir()) + "ormick_strength.cfg";
    std::ofstream(cfg) << "UCI_LimitStrength = true\nUCI_Elo = 2000\n";
    EngineProcess e({"-cfg", cfg}, test_dir());
    e.send("go movetime 1000");
    double nodes = nodes_of_search(e.read_until("bestmove"));
    // About 335 nodes are due in one second. The bounds of roughly half and double leave room for
    // timing, yet a search running at the calibrated speed would go far beyond them.
    EXPECT_GE(nodes, 150);
    EXPECT_LE(nodes, 700);
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
}
