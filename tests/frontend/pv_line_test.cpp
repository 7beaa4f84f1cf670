// The PV line in its UCI and console forms, when it is printed, the root
// progress lines, the branching factor and the last-move display.
#include <sstream>

#include "frontend/pv_line.h"
#include "search/search_driver.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The text after "pv " split at blanks.
std::vector<std::string> pv_words(const std::string& line)
{
    std::vector<std::string> out;
    // The blank in front keeps "multipv 3" from being taken for the start of the moves.
    size_t at = line.find(" pv ");
    if (at == std::string::npos)
        return out;
    std::istringstream in(line.substr(at + 4));
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Prints made-up lines without a search: the tests set the globals and the first thread's
// counters, then call print. The pv vector is laid out as print_pv_line reads it, with the moves
// from index 1 on and MOVE_NONE after the last one.
class PvLine : public SearchDriver {
protected:
    void SetUp() override
    {
        prepare_engine(0);
        set_position(START_FEN);
        ASSERT_EQ(init_thread_data(0), 0);
        engine_state.noise = 0.0f;
        engine_state.uci_mode = 1;
        settings.MultiPV = 1;
        // Two seconds, so that 3000 nodes give an nps of 1500.
        search_control.elapsed = 2.0f;
        search_control.stop = 0;
        search_control.state = SEARCH_IDLE;
        search_control.root_wdl = -1;
        pv = {MOVE_NONE, mv("e2e4"), mv("e7e5"), mv("g1f3"), MOVE_NONE};
        pv.resize(SEARCH_STACK_SIZE, MOVE_NONE);
    }
    void TearDown() override
    {
        // These globals are shared with tests outside this class, so the values changed here are
        // put back.
        engine_state.uci_mode = 0;
        settings.MultiPV = 1;
        search_control.root_wdl = -1;
    }
    // A multipv of 0 stands for a line printed while the search is running; 1 or more is the final
    // line of that index.
    std::string print(int thread, int multipv, int depth, int score)
    {
        testing::internal::CaptureStdout();
        print_pv_line(thread, multipv, depth, score, pv.data());
        return testing::internal::GetCapturedStdout();
    }
    std::vector<uint16_t> pv;
};

TEST_F(PvLine, UciLine)
{
    thread_data[0]->nodes = 3000;
    thread_data[0]->tb_hits = 4;
    // Printed as one less, so 9 appears as "seldepth 8".
    thread_data[0]->seldepth = 9;
    EXPECT_EQ(print(0, 0, 5, 35),
              "info depth 5 seldepth 8 score cp 35 time 2000 nodes 3000 nps 1500 tbhits 4 hashfull 0 pv e2e4 e7e5 g1f3\n");
}

// The number of moves to mate is (10000 - |score|) / 2, rounded down: 9994 gives 3 and -9901 gives
// -49. The bounds are not symmetric: 9900 is already a mate, -9900 still a centipawn score. The
// blank that ends each text keeps "mate 1" from matching "mate 10".
TEST_F(PvLine, ScoreTexts)
{
    struct Case {
        int score;
        const char* text;
    } cases[] = {
        {9998, "score mate 1 "},   {9994, "score mate 3 "},   {9899, "score cp 9899 "}, {9900, "score mate 50 "},
        {-9900, "score cp -9900 "}, {-9901, "score mate -49 "}, {-9997, "score mate -1 "}, {0, "score cp 0 "},
    };
    for (const Case& c : cases)
        EXPECT_NE(print(0, 0, 3, c.score).find(c.text), std::string::npos) << c.score;
}

// With a result of 4 or 0, a score that is no mate becomes 9800 or -9800, while a mate keeps its
// distance. A result of 2 gives 0 even for a mate score, and 1 and 3 leave the score as it is.
TEST_F(PvLine, RootTablebaseResultAdjustsTheScore)
{
    struct Case {
        int wdl;
        int score;
        const char* text;
    } cases[] = {
        {4, 250, "score cp 9800 "},   {4, 9898, "score cp 9800 "}, {4, 9990, "score mate 5 "},
        {2, 250, "score cp 0 "},      {2, -9990, "score cp 0 "},   {0, -100, "score cp -9800 "},
        {0, -9990, "score mate -5 "}, {3, 250, "score cp 250 "},   {1, -250, "score cp -250 "},
    };
    for (const Case& c : cases) {
        search_control.root_wdl = c.wdl;
        EXPECT_NE(print(0, 0, 3, c.score).find(c.text), std::string::npos) << c.wdl << " " << c.score;
    }
}

TEST_F(PvLine, MultiPvIndex)
{
    settings.MultiPV = 3;
    // rfind with position 0 tests for a prefix. The index is printed only while settings.MultiPV
    // is above 1.
    for (int k = 1; k <= 3; k++)
        EXPECT_EQ(print(0, k, 4, 10).rfind("info multipv " + std::to_string(k) + " depth 4 ", 0), 0u) << k;
    settings.MultiPV = 1;
    EXPECT_EQ(print(0, 1, 4, 10).rfind("info depth 4 ", 0), 0u);
}

TEST_F(PvLine, HashFillOnlyAboveDepthSix)
{
    // A quarter of the sampled middle of the table written in this generation.
    search_control.generation = 5;
    // The fill is given in thousandths over 1000 entries around the middle. Below mid the unsigned
    // difference wraps, but 2^32 is a multiple of 4, so every fourth entry is still hit: 250 of
    // 1000.
    uint32_t mid = hash_entries / 2;
    for (uint32_t i = mid - 500; i < mid + 500; i++)
        hash_table[i].word[1] = (i - mid) % 4 == 0 ? uint64_t(search_control.generation) << 48 : 0;
    EXPECT_NE(print(0, 0, 6, 0).find(" hashfull 0 "), std::string::npos);
    EXPECT_NE(print(0, 0, 7, 0).find(" hashfull 250 "), std::string::npos);
    // Keeps the made-up entries from later tests.
    hash_clear();
}

// The noise setting is the number of seconds before running lines appear: at 1.5 of 2.0 nothing is
// printed, at exactly 2.0 the line comes. A stop overrides this wait, but not the setting of 9999.
TEST_F(PvLine, WhenItPrints)
{
    engine_state.noise = 2.0f;
    search_control.elapsed = 1.5f;
    EXPECT_EQ(print(0, 0, 5, 0), "") << "too early";
    search_control.stop = 1;
    EXPECT_NE(print(0, 0, 5, 0), "") << "a stopped search prints at once";
    search_control.elapsed = 2.0f;
    search_control.stop = 0;
    EXPECT_NE(print(0, 0, 5, 0), "");
    EXPECT_EQ(print(0, 0, 0, 0), "") << "depth 0";
    engine_state.noise = 9999.0f;
    search_control.stop = 1;
    EXPECT_EQ(print(0, 1, 5, 0), "") << "the quiet setting, final line too";
    // Back to 0, so that only the missing first move can explain the empty output below.
    engine_state.noise = 0.0f;
    pv[1] = MOVE_NONE;
    EXPECT_EQ(print(0, 1, 5, 0), "") << "no move";
}

TEST_F(PvLine, AtMostSixtySixMoves)
{
    const char* dance[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 1; i <= 69; i++)
        pv[i] = mv(dance[(i - 1) % 4]);
    std::vector<std::string> words = pv_words(print(0, 0, 5, 0));
    ASSERT_EQ(words.size(), 66u);
    // Word 64 is pv[65], and 64 % 4 is 0, the first move of the cycle; a move skipped on the way
    // would shift it.
    EXPECT_EQ(words[64], "g1f3");
}

TEST_F(PvLine, NodeCountsPrintExactly)
{
    // 2^24 + 1 has no single-precision value, 2^53 + 1 no double one.
    struct Case {
        uint64_t count;
        const char* text;
    } cases[] = {{16777217, "16777217"}, {9007199254740993ull, "9007199254740993"}};
    for (const Case& c : cases) {
        thread_data[0]->nodes = c.count;
        thread_data[0]->tb_hits = c.count;
        std::string line = print(0, 0, 5, 0);
        EXPECT_NE(line.find(std::string(" nodes ") + c.text + " "), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(" tbhits ") + c.text + " "), std::string::npos) << line;
    }
}

