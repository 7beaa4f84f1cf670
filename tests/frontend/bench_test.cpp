// The benchmark and the EPD analysis through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "launch.h"

namespace {

// The lines after the start-up lines: from the first line beginning with prefix.
std::vector<std::string> from_line(const std::vector<std::string>& lines, const std::string& prefix)
{
    // Only a match at the very start of a line counts, and the matching line itself is kept as
    // element 0.
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].rfind(prefix, 0) == 0)
            return std::vector<std::string>(lines.begin() + long(i), lines.end());
    // No match gives an empty vector, so callers check the size before they index.
    return {};
}

// The -1 values mean "not read". A node total is a whole number that a double holds exactly up to
// 2^53, so the tests may compare totals with ==.
struct BenchRun {
    std::vector<std::string> lines; // the thread line, the position lines, the total line
    double nodes = -1;
    int exit_code = -1;
};

// Runs the program to its end with its input closed from the start. The node total comes from the
// last line printed, so anything printed after the total line would leave nodes at -1.
BenchRun bench(const std::vector<std::string>& switches, const Launch& launch = native_launch())
{
    EngineProcess e(launch_args(launch, switches), test_dir(), launch.program);
    e.close_input();
    BenchRun b;
    b.lines = from_line(e.read_to_end(), "Ormick 5.50 running benchmark using ");
    b.exit_code = e.wait_exit();
    if (!b.lines.empty()) {
        double t, nps;
        // All three fields must be read. A line cut off after the node count would already have
        // filled b.nodes, hence the reset to -1.
        if (std::sscanf(b.lines.back().c_str(), "total time= %lf seconds, nodes= %lf, nps= %lf", &t, &b.nodes, &nps)
            != 3)
            b.nodes = -1;
    }
    return b;
}

// The engine is started with the same test_dir() name, so a plain "suite.epd" among its switches
// finds the file written here, and its output files appear here too.
std::string dir_of_test()
{
    std::string dir = std::string(::testing::TempDir()) + test_dir();
    std::filesystem::create_directories(dir);
    return dir;
}

// Binary mode keeps the "\r\n" endings in the test data as written. The temporary stream is closed
// at the end of the statement, so the file is complete before the engine starts.
void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives no lines, the same as an empty one.
std::vector<std::string> file_lines(const std::string& path)
{
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        lines.push_back(l);
    return lines;
}

// An analysis run with the input kept open until the program ends by itself.
RunResult analyse(const std::vector<std::string>& switches)
{
    EngineProcess e(switches, test_dir());
    RunResult r;
    // The output is read up to its end before the exit code is asked for, so the whole listing is
    // collected first.
    r.lines = e.read_to_end();
    r.exit_code = e.wait_exit();
    return r;
}

// White mates with Ra8.
const std::string MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";

} // namespace

TEST(Benchmark, PrintsTwentyTwoLinesInItsForm)
{
    BenchRun b = bench({"-bench", "-d", "4"});
    // One header line, 20 position lines and the total.
    ASSERT_EQ(b.lines.size(), 22u);
    EXPECT_EQ(b.lines[0], "Ormick 5.50 running benchmark using 1 threads");
    for (int i = 0; i < 20; i++) {
        char prefix[16];
        // The number is padded to two places, so the first position reads "pos  0: ". The " *" in
        // the pattern then takes whatever padding stands before the time.
        std::snprintf(prefix, sizeof prefix, "pos %2d: ", i);
        EXPECT_TRUE(std::regex_match(b.lines[size_t(i) + 1], std::regex(std::string(prefix) + " *\\d+\\.\\d\\d seconds")))
            << b.lines[size_t(i) + 1];
    }
    EXPECT_TRUE(std::regex_match(b.lines[21], std::regex("total time= \\d+\\.\\d\\d seconds, nodes= \\d+, nps= \\d+")))
        << b.lines[21];
    // This also fails for the -1 of a total line that could not be read.
    EXPECT_GT(b.nodes, 0);
    EXPECT_EQ(b.exit_code, 0);
}

TEST(Benchmark, ControlThreadRunSearchesWithOneThread)
{
    // The single-threaded search is deterministic: -pbench searches with one
    // thread whatever -threads says, so it counts the nodes of -bench with one.
    BenchRun one = bench({"-bench", "-d", "5"});
    BenchRun here = bench({"-pbench", "-threads", "4", "-d", "5"});
    ASSERT_FALSE(here.lines.empty());
    // The header repeats the requested thread count, even though the search itself uses one
    // thread.
    EXPECT_EQ(here.lines[0], "Ormick 5.50 running benchmark using 4 threads");
    EXPECT_GT(one.nodes, 0);
    EXPECT_EQ(here.nodes, one.nodes);
    // A deeper limit searches more.
    BenchRun deeper = bench({"-bench", "-d", "6"});
    EXPECT_GT(deeper.nodes, one.nodes);
}

