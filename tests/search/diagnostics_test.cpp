/*
 * Compares the text of two search diagnostics with expected output: the parameter dump, captured
 * from stdout and cut into lines, and the move trace, read back from a file. The tests change
 * shared state such as the selectivity setting, the trace level and the working directory, and put
 * it back before they end. In the trace test moves are really made on the board, since making a
 * move is what writes the trace.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "search/diagnostics.h"
#include "search/search_tables.h"
#include "search_test_util.h"

namespace fs = std::filesystem;

namespace {

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override { search_test_init(); }
};

std::vector<std::string> dump_lines()
{
    testing::internal::CaptureStdout();
    print_search_params();
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text closed by a newline counts as a line, and blank lines are kept: "a\n\nb" gives "a"
    // and "".
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    return lines;
}

TEST_F(DiagnosticsTest, ParameterDumpWithBuiltInSettings)
{
    auto lines = dump_lines();
    // 7 header lines, 29 rows, two blank lines, 29 rows.
    ASSERT_EQ(lines.size(), 7u + 29 + 2 + 29);
    EXPECT_EQ(lines[0], "BP_margin= 15");
    EXPECT_EQ(lines[1], "FP_depth= 3, margins= 125 250 375");
    EXPECT_EQ(lines[2], "SEP_depth= 3, margins= 75 150 225");
    EXPECT_EQ(lines[3], "NMP_depth= 3");
    EXPECT_EQ(lines[4], "LMP_depth= 6, count= 3 6 9 12 15 18");
    EXPECT_EQ(lines[5], "LMR_depth= 3");
    EXPECT_EQ(lines[6], "LMR table:");
    // Rows start at 3, so row r of the first table is lines[4 + r]: row 3 is lines[7] and row 31
    // is lines[35]. The second table starts at lines[38], after the two blank lines.
    std::string row3 = " 3  ";
    for (int m = 0; m < 32; m++)
        row3 += m < 8 ? "0 " : "1 ";
    EXPECT_EQ(lines[7], row3);
    EXPECT_EQ(lines[35].substr(0, 4), "31  ");
    EXPECT_EQ(lines[36], "");
    EXPECT_EQ(lines[37], "");
    EXPECT_EQ(lines[38].substr(0, 8), " 3  0 1 ");
}

TEST_F(DiagnosticsTest, ParameterDumpWithZeroSelectivity)
{
    settings.Selectivity = 0;
    auto lines = dump_lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "BP_margin= 5000");
    EXPECT_EQ(lines[1], "FP_depth= 0, margins=");
    EXPECT_EQ(lines[2], "SEP_depth= 0, margins=");
    EXPECT_EQ(lines[3], "NMP_depth= 100");
    EXPECT_EQ(lines[4], "LMP_depth= 0, count=");
    EXPECT_EQ(lines[5], "LMR_depth= 100");
    // The setting outlives this test, so it is put back and the tables are rebuilt from it.
    settings.Selectivity = 100;
    init_search_tables();
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A move made by the search at the current ply, with that ply's remaining depth.
void play(Position* pos, const char* move, int depth)
{
    // The depth goes in before the move is made, because the trace prints it in front of the move,
    // as in "( 3)e2e4".
    game_data->stack[game_data->ply].depth = int16_t(depth);
    make_move(pos, mv(move));
}

// The trace file is opened once per run, so the failure comes first.
TEST_F(DiagnosticsTest, SearchTrace)
{
    fs::path old_dir = fs::current_path();
    fs::path dir = fs::temp_directory_path() / ("ormick_trace_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // A directory named trace.txt occupies the file's name, so creating the file there must fail.
    fs::create_directories(dir / "blocked" / "trace.txt");
    Position* pos = game_position(START_FEN);
    game_data->ply = 1;

    fs::current_path(dir / "blocked");
    engine_state.trace = 2;
    testing::internal::CaptureStdout();
    play(pos, "e2e4", 3);
    unmake_move(pos);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string can't create trace.txt\n");
    EXPECT_EQ(engine_state.trace, 0);

    fs::current_path(dir);
    // The failed attempt set the level to 0, so it has to be raised again. Level 2 prints plies 1
    // and 2 only.
    engine_state.trace = 2;
    game_data->iteration_depth = 1;
    play(pos, "e2e4", 3);
    play(pos, "e7e5", 2);
    play(pos, "g1f3", 1); // beyond the trace depth
    unmake_move(pos);
    unmake_move(pos);
    // A second reply to e2e4 starts a new line, indented by the nine characters that "( 3)e2e4 "
    // takes up.
    play(pos, "d7d5", 2);
    unmake_move(pos);
    unmake_move(pos);
    play(pos, "d2d4", 3);
    unmake_move(pos);
    game_data->iteration_depth = 2;
    play(pos, "e2e4", 4);
    play(pos, "e7e5", 3);
    unmake_move(pos);
    unmake_move(pos);
    game_data->stack[1].depth = 4;
    trace_search_move(pos, MOVE_NONE);
    engine_state.trace = 0;
    play(pos, "c2c4", 4);
    unmake_move(pos);
    // The trace file is still open, so its buffered text must be flushed before it is read back.
    std::fflush(nullptr);
    EXPECT_EQ(read_file(dir / "trace.txt"), "\n\nSEARCH DEPTH= 1\n"
                                            "( 3)e2e4 ( 2)e7e5 \n"
                                            "         ( 2)d7d5 \n"
                                            "( 3)d2d4 \n\nSEARCH DEPTH= 2\n"
                                            "\n( 4)e2e4 ( 3)e7e5 \n"
                                            "( 4)null ");
    fs::current_path(old_dir);
    std::error_code ec; // the trace file stays open for the run, which some systems refuse to remove
    fs::remove_all(dir, ec);
}

} // namespace
