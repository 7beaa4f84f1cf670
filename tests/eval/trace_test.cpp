// The evaluation trace: its table, summary and parameter listing, line for line.
#include "hce_test_util.h"

#include <cstdio>
#include <sstream>

namespace {

using namespace hce_test;

// A closing newline adds no empty element, so a "" at the end of a result stands for a blank line
// that was really printed.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// The numbers end in columns 16 and 23, right under the last letters of "white" and "black". For
// example, row("special:", 19, 0) pads the label to ten characters and then adds two blanks, "
// 19", three blanks and "   0".
std::string row(const char* label, int white, int black)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-10s  %4d   %4d", label, white, black);
    return buf;
}

// Sets up the position, runs one evaluation and returns what it printed, split into lines. The
// evaluation's return value goes to score if the caller passed a pointer.
std::vector<std::string> trace(Block& b, const char* fen, int level, int* score = nullptr, int rule50 = 0)
{
    b.set(fen);
    // Written after set(), so that the caller's count stands whatever the FEN loaded.
    b.td->pos.rule50 = uint8_t(rule50);
    int s = 0;
    std::string out = captured_stdout([&] { s = b.eval(1, level); });
    if (score)
        *score = s;
    return lines_of(out);
}

// Kings and three pawns each, White to move: the two columns match but for
// the side-to-move bonus; with no pieces the end-game halves count alone.
TEST(Trace, SymmetricPawnEnding)
{
    Block b;
    int pawns = 0;
    // White's squares serve for both colours, because Black's pawns and king stand on the mirrored
    // squares.
    for (int sq : {F2, G2, H2})
        pawns += eg_of(PST_P1[sq]) + eg_of(PST_CP[sq]); // each stop square is covered by g2 or f2/h2
    int king = eg_of(PST_K[G1]);
    const std::vector<std::string> expected = {
        "           white  black",
        row("pawns:", pawns, pawns),
        row("knights:", 0, 0),
        row("bishops:", 0, 0),
        row("rooks:", 0, 0),
        row("queens:", 0, 0),
        row("king:", king, king),
        row("ppawns:", 0, 0),
        row("threats:", 0, 0),
        row("special:", 19, 0),
        "nne= 0, hce= 19, mtl= 0, phase= 1.00, sf= 1.00, rule50= 0",
        "",
    };
    int score;
    EXPECT_EQ(trace(b, "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 1, &score), expected);
    // Equal pawn and king terms cancel, which leaves only the 19 for the side to move.
    EXPECT_EQ(score, 19);
}

TEST(Trace, HangingPiecesFreePawnsAndTheSideToMove)
{
    Block b;
    std::vector<std::string> kiwipete =
        trace(b, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1);
    // One line more than the usual 12: the list of hung pieces stands at index 10 and pushes the
    // summary to 11.
    ASSERT_EQ(kiwipete.size(), 13u);
    // The pawn on b4 attacks the knight on c3, and the bishop on e2 attacks the undefended bishop
    // on a6.
    EXPECT_EQ(kiwipete[10], "hung pieces on:  c3 a6");
    EXPECT_EQ(kiwipete[11].rfind("nne= 0, hce= ", 0), 0u);

    std::vector<std::string> runners = trace(b, "k7/p7/4P3/8/8/8/8/7K w - -", 1);
    ASSERT_EQ(runners.size(), 13u);
    // Neither king catches the enemy pawn: e6 is two steps from queening with Black's king four
    // files away, and White's king is seven files from the a-file.
    EXPECT_EQ(runners[10], "free pawns on:  e6 a7");

    // Black to move: hce and mtl from Black's view, the columns unchanged.
    int score;
    std::vector<std::string> black = trace(b, "6k1/5ppp/8/8/8/8/4PPPP/6K1 b - -", 1, &score, 3);
    ASSERT_EQ(black.size(), 12u);
    EXPECT_EQ(black[9], row("special:", 0, 19));
    char summary[128];
    // White's extra pawn on e2 gives -100 for Black. The hce field is filled from the returned
    // score, so this checks that the two agree, not a fixed value.
    std::snprintf(summary, sizeof summary, "nne= 0, hce= %d, mtl= -100, phase= 1.00, sf= 1.00, rule50= 3", score);
    EXPECT_EQ(black[10], summary);
}

TEST(Trace, NetworkResultOfTheBlock)
{
    Block b;
    // Set before trace() loads the position, so the value has to survive set(). The hce field
    // stays 19, untouched by it.
    b.td->eval_work.net.nn_result = -42;
    std::vector<std::string> out = trace(b, "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 1);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[10].rfind("nne= -42, hce= 19, ", 0), 0u);
}

TEST(Trace, ParameterListingAtLevelTwo)
{
    Block b;
    std::vector<std::string> out = trace(b, "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 2);
    // The breakdown, 119 parameters outside the tables, 13 tables of 10 lines.
    ASSERT_EQ(out.size(), 12u + 119u + 13u * 10u);
    // Names are padded to 24 characters and values to four, so the 17 blanks here are 16 of
    // padding and one before "100".
    EXPECT_EQ(out[12], "mtl_pawn" + std::string(17, ' ') + "100 ,  100");
    EXPECT_EQ(out[12 + 6], "pawn_isolated" + std::string(11, ' ') + "  -8 ,  -11");
    EXPECT_EQ(out[12 + 118], "ttune" + std::string(19, ' ') + "   0 ,    0");
    // Each table takes ten lines: its title, ranks 8 down to 1, and a blank. Rank r is therefore
    // at offset 9 - r from the title, which puts rank 5 of the king table at king + 4.
    size_t p1 = 12 + 119;
    EXPECT_EQ(out[p1], "Pawn1");
    std::string zeros = "   0   0   0   0   0   0   0   0";
    EXPECT_EQ(out[p1 + 1], zeros + "     " + zeros); // rank 8
    EXPECT_EQ(out[p1 + 2], std::string("  32  27  28  30  25  12  -3 -19") + "     " + "  34  32  22   8   6  -1  -3 -10");
    EXPECT_EQ(out[p1 + 8], zeros + "     " + zeros); // rank 1
    EXPECT_EQ(out[p1 + 9], "");
    const char* titles[13] = {"Pawn1",   "Pawn2",   "Connected Pawn", "Defended Pawn", "Knight1", "Knight2", "Bishop1",
                              "Bishop2", "Rook1",   "Rook2",          "Queen1",        "Queen2",  "King"};
    for (int t = 0; t < 13; t++)
        EXPECT_EQ(out[p1 + 10 * t], titles[t]);
    size_t king = p1 + 10 * 12;
    std::string a_to_d = "   0   0   0   0";
    EXPECT_EQ(out[king + 4], a_to_d + " -10   0   5 -10" + "     " + a_to_d + "  35  33  20  -3"); // rank 5
    EXPECT_EQ(out[king + 8], a_to_d + " -12 -26   9   5" + "     " + a_to_d + " -59 -39 -59 -88"); // rank 1
    EXPECT_EQ(out.back(), "");
}

} // namespace