// The Windows program computes what the Linux one does: the same searches
// over the same evaluations give the same node total.
TEST(Benchmark, WindowsProgramCountsTheSameNodes)
{
    Launch windows = windows_launch();
    // Where the Windows program can't be run, the test is skipped with the reason instead of
    // failing.
    if (!windows.unavailable.empty())
        GTEST_SKIP() << windows.unavailable;
    BenchRun here = bench({"-bench", "-d", "11"});
    BenchRun there = bench({"-bench", "-d", "11"}, windows);
    EXPECT_GT(here.nodes, 0);
    EXPECT_EQ(there.nodes, here.nodes);
    EXPECT_EQ(there.exit_code, 0);
}

TEST(EpdAnalysis, ScoresAndWritesEachPosition)
{
    std::string dir = dir_of_test();
    write_file(dir + "/suite.epd",
               "# a comment\n"
               " 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#;\n"
               "short\n"
               + MATE_IN_ONE + " bm Ra8#; id \"mate\";\r\n"
               + MATE_IN_ONE + " am Kf1;\n"
               + MATE_IN_ONE + " c0 \"Ra8=10, Kf1=3\";\n"
               + MATE_IN_ONE + " bm Kf1; gr 1;\n"
               + "xx/yy w - - bm e4;\n");
    RunResult r = analyse({"-anepd", "suite.epd", "-d", "4"});
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> summary = from_line(r.lines, "Analyzing suite.epd...");
    std::vector<std::string> expected = {"Analyzing suite.epd...",
                                         "info string position refused in line 8: xx/yy w - - bm e4;",
                                         "2 / 4 correct best moves"};
    ASSERT_GE(summary.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(summary.begin(), summary.begin() + 3), expected);
    EXPECT_EQ(summary[9], "score= 10 / 10");
    EXPECT_EQ(summary[10], "");

    // One line per searched position: the mating move from- and to-square and
    // a mate score; the line with a game result gets its search score.
    std::vector<std::string> out = file_lines(dir + "/analysis.epd");
    ASSERT_EQ(out.size(), 5u);
    std::regex bm_line(MATE_IN_ONE + " bm a1a8; ce (\\d+);");
    std::smatch m;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(std::regex_match(out[size_t(i)], m, bm_line)) << out[size_t(i)];
        EXPECT_GT(std::stoi(m[1]), 9000);
    }
    EXPECT_TRUE(std::regex_match(out[3], std::regex(MATE_IN_ONE + " bm Kf1; gr 1; sc \\d+;"))) << out[3];
    // No kings: not searched, passed on as it came.
    EXPECT_EQ(out[4], "xx/yy w - - bm e4;");
}

// Boards that cannot be searched (a king missing, the side not to move in
// check, a pawn on the first or last rank, no side to move) are passed to the
// output as they came, each named in an info line; the others are analysed.
TEST(EpdAnalysis, RefusedBoardsAreWrittenOutUnchanged)
{
    const std::vector<std::string> refused = {
        "k7/8/8/8/8/8/8/R6K w - - bm a1a8;",
        "P3k3/8/8/8/8/8/8/4K3 w - - bm e1d2; id \"pawn on 8\";",
        "4k3/8/8/8/8/8/8/p3K3 b - - bm e8d7;",
        "8/8/8/8/8/8/8/8 w - - bm a1a2;",
        "4k3/8/8/8/8/8/8/4K2R x K - bm e1g1;",
        "4k3/8/8/8/8/8/8/4K2R",
    };
    std::string dir = dir_of_test();
    std::string text = "# refused boards\n", mate = MATE_IN_ONE + " bm Ra8#;";
    for (const std::string& l : refused)
        text += l + "\n" + mate + "\n";
    write_file(dir + "/suite.epd", text);
    RunResult r = analyse({"-anepd", "suite.epd", "-d", "3"});
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> out = file_lines(dir + "/analysis.epd");
    ASSERT_EQ(out.size(), 2 * refused.size());
    std::regex analysed(MATE_IN_ONE + " bm a1a8; ce \\d+;");
    for (size_t i = 0; i < refused.size(); i++) {
        EXPECT_EQ(out[2 * i], refused[i]);
        EXPECT_TRUE(std::regex_match(out[2 * i + 1], analysed)) << out[2 * i + 1];
        std::string named = "info string position refused in line " + std::to_string(2 * i + 2) + ": " + refused[i];
        EXPECT_EQ(lines_with(r.lines, named).size(), 1u) << named;
    }
    EXPECT_EQ(lines_with(r.lines, "info string position refused").size(), refused.size());
    std::string correct = std::to_string(refused.size()) + " / " + std::to_string(refused.size()) + " correct best moves";
    EXPECT_EQ(lines_with(r.lines, correct).size(), 1u) << correct;
}

