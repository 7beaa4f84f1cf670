/*
 * Checks the EPD line parser, which splits a line into a position and the operands of the opcodes
 * it knows. A table of short lines fixes the treatment of separators, blanks, repeats and missing
 * fields, a very long line tests the limits of the record's buffers, and a real test suite is read
 * from end to end.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/engine_tables.h"
#include "tools/epd.h"

namespace {

const char* const kFour = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";

// One input line with the expected text of each field; an empty string means the field must stay
// empty. What names the case in failure messages.
struct Case {
    const char* what;
    std::string line;
    std::string fen, bm, ce, gr, id, c0;
};

} // namespace

TEST(EpdParser, FieldsFromLines)
{
    const std::string four = kFour;
    // Some results are easy to miss: an empty operation ends parsing, so the "ce 10" after ";;" is
    // lost; blanks inside quotes vanish as well; and a line with fewer than four fields is kept
    // whole, newline included. The 20-character gr operand is cut to 15.
    const Case cases[] = {
        {"epd with bm and quoted id", four + " bm Bb5; id \"x1\";", four, "Bb5", "", "", "\"x1\"", ""},
        {"full fen counters skipped", four + " 0 1 bm Bb5; id \"x1\";", four, "Bb5", "", "", "\"x1\"", ""},
        {"last operation without ';'", four + " ce 35; gr 0.5", four, "", "35", "", "", ""},
        {"empty operation stops", four + " bm e4;; ce 10;", four, "e4", "", "", "", ""},
        {"blanks inside operands vanish", four + " bm Nf3 Nc3; id \"Test 12\";", four, "Nf3Nc3", "", "", "\"Test12\"", ""},
        {"repeated opcode overwrites, unknown ignored", four + " bm e4; xx 5; bm d4; c0 \"d4=10\";",
         four, "d4", "", "", "", "\"d4=10\""},
        {"crlf after the last operation", four + " bm Bb5; gr 1;\r\n", four, "Bb5", "", "1", "", ""},
        {"three fields keep the whole line", "8/8/8/8/8/8/8/K6k w -\n", "8/8/8/8/8/8/8/K6k w -\n", "", "", "", "", ""},
        {"operand cut to its field", four + " gr 0123456789abcdefghij;", four, "", "", "0123456789abcde", "", ""},
    };
    for (const Case& c : cases) {
        EpdRecord r;
        EXPECT_EQ(parse_epd_line(c.line.c_str(), &r), 1) << c.what;
        EXPECT_EQ(r.fen, c.fen) << c.what;
        EXPECT_EQ(r.bm, c.bm) << c.what;
        EXPECT_EQ(r.ce, c.ce) << c.what;
        EXPECT_EQ(r.gr, c.gr) << c.what;
        EXPECT_EQ(r.id, c.id) << c.what;
        EXPECT_EQ(r.c0, c.c0) << c.what;
        // No line in the table has an am or sc operation, so both fields must come out empty each
        // time.
        EXPECT_STREQ(r.am, "") << c.what;
        EXPECT_STREQ(r.sc, "") << c.what;
    }
}

// Each field keeps only its first characters: 127 of the position, 63 of bm and 255 of id. The
// operations after the cut position must still be found, so the parser has to skip the rest of the
// long text rather than stop there.
TEST(EpdParser, OverlongTextNeverOverflows)
{
    std::string line(5000, 'p');
    line += " w - - bm " + std::string(3000, 'x') + "; id " + std::string(3000, 'y') + ";";
    EpdRecord r;
    parse_epd_line(line.c_str(), &r);
    EXPECT_EQ(std::string(r.fen), std::string(127, 'p'));
    EXPECT_EQ(std::string(r.bm), std::string(63, 'x'));
    EXPECT_EQ(std::string(r.id), std::string(255, 'y'));
}

TEST(EpdParser, EveryTestSuiteLineHasPositionAndBestMove)
{
    FILE* f = std::fopen(testdata_path("tactics.epd").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[1024];
    int lines = 0;
    while (std::fgets(buf, sizeof buf, f)) {
        EpdRecord r;
        parse_epd_line(buf, &r);
        EXPECT_NE(r.bm[0], 0) << buf;
        // rfind with position 0 tests for a prefix. The opening quote belongs to it because the
        // parser leaves quotes in the operand.
        EXPECT_EQ(std::string(r.id).rfind("\"WAC.", 0), 0u) << buf;
        lines++;
    }
    std::fclose(f);
    // The total also shows that no line was longer than the buffer, since fgets would have
    // returned such a line in pieces.
    EXPECT_EQ(lines, 300);
}
