// The evaluation sees no colour and no wing: a position and its mirror image
// score alike for the side to move, computed fresh and again from the caches.
#include "hce_test_util.h"

#include "board/bitboard.h"

namespace {

using namespace hce_test;

// Varied positions: openings, middle games, tactics, and endings that reach
// the scale factors, the passed-pawn terms and the special endings.
std::vector<std::string> symmetry_positions()
{
    std::vector<std::string> out;
    for (const std::string& f : epd_positions("openings.epd", 10))
        out.push_back(f);
    std::vector<std::string> sts = epd_positions("sts.epd", 1500);
    for (size_t i = 0; i < sts.size() && i < 1500; i += 60)
        out.push_back(sts[i]);
    std::vector<std::string> tactics = epd_positions("tactics.epd", 300);
    for (size_t i = 0; i < tactics.size(); i += 30)
        out.push_back(tactics[i]);
    const char* endings[] = {
        "8/8/4k3/8/2K5/3P4/8/8 w - -",          // king and pawn against king
        "8/8/8/4k3/8/8/2KBN3/8 b - -",          // bishop and knight
        "8/8/3k4/8/8/8/1R6/4K3 w - -",          // rook against king
        "8/5k2/8/2b5/8/8/1P2B1K1/8 w - -",      // opposite bishops
        "8/8/1k6/8/8/8/P7/BK6 w - -",           // rook pawn, bishop
        "8/2p5/3k4/1p6/1P1K4/P7/8/8 w - -",     // pawn ending
        "6k1/1r3ppp/8/8/8/8/5PPP/1R4K1 b - -",  // rook ending
        "4k3/8/8/8/8/8/4P3/2N1K2n w - -",
        "8/p4pk1/6p1/8/2P5/6P1/5PK1/8 w - -",   // outside passer
        "r5k1/5ppp/8/8/8/8/1p3PPP/2R3K1 w - -",  // advanced passer
    };
    for (const char* f : endings)
        out.push_back(f);
    return out;
}

// With two queens of one colour the pin step takes the lowest queen, which a
// mirror image need not be.
bool has_two_queens(const Position* pos)
{
    return popcount64(pos->pieces[W_QUEEN]) > 1 || popcount64(pos->pieces[B_QUEEN]) > 1;
}

struct Scores {
    int ply1, ply2, ply2_again;
};

Scores scores_of(Block& b, const std::string& fen)
{
    Scores s;
    s.ply1 = b.eval(fen, 1);
    s.ply2 = b.eval(fen, 2);
    s.ply2_again = b.eval(fen, 2);
    return s;
}

TEST(HceSymmetry, MirrorImagesScoreAlike)
{
    Block b;
    std::vector<std::string> fens = symmetry_positions();
    ASSERT_GE(fens.size(), 50u);
    int checked = 0, file_checked = 0;
    for (const std::string& fen : fens) {
        if (has_two_queens(b.set(fen)))
            continue;
        int rights = b.td->pos.castling_rights;
        Scores base = scores_of(b, fen);
        EXPECT_EQ(base.ply2, base.ply1) << fen;
        EXPECT_EQ(base.ply2_again, base.ply1) << fen;

        std::string colour = mirrored_fen(fen, true, false);
        Scores c = scores_of(b, colour);
        EXPECT_EQ(c.ply1, base.ply1) << fen << " / " << colour;
        EXPECT_EQ(c.ply2, base.ply1) << fen << " / " << colour;
        EXPECT_EQ(c.ply2_again, base.ply1) << fen << " / " << colour;
        checked++;

        if (rights)
            continue; // castling is not symmetric between the wings
        for (const std::string& m : {mirrored_fen(fen, false, true), mirrored_fen(fen, true, true)}) {
            Scores f = scores_of(b, m);
            EXPECT_EQ(f.ply1, base.ply1) << fen << " / " << m;
            EXPECT_EQ(f.ply2, base.ply1) << fen << " / " << m;
        }
        file_checked++;
    }
    EXPECT_GE(checked, 50);
    EXPECT_GE(file_checked, 30);
}

// The two threat values follow the colours: the mirror's are swapped.
TEST(HceSymmetry, ThreatValuesSwapWithTheColours)
{
    Block b;
    int nonzero = 0;
    for (const std::string& fen : symmetry_positions()) {
        if (has_two_queens(b.set(fen)))
            continue;
        b.td->stack[3].threat[WHITE] = b.td->stack[3].threat[BLACK] = 0;
        b.eval(fen, 3);
        int16_t w = b.td->stack[3].threat[WHITE], k = b.td->stack[3].threat[BLACK];
        b.td->stack[3].threat[WHITE] = b.td->stack[3].threat[BLACK] = 0;
        b.eval(mirrored_fen(fen, true, false), 3);
        EXPECT_EQ(b.td->stack[3].threat[WHITE], k) << fen;
        EXPECT_EQ(b.td->stack[3].threat[BLACK], w) << fen;
        nonzero += (w | k) != 0;
    }
    EXPECT_GE(nonzero, 10); // the positions do exercise the threat terms
}

} // namespace
