/*
 * Runs the PGN scanner on six small games and compares its output line by line with text rebuilt
 * from tables. Those tables hold the position, move, comment and expected score of each ply, so
 * one set of games serves all four output forms. scan() writes the input, captures the console and
 * reads back both result files, while small helpers format the expected lines. Further tests check
 * single comments, an overlong line, refused file names and missing input. The scanner uses fixed
 * file names, so tests that run it need the scratch folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/game_positions.h"
#include "tools/pgn_scan.h"
#include "tools_test_util.h"

namespace {

// A 32-ply knight shuffle: the position before ply i is shuffle[i % 4], with
// i plies since set-up and since the last pawn move.
const char* const shuffle[4] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -",
    "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -",
    "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
};
// Move i % 4 is played in shuffle[i % 4], and the fourth move restores the start position. No pawn
// moves and nothing is captured, so the fifty-move counter never resets.
const char* const shuffle_moves[4] = {"Nf3", "Nf6", "Ng1", "Ng8"};

// The comment after each ply and the score it must give (the mover's view).
struct Ply {
    const char* comment; // nullptr: no comment
    int score;
};
const Ply shuffle_plies[32] = {
    {"book", 0}, {"book", 0}, {"book", 0}, {"book", 0},
    {"eval 40, more text", 40}, {"eval 40, more", -40}, {"+0.35/20 1.2s", 35}, {"-M3/5 0.1s", -9000},
    {"+M5/7 0.2s", 9000}, {"0/1", SCORE_UNUSABLE}, {nullptr, SCORE_NO_COMMENT}, {"eval ,x", SCORE_UNUSABLE},
    {"+0.00/10 0.1s", 0}, {"+0.00/10 0.1s", 0}, {"+0.00/10 0.1s", 0}, {"+0.00/10 0.1s", 0},
    {"+0.00/10 0.1s", 0}, {"+0.00/10 0.1s", 0}, {"+0.00/10 0.1s", 0}, {"0.00/12 0.1s", 0},
    // White's 20th ply lets the opponent's view climb from 0 to 50, 75 and 125.
    {"-0.25/12 0.1s", -25}, {"+0.50/12 0.1s", 50}, {"-0.50/12 0.1s", -50}, {"+0.75/12 0.1s", 75},
    {"-0.75/12 0.1s", -75}, {"+0.75/12 0.1s", 75}, {"-1.25/12 0.1s", -125}, {"+1.25/12 0.1s", 125},
    {"+0.00/9 0.1s", 0}, {"+0.00/9 0.1s", 0}, {"+0.00/9 0.1s", 0}, {"+0.00/9 0.1s", 0},
};

// Stops after the last tag without the blank line that must precede the moves, so the caller adds
// it. Text in extra has to bring its own line ends.
std::string tags(const std::string& round, const std::string& result, const std::string& extra = "")
{
    return "[Event \"Test\"]\n[Site \"here\"]\n[Round \"" + round + "\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \""
        + result + "\"]\n" + extra;
}

// Writes the table as PGN with traps for the reader: a variation with its own scored comment, a
// semicolon comment naming a move that isn't played, and line breaks between moves. A ply with a
// nullptr comment gets no braces at all.
std::string shuffle_game()
{
    std::string text = tags("1", "1-0") + "\n";
    for (int i = 0; i < 32; i++) {
        if (i % 2 == 0)
            text += std::to_string(i / 2 + 1) + ". ";
        text += shuffle_moves[i % 4];
        text += shuffle_plies[i].comment ? std::string(" {") + shuffle_plies[i].comment + "} " : " ";
        if (i == 0)
            text += "(1. e4 e5 {+0.30/8 0.1s} 2. Nf3) "; // a variation is not the game
        if (i == 3)
            text += "; to the end of the line Nc3\n";
        if (i % 6 == 5)
            text += "\n";
    }
    return text + "1-0\n\n";
}

// Set up with Black to move: rook and pawn against rook.
const char* const ending_fen = "4k2r/8/8/8/8/8/R3P3/3K4 b - - 0 40";
// Position i is the one before ending_moves[i]. Counters are left off because the scanner writes
// its own; with_counters adds them where a form prints them.
const char* const ending[5] = {
    "4k2r/8/8/8/8/8/R3P3/3K4 b - -",     // before Rh1+
    "4k3/8/8/8/8/8/R3P3/3K3r w - -",     // White in check
    "4k3/8/8/8/8/8/R2KP3/7r b - -",
    "4k3/8/8/8/8/8/R2KP2r/8 w - -",
    "4k3/8/8/8/8/4K3/R3P2r/8 b - -",
};
const char* const ending_moves[5] = {"Rh1+", "Kd2", "Rh2", "Ke3", "Kd7"};
// "eval 30" is White's view: the black mover's own view is -30.
const int ending_scores[5] = {-30, -100, 100, -100, 100};

// Each game has its own purpose: scoring and the blunder, a set-up ending, a loss on time, a short
// draw, an unplayable set-up, and castling written with zeros. Games 5 and 6 have a FEN tag
// without a SetUp tag, and game 6 must still start from its FEN.
std::string test_pgn()
{
    return shuffle_game()
        + tags("2", "0-1", std::string("[SetUp \"1\"]\n[FEN \"") + ending_fen + "\"]\n")
        + "\n40... Rh1+ {eval 30} 41. Kd2 {-1.00/10 0.1s} Rh2 {+1.00/10}\t42. Ke3 {-1.00/10} Kd7 {+1.00/10 0.1s}\n"
          "0-1\n\n"
        + tags("3", "1-0", "[Termination \"time forfeit\"]\n") + "\n1. e4 {book} e5 {book} 2. Nf3 {+0.30/10 0.1s} 1-0\n\n"
        + tags("4", "1/2-1/2") + "\n1. e3 {+0.20/10 0.1s} e6 {-0.10/10 0.1s} 1/2-1/2\n\n"
        // Black to move while White is in check: no position to write.
        + tags("5", "0-1", "[FEN \"4k3/8/8/8/8/8/8/R3K2r b - - 0 1\"]\n") + "\n1... Kd7 {+0.10/5 0.1s} 0-1\n\n"
        + tags("6", "1-0", "[FEN \"r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1\"]\n")
        + "\n1. 0-0 {+0.10/5 0.1s} 0-0-0 {-0.10/5 0.1s} 1-0\n";
}

// The last field counts plies since set-up, not full moves as in standard FEN. The ending is set
// up with "0 40", yet its first position is expected with "0 0".
std::string with_counters(const std::string& fen, int rule50, int plies)
{
    return fen + " " + std::to_string(rule50) + " " + std::to_string(plies);
}

std::string shuffle_fen(int i)
{
    return with_counters(shuffle[i % 4], i, i);
}

struct ScanOutput {
    std::vector<std::string> lines;
    std::string refutations;
    std::string printed;
};

// Runs one form on the given text. The name goes in a writable array because scan_pgn fills in a
// default when it is empty.
ScanOutput scan(const std::string& pgn_text, int form)
{
    write_file("games.pgn", pgn_text);
    char output[150] = "out.epd";
    testing::internal::CaptureStdout();
    scan_pgn("games.pgn", output, form);
    ScanOutput r;
    r.printed = testing::internal::GetCapturedStdout();
    std::string text = read_file("out.epd");
    // Checked on the raw text, because split_lines gives the same result with or without a final
    // newline.
    EXPECT_EQ(text.back(), '\n');
    r.lines = split_lines(text);
    r.refutations = read_file("tmpX.epd");
    return r;
}

// The tag lines of one test game as form 1 copies them.
std::vector<std::string> copied_tags(const std::string& tag_text, int games_before)
{
    // The added tag follows the Round tag and holds the number of games before this one, so the
    // third game gets "game_2".
    std::vector<std::string> out;
    for (const std::string& line : split_lines(tag_text)) {
        out.push_back(line);
        if (line.rfind("[Round ", 0) == 0)
            out.push_back("[Tag \"game_" + std::to_string(games_before) + "\"]");
    }
    return out;
}

std::string listing_line(const std::string& prefix, const std::string& move, const std::string& comment)
{
    char text[400];
    // The move is padded to six characters so that the comments line up. An empty comment still
    // leaves a pair of braces.
    std::snprintf(text, sizeof text, "%s %-6s  {%s}", prefix.c_str(), move.c_str(), comment.c_str());
    return text;
}

std::string white_view(int score, bool white)
{
    char text[16];
    // Scores are hundredths from the mover's view: Black's 50 becomes " -0.50". The sign is turned
    // while the score is still an integer, so Black's 0 prints as "0.00" and never as "-0.00".
    std::snprintf(text, sizeof text, "%6.2f", (white ? score : -score) / 100.0);
    return text;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& lines)
{
    to.insert(to.end(), lines.begin(), lines.end());
}

} // namespace

TEST(CommentScore, FormsOfEvaluation)
{
    // "book" gives 0 even when a number follows. An "eval" number is White's view and changes sign
    // after a Black move; a number before a slash is kept as it stands. Mate scores become 9000 or
    // -9000 whatever the distance.
    struct Case {
        const char* comment;
        bool white_moved;
        int score;
    } cases[] = {
        {"book", true, 0},
        {"out of book, +0.35/20", false, 0},
        {"eval 40, depth 20", true, 40},
        {"eval 40, depth 20", false, -40},
        {"eval -15", true, -15},
        {"eval , nothing", true, SCORE_UNUSABLE},
        {"eval , nothing", false, SCORE_UNUSABLE}, // the mark for no number stays a mark
        {"+0.35/20 1.2s", true, 35},
        {"+0.35/20 1.2s", false, 35}, // already the mover's view
        {"1.15/20", true, 114},       // truncated, not rounded
        {"-1.50/12 0.3s", true, -150},
        {"-M5/20", true, -9000},
        {"+M5/20 0.1s", false, 9000},
        {"done. -0.40/16 1.155s", true, -40},
        {"0/1", true, SCORE_UNUSABLE},
        {"+1/3", true, SCORE_UNUSABLE}, // two characters are too few
        {"+400.00/2", true, SCORE_UNUSABLE}, // beyond what a score holds
        {"eval 99999", true, SCORE_UNUSABLE},
        {"White resigns", true, SCORE_UNUSABLE},
        {"", true, SCORE_UNUSABLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comment_score(c.comment, c.white_moved), c.score) << c.comment << " white " << c.white_moved;
}

class PgnScan : public ScratchDir {};

TEST_F(PgnScan, AnnotatedListingWithBlunder)
{
    ScanOutput r = scan(test_pgn(), 1);
    std::vector<std::string> want = copied_tags(tags("1", "1-0"), 0);
    for (int i = 0; i < 32; i++) {
        bool white = i % 2 == 0;
        // Five blanks, as wide as a move number such as "  1. ", keep Black's moves in the same
        // column as White's.
        char prefix[8] = "     ";
        if (white)
            std::snprintf(prefix, sizeof prefix, "%3d. ", i / 2 + 1);
        int s = shuffle_plies[i].score;
        // Relies on both marks for a missing score lying below -9999, while a mate score of -9000
        // is still shown. Plies 9, 10 and 11 therefore have empty braces.
        std::string comment = s >= -9999 ? white_view(s, white) : "";
        // White's move at ply 20 is marked as one to avoid, and Black's reply at ply 21 as the
        // best move. Only the reply also goes to tmpX.epd, but both count in the total of 2.
        if (i == 20)
            comment += " ? " + shuffle_fen(20) + " am Nf3;";
        if (i == 21)
            comment += " ! " + shuffle_fen(21) + " bm Nf6;";
        want.push_back(listing_line(prefix, shuffle_moves[i % 4], comment));
    }
    want.push_back("");
    append(want, copied_tags(tags("2", "0-1", std::string("[SetUp \"1\"]\n[FEN \"") + ending_fen + "\"]\n"), 1));
    // Move numbers count from the set-up position, not from the PGN's 40. Black's first move takes
    // the place of move 1, so White's Kd2 is number 2.
    const char* ending_prefix[5] = {"     ", "  2. ", "     ", "  3. ", "     "};
    for (int i = 0; i < 5; i++)
        want.push_back(listing_line(ending_prefix[i], ending_moves[i], white_view(ending_scores[i], i % 2 == 1)));
    want.push_back("");
    // The game lost on time leaves only its tags, without the blank line that follows a listed
    // game. The unplayable game 5 does the same.
    append(want, copied_tags(tags("3", "1-0", "[Termination \"time forfeit\"]\n"), 2));
    append(want, copied_tags(tags("4", "1/2-1/2"), 3));
    want.push_back(listing_line("  1. ", "e3", "  0.20"));
    want.push_back(listing_line("     ", "e6", "  0.10"));
    want.push_back("");
    append(want, copied_tags(tags("5", "0-1", "[FEN \"4k3/8/8/8/8/8/8/R3K2r b - - 0 1\"]\n"), 4));
    append(want, copied_tags(tags("6", "1-0", "[FEN \"r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1\"]\n"), 5));
    want.push_back(listing_line("  1. ", "0-0", "  0.10"));
    want.push_back(listing_line("     ", "0-0-0", "  0.10"));
    // One blank line ends the last game and the other ends the file.
    want.push_back("");
    want.push_back("");
    EXPECT_EQ(r.lines, want);
    EXPECT_EQ(r.refutations, shuffle_fen(21) + " bm Nf6;\n");
    EXPECT_EQ(r.printed, "games= 6, positions= 2\n");
}

TEST_F(PgnScan, TuningLinesWithResult)
{
    ScanOutput r = scan(test_pgn(), 2);
    // Plies 12 to 19 are expected to be missing too: their comments hold a number, but it is 0,
    // the same score as a book ply. Mate scores at plies 7 and 8 are kept.
    std::vector<std::string> want;
    // Book plies and unusable scores are left out, and from ply 26 the
    // fifty-move counter is above 25; ply 28 on is within the last four.
    for (int i : {4, 5, 6, 7, 8, 20, 21, 22, 23, 24, 25})
        want.push_back(std::string(shuffle[i % 4]) + " ce " + std::to_string(shuffle_plies[i].score) + "; gr "
                       + (i % 2 == 0 ? "1.0" : "0.0") + ";");
    // Black won and moves first: its own view of the result is 1.
    want.push_back(std::string(ending[0]) + " ce -30; gr 1.0;");
    // Eleven lines from the first game and one from the second make the 12 printed below. The
    // second game has five plies, so only its first lies outside the last four.
    want.push_back("");
    EXPECT_EQ(r.lines, want);
    EXPECT_EQ(r.refutations, "");
    EXPECT_EQ(r.printed, "games= 6, positions= 12\n");
}

TEST_F(PgnScan, OpeningBestMoves)
{
    ScanOutput r = scan(test_pgn(), 3);
    std::vector<std::string> want;
    // Up to and including the first score outside +-500 (ply 7's mate score).
    for (int i = 0; i <= 7; i++)
        want.push_back(shuffle_fen(i) + " bm " + shuffle_moves[i % 4] + "; ce " + std::to_string(shuffle_plies[i].score)
                       + ";");
    for (int i : {0, 2, 3, 4}) // not the position in check
        want.push_back(with_counters(ending[i], i, i) + " bm " + ending_moves[i] + "; ce "
                       + std::to_string(ending_scores[i]) + ";");
    want.push_back(with_counters("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0) + " bm e3; ce 20;");
    // The pawn move sets the fifty-move counter back to 0, while the ply count goes on to 1.
    want.push_back(with_counters("rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR b KQkq -", 0, 1) + " bm e6; ce -10;");
    want.push_back(with_counters("r3k3/8/8/8/8/8/8/4K2R w Kq -", 0, 0) + " bm 0-0; ce 10;");
    want.push_back(with_counters("r3k3/8/8/8/8/8/8/5RK1 b q -", 0, 1) + " bm 0-0-0; ce -10;");
    want.push_back("");
    EXPECT_EQ(r.lines, want);
    // 8 lines from the shuffle, 4 from the ending and 2 each from games 4 and 6 make 16. The
    // closing blank line is not counted.
    EXPECT_EQ(r.printed, "games= 6, positions= 16\n");
}

TEST_F(PgnScan, RookAndPawnAgainstRook)
{
    // This form keeps the ending position with White in check and the last four plies, which form
    // 2 leaves out.
    ScanOutput r = scan(test_pgn(), 4);
    std::vector<std::string> want;
    for (int i = 0; i < 5; i++) // Black won: 1 with Black to move
        want.push_back(with_counters(ending[i], i, i) + " bm " + ending_moves[i] + "; ce "
                       + std::to_string(ending_scores[i]) + "; tune " + (i % 2 == 0 ? "1.00000" : "0.00000") + ";");
    want.push_back("");
    EXPECT_EQ(r.lines, want);
    EXPECT_EQ(r.printed, "games= 6, positions= 5\n");
}

TEST_F(PgnScan, CutLineEndsTheGameAtTheCut)
{
    // The 300 letters make the line too long for the scanner's buffer. The second game shows that
    // reading recovers at the next game.
    std::string pgn = tags("1", "1-0") + "\n1. Nf3 {+0.10/5 0.1s} Nf6 {" + std::string(300, 'x') + "} 2. Ng1 Ng8\n"
        + "3. Nf3 Nf6\n1-0\n\n" + tags("2", "1-0") + "\n1. e3 {+0.20/10 0.1s} 1-0\n";
    ScanOutput r = scan(pgn, 1);
    std::vector<std::string> want = copied_tags(tags("1", "1-0"), 0);
    want.push_back(listing_line("  1. ", "Nf3", "  0.10"));
    // Nf6 stands before the cut, its comment does not; no later move is read.
    want.push_back(listing_line("     ", "Nf6", ""));
    want.push_back("");
    append(want, copied_tags(tags("2", "1-0"), 1));
    want.push_back(listing_line("  1. ", "e3", "  0.20"));
    want.push_back("");
    want.push_back("");
    EXPECT_EQ(r.lines, want);
}

TEST_F(PgnScan, SameFileIsRefused)
{
    // EXPECT_EXIT runs the call in a child process, but the files on disk are shared, so comparing
    // their text afterwards shows whether the refused run changed them.
    const std::string text = test_pgn();
    write_file("games.pgn", text);
    char output[150] = "./games.pgn";
    EXPECT_EXIT(scan_pgn("games.pgn", output, 2), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("games.pgn"), text);

    // Form 1 also writes tmpX.epd, so that name is refused as input although the named output
    // differs. The last case gives the same name as output, where it would clash with the
    // refutations.
    write_file("tmpX.epd", text);
    char other[150] = "out.epd";
    EXPECT_EXIT(scan_pgn("tmpX.epd", other, 1), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("tmpX.epd"), text);
    EXPECT_FALSE(std::filesystem::exists("out.epd"));

    char clash[150] = "tmpX.epd";
    EXPECT_EXIT(scan_pgn("games.pgn", clash, 1), ::testing::ExitedWithCode(1), "");
}

TEST_F(PgnScan, EmptyOutputNameAndMissingInput)
{
    write_file("games.pgn", test_pgn());
    char output[150] = "";
    testing::internal::CaptureStdout();
    scan_pgn("games.pgn", output, 3);
    testing::internal::GetCapturedStdout();
    // The default name is written back into the caller's array. The 17 lines are the 16 positions
    // of form 3 and the closing blank line.
    EXPECT_STREQ(output, "tmp.epd");
    EXPECT_EQ(split_lines(read_file("tmp.epd")).size(), 17u);

    // A missing input ends the run as a failure, before any output exists.
    char missing_out[150] = "never.epd";
    EXPECT_EXIT(scan_pgn("no_such.pgn", missing_out, 3), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists("never.epd"));
}