TEST(EpdAnalysis, CommentsOnlyGiveAnEmptyOutputAndZeros)
{
    std::string dir = dir_of_test();
    // Not one of these five lines is a position, so every total and average has to come out as
    // zero with no position to divide by.
    write_file(dir + "/empty.epd", "; nothing\n# here\n short\n\nab\n");
    RunResult r = analyse({"-anepd", "empty.epd", "-o", "out.epd", "-d", "2"});
    std::vector<std::string> summary = from_line(r.lines, "Analyzing empty.epd...");
    std::vector<std::string> expected = {
        "Analyzing empty.epd...", "0 / 0 correct best moves", "total nodes= 0", "total time= 0.00 seconds",
        "avg depth= 0.0",         "avg nodes= 0.0",           "node_rate= 0",   "avg bf= 0.00",
        "score= 0 / 0",           "",
    };
    EXPECT_EQ(summary, expected);
    struct stat st;
    // The size is taken with stat() because file_lines() could not tell an empty output file from
    // a missing one.
    ASSERT_EQ(stat((dir + "/out.epd").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(EpdAnalysis, ShallowAnalysisWithoutTheTable)
{
    std::string dir = dir_of_test();
    write_file(dir + "/suite.epd", MATE_IN_ONE + " bm Ra8;\n");
    RunResult r = analyse({"-anepd", "suite.epd", "-d", "2"});
    EXPECT_EQ(lines_with(r.lines, "1 / 1 correct best moves").size(), 1u);
    std::vector<std::string> out = file_lines(dir + "/analysis.epd");
    ASSERT_EQ(out.size(), 1u);
    // Only the beginning is compared, which leaves the value after ce open at this shallow depth.
    EXPECT_EQ(out[0].rfind(MATE_IN_ONE + " bm a1a8; ce ", 0), 0u) << out[0];
}

TEST(EpdAnalysis, FilesThatCannotBeUsedEndWithExitCodeOne)
{
    std::string dir = dir_of_test();
    std::string text = MATE_IN_ONE + " bm Ra8;\n";
    write_file(dir + "/in.epd", text);
    // An empty message means that only the exit code and the absence of the "Analyzing" line are
    // checked.
    struct Case {
        std::vector<std::string> switches;
        std::string message;
    } cases[] = {
        {{"-anepd", "nosuch.epd"}, "info string can't open nosuch.epd"},
        {{"-anepd", "in.epd", "-o", "no/such/dir/out.epd"}, "info string can't open no/such/dir/out.epd"},
        // The same file under another name is never opened as the output.
        {{"-anepd", "in.epd", "-o", "./in.epd"}, ""},
    };
    for (const Case& c : cases) {
        RunResult r = analyse(c.switches);
        EXPECT_EQ(r.exit_code, 1) << c.switches[1];
        if (!c.message.empty()) {
            EXPECT_EQ(lines_with(r.lines, c.message).size(), 1u) << c.message;
        }
        // The refusal comes before the analysis has announced itself.
        EXPECT_TRUE(lines_with(r.lines, "Analyzing").empty());
    }
    // Opening the input as the output would have truncated it, so its content must still equal
    // what was written.
    std::ifstream f(dir + "/in.epd");
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), text);
}

TEST(EpdAnalysis, EndOfInputIsNoQuit)
{
    // Run with its input closed at once, as from a script: every position is
    // still searched.
    std::string dir = dir_of_test();
    // With three positions, a run that took the closed input for "quit" would stop early and could
    // not report 3 / 3.
    write_file(dir + "/suite.epd", MATE_IN_ONE + " bm Ra8;\n" + MATE_IN_ONE + " bm Ra8;\n" + MATE_IN_ONE + " bm Ra8;\n");
    RunResult r = run_engine({"-anepd", "suite.epd", "-d", "5"}, "", test_dir());
    EXPECT_EQ(lines_with(r.lines, "3 / 3 correct best moves").size(), 1u);
    EXPECT_EQ(file_lines(dir + "/analysis.epd").size(), 3u);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(EpdAnalysis, QuitEndsAfterTheCurrentPosition)
{
    std::string dir = dir_of_test();
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4;\n";
    write_file(dir + "/deep.epd", start + start + start);
    // Depth 60 from the start position is far out of reach, so the run can only end soon if "quit"
    // cuts the search short.
    EngineProcess e({"-anepd", "deep.epd", "-d", "60"}, test_dir());
    // Waiting for the heading makes sure that "quit" arrives after the analysis has begun.
    e.read_until("Analyzing deep.epd...");
    e.send("quit");
    std::vector<std::string> rest = e.read_to_end();
    ASSERT_FALSE(rest.empty());
    // The 1 is the number of positions counted out of the three in the file. Whether e4 was the
    // move found when the search stopped is left open, so both "0 / 1" and "1 / 1" pass.
    EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                            [](const std::string& l) { return l.find(" / 1 correct best moves") != std::string::npos; }),
              1);
    EXPECT_EQ(e.wait_exit(), 0);
}
