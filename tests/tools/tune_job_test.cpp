// The tune-file maker as a whole job: batch searches with the hand-crafted
// evaluation at a small depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "eval/eval_params.h"
#include "eval/hce.h"
#include "eval/network.h"
#include "frontend/settings.h"
#include "search/search_control.h"
#include "search/tt.h"
#include "tools/tune_maker.h"
#include "tools_test_util.h"

namespace {

// White (to move) is a queen up, then the same with Black to move a queen down.
const std::string queen_up = "6k1/4qpp1/7p/8/8/7P/1QQ2PP1/6K1 w - -";
const std::string queen_down = "6k1/4qpp1/7p/8/8/7P/1QQ2PP1/6K1 b - -";
const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

const std::string input_lines[] = {
    "# a remark",
    " " + queen_up + " ce 900; gr 1;",     // begins with a blank
    "; " + queen_up + " ce 900; gr 1;",
    start + " ce 200; gr 0;",               // given evaluation against the result
    "3q4/8/8/8/8/8/3QQ3/4K3 w - - gr 0.5;", // no black king
    "4k3/8/8/8/8/8/8/4QK2 b - - gr 0.5;",   // side to move in check
    queen_up + " ce 900; gr 1;",            // kept
    queen_up + " gr 0;",                     // the search says a win: dropped
    queen_down + " gr 1;",                   // the search says a loss: dropped
    start + " ce 0; gr 0.5;",               // kept
    queen_down + " ce -800;",               // no result: kept
    start,                                   // nothing given: kept
    "",
};

struct Kept {
    std::string fen;
    std::string values; // what follows "sc <score>;" in variant 2, or the whole form
};

class TuneJob : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        static bool ready = false;
        settings_init_defaults();
        engine_state_init_defaults();
        search_control_init_defaults();
        search_control.threads = 1;
        search_control.hash_mb = 16;
        if (!ready) {
            ready = true;
            testing::internal::CaptureStdout();
            hash_init();
            eval_params_set();
            kpk_bitbase_init();
            nn_setup();
            testing::internal::GetCapturedStdout();
        }
        settings.eval_params_dirty = 0;
        search_control.depth_limit = 3;
        std::string text;
        for (const std::string& line : input_lines)
            text += line + "\n";
        write_file("in.epd", text);
    }

    std::vector<std::string> run(int variant, std::string* printed = nullptr)
    {
        char output[150] = "out.epd";
        testing::internal::CaptureStdout();
        make_tune_file("in.epd", output, variant);
        std::string out = testing::internal::GetCapturedStdout();
        if (printed)
            *printed = out;
        return split_lines(read_file("out.epd"));
    }
};

// The number after "sc " in a line.
int search_score(const std::string& line)
{
    size_t at = line.find(" sc ");
    EXPECT_NE(at, std::string::npos) << line;
    return std::atoi(line.c_str() + at + 4);
}

} // namespace

TEST_F(TuneJob, InputPositionsKeptByTheFilters)
{
    std::string printed;
    std::vector<std::string> lines = run(2, &printed);
    EXPECT_EQ(engine_state.Use_NN_eval, 0);
    EXPECT_STREQ(settings.SyzygyPath, "C:\\Chess\\Syzygy;C:\\Chess\\Syzygy\\6-Piece");
    EXPECT_EQ(printed.rfind("Creating file out.epd\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("\n n= 0\n"), std::string::npos) << printed;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind(queen_up + " ce 900; sc ", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("; gr 1.0;")) << lines[0];
    EXPECT_GT(search_score(lines[0]), 500);
    EXPECT_EQ(lines[1].rfind(start + " ce 0; sc ", 0), 0u) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("; gr 0.5;")) << lines[1];
    EXPECT_LT(std::abs(search_score(lines[1])), 250);
    EXPECT_EQ(lines[2].rfind(queen_down + " sc ", 0), 0u) << lines[2];
    EXPECT_LT(search_score(lines[2]), -500);
    EXPECT_EQ(lines[3].rfind(start + " sc ", 0), 0u) << lines[3];
}

TEST_F(TuneJob, LeafPositionsTurnWithTheSideToMove)
{
    std::vector<std::string> lines = run(1);
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 4; i++) {
        // The position: the first four fields.
        size_t end = 0;
        for (int field = 0; field < 4 && end != std::string::npos; field++)
            end = lines[i].find(' ', end + 1);
        ASSERT_NE(end, std::string::npos) << lines[i];
        Position* pos = &game_data->pos;
        ASSERT_EQ(position_from_fen(pos, lines[i].substr(0, end).c_str()), 0) << lines[i];
        EXPECT_TRUE(position_is_playable(pos)) << lines[i];
    }
    // The queen-up line: the values follow the leaf's side to move.
    bool white_leaf = lines[0].find(" w - -") != std::string::npos;
    int s = search_score(lines[0]);
    EXPECT_TRUE(lines[0].find(white_leaf ? " ce 900; " : " ce -900; ") != std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(white_leaf ? " gr 1.0;" : " gr 0.0;")) << lines[0];
    EXPECT_TRUE(white_leaf ? s > 500 : s < -500) << lines[0];
    // With "ce" alone the leaf line carries the given evaluation only.
    bool black_leaf = lines[2].find(" b - -") != std::string::npos;
    EXPECT_TRUE(lines[2].ends_with(black_leaf ? " ce -800;" : " ce 800;")) << lines[2];
}

TEST_F(TuneJob, ShallowJobsRunWithoutTheTable)
{
    search_control.hash_mode = 1;
    run(2);
    EXPECT_EQ(search_control.hash_mode, 1);
    search_control.depth_limit = 2;
    run(2);
    EXPECT_EQ(search_control.hash_mode, 0);
}

TEST_F(TuneJob, OutputNamesAndTheInputFile)
{
    const std::string text = read_file("in.epd");
    char same[150] = "./in.epd";
    EXPECT_EXIT(make_tune_file("in.epd", same, 1), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("in.epd"), text);

    char empty[150] = "";
    testing::internal::CaptureStdout();
    make_tune_file("in.epd", empty, 2);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(empty, "tune_new.epd");
    EXPECT_EQ(split_lines(read_file("tune_new.epd")).size(), 4u);

    // A missing input ends the run as a failure, before any output exists.
    char never[150] = "never.epd";
    EXPECT_EXIT(make_tune_file("missing.epd", never, 2), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists("never.epd"));
}