TEST_F(PvLine, LongLineEndsWithAWholeMove)
{
    // The largest head the line can have, then promotions of five characters
    // each: the 512-byte line cannot hold them all.
    settings.MultiPV = 255;
    search_control.elapsed = 9999999.0f;
    thread_data[0]->nodes = 18446744073709551615ull;
    thread_data[0]->tb_hits = 18446744073709551615ull;
    thread_data[0]->seldepth = 255;
    for (int i = 1; i <= 66; i++)
        pv[i] = make_move_code(sq("b7"), sq("b8"), FLAG_Q_OR_KINGSIDE);
    pv[67] = MOVE_NONE;
    std::string line = lines_of(print(0, 255, 99, -9999))[0];
    EXPECT_LE(line.size(), 511u);
    std::vector<std::string> words = pv_words(line);
    EXPECT_LT(words.size(), 66u);
    for (const std::string& w : words)
        EXPECT_EQ(w, "b7b8q") << "no move cut";
    // A move takes six characters with its blank, so the line must be 506 to 511 long: cut between
    // moves, but no earlier than needed.
    EXPECT_GT(line.size() + 6, 511u) << "one more move would not fit";
}

// Nodes are shown in thousands, cut rather than rounded up. A dot after the depth marks a final
// line, a blank a running one.
TEST_F(PvLine, ConsoleLine)
{
    engine_state.uci_mode = 0;
    thread_data[0]->nodes = 123456;
    search_control.elapsed = 1.5f;
    EXPECT_EQ(print(0, 0, 5, 35), "00] 05    1.5     123K    35  e2e4 e7e5 g1f3\n");
    EXPECT_EQ(print(3, 2, 12, -40), "03] 12.   1.5     123K   -40  e2e4 e7e5 g1f3\n");
    // The final line of the master's last MultiPV line is followed by an empty line.
    EXPECT_EQ(print(0, 1, 5, 35), "00] 05.   1.5     123K    35  e2e4 e7e5 g1f3\n\n");
}

