// The scanner on real engine games (../shared/testdata/games.pgn, whose
// README gives the figures used here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "tools/pgn_scan.h"
#include "tools_test_util.h"

namespace {

// The number of games in the file. The form 1 listing must show a game tag for each, including the
// one whose moves are not read.
constexpr int GAMES = 408;
// The plies of all games (their PlyCount tags) less the 101 of the game lost
// on time, which is not read.
constexpr int LISTED_PLIES = 51556 - 101;

struct RealScan {
    std::vector<std::string> lines;
    std::vector<std::string> refutations;
    std::string printed;
};

// Runs one form of the scan and collects its console text and both files. read_file gives an empty
// string for a file it can't open, so refutations is simply empty when there is no tmpX.epd.
RealScan scan_real(int form)
{
    char output[150] = "out.epd";
    testing::internal::CaptureStdout();
    scan_pgn(testdata_path("games.pgn").c_str(), output, form);
    RealScan r;
    r.printed = testing::internal::GetCapturedStdout();
    r.lines = split_lines(read_file("out.epd"));
    r.refutations = split_lines(read_file("tmpX.epd"));
    return r;
}

std::string counts_line(int positions)
{
    return "games= " + std::to_string(GAMES) + ", positions= " + std::to_string(positions) + "\n";
}

int count_containing(const std::vector<std::string>& lines, const char* text)
{
    // Lines are counted, not occurrences: a line holding the text twice still adds one.
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

// The position text of an output line: what comes before the opcode.
Position* position_of(const std::string& line, const char* opcode)
{
    size_t end = line.find(opcode);
    EXPECT_NE(end, std::string::npos) << line;
    // The result is the one position block in game_data, so each call overwrites what the previous
    // call returned.
    Position* pos = &game_data->pos;
    EXPECT_EQ(position_from_fen(pos, line.substr(0, end).c_str()), 0) << line;
    EXPECT_TRUE(position_is_playable(pos)) << line;
    return pos;
}

} // namespace

class RealGames : public ScratchDir {};

TEST_F(RealGames, ListingHasEveryReadPly)
{
    RealScan r = scan_real(1);
    EXPECT_EQ(count_containing(r.lines, "[Tag \"game_"), GAMES);
    // A ply line ends with the brace that closes its comment, and a tag line starts with a
    // bracket. Emptiness is tested first because line[0] and back() need a character.
    int listed = 0;
    for (const std::string& line : r.lines)
        listed += !line.empty() && line[0] != '[' && line.back() == '}';
    EXPECT_EQ(listed, LISTED_PLIES);
    int blunders = count_containing(r.lines, " am "), refutations = count_containing(r.lines, " bm ");
    // Every refutation stands in the listing and again in tmpX.epd, yet the printed total counts
    // it once.
    EXPECT_EQ(refutations, int(r.refutations.size()));
    EXPECT_GT(blunders, 0);
    EXPECT_EQ(r.printed, "game 100\ngame 200\ngame 300\ngame 400\n" + counts_line(blunders + refutations));
}

TEST_F(RealGames, TuningLinesAreQuietAndLabelled)
{
    RealScan r = scan_real(2);
    ASSERT_GT(r.lines.size(), 1u);
    // split_lines makes no entry after a final newline, so this empty entry is a real blank line
    // closing the file. It is removed because position_of would fail on it.
    EXPECT_EQ(r.lines.back(), "");
    r.lines.pop_back();
    for (const std::string& line : r.lines) {
        Position* pos = position_of(line, " ce ");
        int side = pos->side_to_move;
        EXPECT_FALSE(is_square_attacked(pos, pos->king_square[side], side ^ 1)) << line;
        bool labelled = line.ends_with(" gr 1.0;") || line.ends_with(" gr 0.5;") || line.ends_with(" gr 0.0;");
        EXPECT_TRUE(labelled) << line;
    }
    // Progress lines may come before the total, so the comparison starts at the last "games=".
    EXPECT_EQ(r.printed.substr(r.printed.rfind("games=")), counts_line(int(r.lines.size())));
}

TEST_F(RealGames, OpeningAndRookEndingLines)
{
    RealScan three = scan_real(3);
    three.lines.pop_back();
    // At least the book plies of the 400 games from the start position.
    EXPECT_GT(three.lines.size(), 400u * 4);
    EXPECT_EQ(three.printed.substr(three.printed.rfind("games=")), counts_line(int(three.lines.size())));

    RealScan four = scan_real(4);
    four.lines.pop_back();
    for (const std::string& line : four.lines) {
        Position* pos = position_of(line, " bm ");
        int pawns = popcount64(pieces_of(pos, WHITE, PAWN) | pieces_of(pos, BLACK, PAWN));
        int rooks[2] = {popcount64(pieces_of(pos, WHITE, ROOK)), popcount64(pieces_of(pos, BLACK, ROOK))};
        int men = popcount64(occupancy(pos));
        // One pawn and two rooks out of five men leave only the two kings, so no other piece can
        // be present.
        EXPECT_TRUE(pawns == 1 && rooks[0] == 1 && rooks[1] == 1 && men == 5) << line;
    }
    EXPECT_EQ(four.printed.substr(four.printed.rfind("games=")), counts_line(int(four.lines.size())));
}
