// Scale factors of drawish endings, and the blended, scaled result.
#include "hce_test_util.h"

#include "eval/hce_stages.h"

namespace {

using namespace hce_test;

// Checks the factor that shrinks the score of drawish endings, first alone and then inside the
// full evaluation. The table calls hce_scale_factor directly with a made-up score, so the side
// ahead can be chosen freely for one position. The second test recomputes the blended score from
// the work area an evaluation leaves behind and applies the factor by hand.
struct Case {
    const char* fen;
    int sign; // of the blended score: which side is ahead
    float sf;
    const char* what;
};

TEST(HceScale, FactorsOfTheEndings)
{
    Block b;
    // Products show factors that combine: opposite bishops give 0.6, and with the two-pawn side
    // ahead 0.6 * 0.8 = 0.48. Rook against bishop appears with all three signs, giving 0.135,
    // 0.121 and, for a zero score, 1.
    const Case cases[] = {
        {"8/8/4k3/8/2n5/3K4/2BB4/8 w - -", 1, 0.75f, "two bishops against a knight"},
        {"8/8/4k3/8/2b5/3K4/2R5/8 w - -", 1, float(0.1 + 0.035), "rook against bishop"},
        {"8/8/4k3/8/2b5/3K4/2R5/8 w - -", -1, float(0.1 + 0.021), "the same, the bishop's side ahead"},
        {"1k6/8/8/8/P7/8/8/2B1K1n1 w - -", 1, 0.05f, "rook pawn, bishop of the wrong colour"},
        {"1k6/8/8/8/P7/8/8/3BK1n1 w - -", 1, 0.6f * 0.75f, "rook pawn, right bishop: one pawn, king in front"},
        {"k7/8/8/8/8/8/7P/4K3 w - -", 1, 1.0f, "no bishop at all: not a defended corner"},
        {"8/6k1/8/8/8/8/7P/4K3 w - -", 1, 0.05f, "no bishop at all, the king next to h8"},
        {"8/5k2/2p1p3/2b5/8/1P4K1/P1P1B3/8 w - -", 1, 0.6f, "opposite bishops, three pawns against two"},
        {"7r/5k2/2p1p3/2b5/8/1P4K1/P1P1B3/7R w - -", 1, 0.9f, "opposite bishops with a rook each"},
        {"8/5k2/2p1p3/2b5/8/1P4K1/P1P1B3/8 w - -", -1, float(double(0.6f) * 0.8), "the two-pawn side ahead"},
        {"4k2r/8/8/4P3/8/8/8/R3K3 w - -", 1, float(0.8) * 0.75f, "one pawn, rook each, king in front"},
        {"7r/8/8/4P3/8/8/k7/R3K3 w - -", 1, 0.8f, "one pawn, the king far from it"},
        {"4k3/pp6/2nb4/8/8/8/PPP5/3RK3 w - -", 1, 0.8f, "one piece against two"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1, 1.0f, "too much material"},
        {"4k3/8/8/3n4/8/8/8/R1B1K3 w - -", 1, 1.0f, "more than three units apart"},
        {"8/8/4k3/8/2b5/3K4/2R5/8 w - -", 0, 1.0f, "a zero score"},
    };
    for (const Case& c : cases) {
        b.set(c.fen);
        EXPECT_FLOAT_EQ(hce_scale_factor(&b.td->pos, 100 * c.sign), c.sf) << c.what;
    }
}

// The whole evaluation applies the factor to the blended score, turns it to
// the side asked for, and the trace prints the factor.
TEST(HceScale, ScaledResultAndItsTrace)
{
    Block b;
    for (const char* fen : {"8/8/4k3/8/2n5/3K4/2BB4/8 w - -", "8/8/4k3/8/2n5/3K4/2BB4/8 b - -"}) {
        b.set(fen);
        std::string out = captured_stdout([&] { b.eval(1, 1); });
        EXPECT_NE(out.find(", sf= 0.75, "), std::string::npos) << out;
        // Taken as White minus Black, whoever is to move, hence both FENs. It must be positive, as
        // the factor can depend on who leads. The scaled value is cut towards zero: 101 would give
        // 75.75, so 75 for White and -75 for Black.
        int v = blend_score(b.work().score[WHITE] - b.work().score[BLACK], b.work().endgame_weight);
        ASSERT_GT(v, 0) << fen;
        EXPECT_EQ(evaluate_hce(b.td, WHITE, 1, 0), int(float(v) * 0.75f)) << fen;
        EXPECT_EQ(evaluate_hce(b.td, BLACK, 1, 0), -int(float(v) * 0.75f)) << fen;
    }
}

} // namespace