TEST_F(PvLine, ConsoleRowsOfEight)
{
    engine_state.uci_mode = 0;
    const char* dance[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 1; i <= 40; i++)
        pv[i] = mv(dance[(i - 1) % 4]);
    pv[41] = MOVE_NONE;
    std::vector<std::string> running = lines_of(print(0, 0, 5, 0));
    ASSERT_EQ(running.size(), 1u);
    // Eight moves of four characters with seven blanks make 39, so a running line shows only the
    // first row of the 40 moves.
    EXPECT_EQ(running[0].substr(running[0].size() - 39), "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");

    search_control.stop = 1;
    std::vector<std::string> stopped = lines_of(print(0, 0, 5, 0));
    ASSERT_EQ(stopped.size(), 4u) << "32 moves in four rows";
    // The 30 blanks are as wide as the head of the first row, so the moves stand in line below
    // each other.
    const std::string row = std::string(30, ' ') + "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8";
    for (int r = 1; r < 4; r++)
        EXPECT_EQ(stopped[r], row) << r;
}

// Move lines must follow a depth line and be numbered from 1 upwards without gaps, so
// expected_number starts again at each depth line.
TEST_F(PvLine, ProgressLinesAfterThreeAndAHalfSeconds)
{
    // A promotion among the root moves: the move line names only its squares.
    set_position("8/4P3/8/8/8/8/k7/7K w - - 0 1");
    limit_depth(2);
    search_prepare();
    ASSERT_EQ(init_thread_data(0), 0);
    // Set after the preparing calls so that they cannot overwrite it; 5.0 seconds is past the
    // limit and appears as "time 5000".
    search_control.elapsed = 5.0f; // the clock is not refreshed during this search
    testing::internal::CaptureStdout();
    search_thread_main(0);
    std::vector<std::string> out = lines_of(testing::internal::GetCapturedStdout());
    int depth_lines = 0, expected_number = 0;
    bool promotion_named = false;
    for (const std::string& line : out) {
        // Finished PV lines also begin with "info depth", so the absence of " pv " picks out the
        // progress lines.
        if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") == std::string::npos) {
            EXPECT_NE(line.find(" time 5000 nodes "), std::string::npos) << line;
            depth_lines++;
            expected_number = 1;
        } else if (line.rfind("info currmove ", 0) == 0) {
            EXPECT_EQ(line.substr(line.find(" currmovenumber ")), " currmovenumber " + std::to_string(expected_number))
                << line;
            // The number has to start right after a four-character move; a promotion letter would
            // push it one place further.
            EXPECT_EQ(line.find(" currmovenumber "), std::string("info currmove e7e8").size()) << line;
            promotion_named |= line.rfind("info currmove e7e8 ", 0) == 0;
            expected_number++;
        }
    }
    EXPECT_GE(depth_lines, 2) << "a depth line before each root search";
    EXPECT_TRUE(promotion_named);

    // Not on the console, and no move lines with several PV lines.
    engine_state.uci_mode = 0;
    testing::internal::CaptureStdout();
    search_here();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("info "), std::string::npos);
    engine_state.uci_mode = 1;
    settings.MultiPV = 2;
    search_prepare();
    ASSERT_EQ(init_thread_data(0), 0);
    search_control.elapsed = 5.0f;
    testing::internal::CaptureStdout();
    search_thread_main(0);
    std::string two = testing::internal::GetCapturedStdout();
    EXPECT_EQ(two.find("currmove"), std::string::npos);
    // The depth lines stay with several PV lines; only the move lines go.
    EXPECT_NE(two.find("info depth 1 time"), std::string::npos);
}

