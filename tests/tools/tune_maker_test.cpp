/*
 * Checks the decisions behind a tune file without running a search. labels_of turns the operations
 * of an EPD line into labels, which are then judged against the given evaluation or a search score
 * through win_probability. The last part writes single lines to a scratch file and compares them
 * as text, with the principal variation supplied by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/fen.h"
#include "tools/epd.h"
#include "tools/tune_maker.h"
#include "tools_test_util.h"

namespace {

TuneLabels labels_of(const std::string& operations)
{
    // The board is the same two kings for every case; the cases differ in their operations alone.
    EpdRecord r;
    parse_epd_line(("8/8/8/8/8/8/8/K6k w - - " + operations).c_str(), &r);
    return tune_labels(&r);
}

} // namespace

TEST(TuneMaker, WinProbability)
{
    // The expected values fit 1 / (1 + exp(-0.006 * score)): for 200 that is 1 / (1 + 0.3012) =
    // 0.7685. The scores 280 and 300 are chosen because they lie on either side of the 0.85 limit
    // used below.
    EXPECT_FLOAT_EQ(win_probability(0), 0.5f);
    EXPECT_NEAR(win_probability(200), 0.7685, 1e-4);
    EXPECT_NEAR(win_probability(300), 0.8581, 1e-4);
    EXPECT_NEAR(win_probability(280), 0.8429, 1e-4);
    EXPECT_NEAR(win_probability(-300), 1.0 - 0.8581, 1e-4);
    EXPECT_NEAR(win_probability(-9999), 0.0, 1e-20);
}

TEST(TuneMaker, LabelsOfALine)
{
    TuneLabels both = labels_of("ce 35; gr 0.5;");
    EXPECT_TRUE(both.has_ce && both.has_gr);
    EXPECT_EQ(both.c, 35);
    EXPECT_EQ(both.g, 0.5);
    // Without "gr" the result is the given evaluation's probability.
    TuneLabels eval_only = labels_of("ce 200;");
    EXPECT_FALSE(eval_only.has_gr);
    EXPECT_EQ(eval_only.g, double(win_probability(200)));
    TuneLabels result_only = labels_of("gr 1;");
    EXPECT_FALSE(result_only.has_ce);
    // -9999 stands for no evaluation. Its probability is practically 0, so has_ce must be asked
    // before c is used.
    EXPECT_EQ(result_only.c, -9999);
    EXPECT_EQ(result_only.g, 1.0);
}

// A loss is dropped above 0.7, a win below 0.3 and a draw outside 0.15 to 0.85. "gr 1;" alone
// shows why has_ce matters: judged by c = -9999 it would look like a lost position and be dropped.
TEST(TuneMaker, GivenEvaluationAgainstResult)
{
    struct Case {
        const char* operations;
        bool dropped;
    } cases[] = {
        {"ce 200; gr 0;", true},    // P(200) = 0.77 > 0.7
        {"ce 100; gr 0;", false},   // 0.65
        {"ce 0; gr 0.5;", false},
        {"ce 300; gr 0.5;", true},  // 0.858 > 0.85
        {"ce -300; gr 0.5;", true},
        {"ce 280; gr 0.5;", false},
        {"ce -200; gr 1;", true},   // 0.23 < 0.3
        {"ce -100; gr 1;", false},
        {"gr 1;", false},           // no evaluation: only the search judges
        {"ce -2000;", false},       // no result
        {"ce -2000; gr 0.7;", false}, // only 1, 0.5 and 0 are tested
    };
    for (const Case& c : cases) {
        TuneLabels t = labels_of(c.operations);
        EXPECT_EQ(eval_contradicts_result(&t), c.dropped) << c.operations;
    }
}

// The limits for wins and losses are wider than for the given evaluation, 0.15 and 0.85, and "gr
// 0.7" is judged here though it is not above. In the last case g is P(100) = 0.65, which would
// count as a win against -5000, so has_gr has to be checked first.
TEST(TuneMaker, SearchScoreAgainstResult)
{
    struct Case {
        const char* operations;
        int score;
        bool dropped;
    } cases[] = {
        {"gr 0;", 300, true},  // P(300) = 0.858 > 0.85
        {"gr 0;", 280, false}, // 0.843
        {"gr 0;", -5000, false},
        {"gr 1;", -300, true},
        {"gr 1;", -280, false},
        {"gr 0.7;", -300, true}, // above 0.5 counts as a win
        {"gr 0.5;", 300, true},
        {"gr 0.5;", -300, true},
        {"gr 0.5;", 250, false},
        {"ce 100;", -5000, false}, // no result: kept
    };
    for (const Case& c : cases) {
        TuneLabels t = labels_of(c.operations);
        EXPECT_EQ(search_contradicts_result(&t, c.score), c.dropped) << c.operations << " " << c.score;
    }
}

// wdl 4 raises the score to at least 9800, 0 lowers it to at most -9800 and 2 makes it 0. With 1,
// 3 and -1 the score stays as it is.
TEST(TuneMaker, TablebaseAdjustment)
{
    struct Case {
        int score, wdl, adjusted;
    } cases[] = {
        {120, 4, 9800}, {9900, 4, 9900}, {-50, 0, -9800}, {-9950, 0, -9950}, {300, 2, 0},
        {300, 3, 300},  {-300, 1, -300}, {77, -1, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tablebase_adjusted_score(c.score, c.wdl), c.adjusted) << c.score << " wdl " << c.wdl;
}

class TuneLines : public ScratchDir {
protected:
    // The output line for the start position with the principal variation pv.
    std::string line_for(const std::string& operations, int score, std::initializer_list<Move> moves, int variant)
    {
        EpdRecord r;
        parse_epd_line(("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - " + operations).c_str(), &r);
        EXPECT_EQ(position_from_fen(&game_data->pos, r.fen), 0);
        // Moves start at index 1, and the zeros behind the last one mark the end of the variation.
        Move pv[70] = {};
        int ply = 1;
        for (Move m : moves)
            pv[ply++] = m;
        FILE* out = std::fopen("line.epd", "w");
        write_tune_line(out, &r, tune_labels(&r), score, pv, variant);
        // Closing flushes the text to disk; read before that, the file could still be empty.
        std::fclose(out);
        return read_file("line.epd");
    }
};

TEST_F(TuneLines, LeafOrInputPosition)
{
    const Move e4 = make_move_code(E2, E4), e5 = make_move_code(E7, E5), nf3 = make_move_code(G1, F3);
    const std::string after3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -";
    // The e6 square is expected after e7-e5 although no white pawn could capture there.
    const std::string after2 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6";
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    // Three moves: the leaf has the other side to move, so every value turns.
    EXPECT_EQ(line_for("ce 35; gr 1;", 20, {e4, e5, nf3}, 1), after3 + " ce -35; sc -20; gr 0.0;\n");
    // After two moves the same side is to move again, so no value changes sign.
    EXPECT_EQ(line_for("ce 35; gr 0.5;", 20, {e4, e5}, 1), after2 + " ce 35; sc 20; gr 0.5;\n");
    // With "ce" alone the leaf line carries the turned evaluation and leaves out the search score
    // of 20.
    EXPECT_EQ(line_for("ce 35;", 20, {e4, e5, nf3}, 1), after3 + " ce -35;\n");
    // The missing evaluation's -9999 is turned like a real one and appears as 9999.
    EXPECT_EQ(line_for("gr 0;", 20, {e4, e5, nf3}, 1), after3 + " ce 9999; sc -20; gr 1.0;\n");
    EXPECT_EQ(line_for("", 20, {e4, e5, nf3}, 1), after3 + " -20;\n");
    // With an empty variation the leaf is the input position itself.
    EXPECT_EQ(line_for("", -7, {}, 1), start + " -7;\n");
    // Variant 2 keeps the input position and its values.
    EXPECT_EQ(line_for("ce 35; gr 1;", 20, {e4, e5, nf3}, 2), start + " ce 35; sc 20; gr 1.0;\n");
    // Variant 2 does the reverse of variant 1 for "ce" alone: it writes the search score and drops
    // the given evaluation.
    EXPECT_EQ(line_for("ce 35;", 20, {e4}, 2), start + " sc 20;\n");
}