TEST_F(PvLine, BranchingFactor)
{
    uint64_t* n = search_control.nodes_by_depth;
    for (int d = 0; d < 70; d++)
        n[d] = 0;
    // 81000 / 1000 is 81 over four depths, and its fourth root is the expected 3.
    n[4] = 1000;
    n[8] = 81000;
    search_control.completed_depth = 8;
    EXPECT_FLOAT_EQ(branching_factor(), 3.0f);
    search_control.completed_depth = 5;
    EXPECT_FLOAT_EQ(branching_factor(), 2.0f) << "too few depths";
    // A zero here cannot serve as a divisor, so the fixed 2.0 is returned, as it is with too few
    // depths.
    n[4] = 0;
    search_control.completed_depth = 8;
    EXPECT_FLOAT_EQ(branching_factor(), 2.0f) << "an empty entry";
}

TEST_F(PvLine, LastMoveAndEvaluation)
{
    struct Case {
        std::vector<const char*> moves;
        const char* first_line;
    } cases[] = {
        {{"e2e4"}, "last move was 1. e2e4"},
        {{"e2e4", "e7e5"}, "last move was 1... e7e5"},
        {{"e2e4", "e7e5", "g1f3"}, "last move was 2. g1f3"},
    };
    for (const Case& c : cases) {
        // The moves are really played on the game position, so each case has to begin from the
        // start again. Each move is parsed on the position that the moves before it have left.
        set_position(START_FEN);
        for (const char* m : c.moves)
            make_game_move(&game_data->pos, parse_uci_move(&game_data->pos, m));
        testing::internal::CaptureStdout();
        print_last_move_and_eval();
        std::vector<std::string> out = lines_of(testing::internal::GetCapturedStdout());
        ASSERT_GT(out.size(), 1u) << "the breakdown follows";
        EXPECT_EQ(out[0], c.first_line);
    }
    set_position(START_FEN);
    testing::internal::CaptureStdout();
    print_last_move_and_eval();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("last move"), std::string::npos) << "no move played";
}

} // namespace
