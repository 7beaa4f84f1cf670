// King and pawn against king: textbook positions, and every entry checked
// against the moves of its position.
#include "hce_test_util.h"

namespace {

using namespace hce_test;

int distance(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)); }

std::vector<int> king_steps(int sq)
{
    std::vector<int> out;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            int f = sq % 8 + df, r = sq / 8 + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8)
                out.push_back(r * 8 + f);
        }
    return out;
}

bool pawn_attacks_square(int pawn, int sq)
{
    return (pawn % 8 > 0 && sq == pawn + 7) || (pawn % 8 < 7 && sq == pawn + 9);
}

struct Probe {
    int pawn, strong_king, weak_king;
    bool won(int table) const { return kpk_bitbase[table][kpk_index(pawn, strong_king, weak_king)] == 2; }
};

class KpkBitbase : public testing::Test {
protected:
    static void SetUpTestSuite() { init_tables(); }
};

TEST_F(KpkBitbase, TextbookPositions)
{
    struct Case {
        Probe p;
        bool win_strong_to_move, win_weak_to_move;
        const char* what;
    };
    // The bitbase holds pawns on files a-d; the e-pawn cases are read mirrored.
    const Case cases[] = {
        {{D4, D5, D7}, false, true, "Ke5 Pe4 v Ke7 (mirrored): opposition decides"},
        {{D5, D6, D8}, true, true, "Ke6 Pe5 v Ke8 (mirrored): king on the sixth"},
        {{A5, C6, A8}, false, false, "rook pawn, defender in the corner"},
        {{A6, C7, A8}, false, false, "rook pawn, defender in the corner, king close"},
        {{A4, B5, A8}, false, false, "rook pawn, defender on the promotion square"},
        {{C2, C4, C8}, true, true, "king two squares in front of its pawn"},
        {{D7, E7, H1}, true, true, "the defender is far away"},
        {{A2, H1, A8}, false, false, "rook pawn, defender waiting in the corner"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.p.won(0), c.win_strong_to_move) << c.what;
        EXPECT_EQ(c.p.won(1), c.win_weak_to_move) << c.what;
    }
}

// Judges one entry by its moves, with the other entries as they stand. A
// promotion wins unless the defender takes the queen at once or is stalemated.
struct Judgement {
    bool win;
    bool stalemating_promotion; // the only winning moves promote into stalemate
    bool checkmated;            // the defender has no move and is in check
};

bool promotion_wins(int queen, int k, int w, bool* stalemate)
{
    *stalemate = false;
    if (distance(w, queen) <= 1 && distance(k, queen) > 1)
        return false;
    auto queen_attacks = [&](int sq) {
        int df = sq % 8 - queen % 8, dr = sq / 8 - queen / 8;
        if (sq == queen || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr)))
            return false;
        int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int s = queen + sr * 8 + sf; s != sq; s += sr * 8 + sf)
            if (s == k || s == w)
                return false;
        return true;
    };
    bool in_check = queen_attacks(w);
    bool can_move = false;
    for (int t : king_steps(w))
        if (distance(t, k) > 1 && (t == queen ? distance(k, queen) > 1 : !queen_attacks(t)))
            can_move = true;
    *stalemate = !can_move && !in_check;
    return !*stalemate;
}

Judgement judge_strong_to_move(int p, int k, int w)
{
    Judgement j{false, false, false};
    bool stalemate_only = false;
    int push = p + 8;
    if (push != k && push != w) {
        if (push >= 56) {
            bool stalemate;
            j.win |= promotion_wins(push, k, w, &stalemate);
            stalemate_only = stalemate;
        } else {
            j.win |= Probe{push, k, w}.won(1);
            if (p / 8 == 1 && p + 16 != k && p + 16 != w)
                j.win |= Probe{p + 16, k, w}.won(1);
        }
    }
    for (int t : king_steps(k))
        if (t != p && distance(t, w) > 1)
            j.win |= Probe{p, t, w}.won(1);
    j.stalemating_promotion = !j.win && stalemate_only;
    return j;
}

Judgement judge_weak_to_move(int p, int k, int w)
{
    Judgement j{false, false, false};
    bool any_move = false, all_lose = true;
    for (int t : king_steps(w)) {
        if (distance(t, k) <= 1 || pawn_attacks_square(p, t))
            continue;
        any_move = true;
        if (t == p)
            all_lose = false; // the pawn is taken (it is unprotected here)
        else if (!Probe{p, k, t}.won(0))
            all_lose = false;
    }
    j.win = any_move && all_lose;
    j.checkmated = !any_move && pawn_attacks_square(p, w);
    return j;
}

// Every entry agrees with its moves, except where the bitbase's own rules
// say otherwise: a promotion into stalemate counts as a win, and a defender
// without a move counts as drawn even when the pawn gives mate.
TEST_F(KpkBitbase, EveryEntryAgreesWithItsMoves)
{
    int checked = 0, wins[2] = {0, 0};
    int stalemate_promotions = 0, pawn_mates = 0, unexplained = 0;
    for (int p = 8; p < 56; p++) {
        if (p % 8 > 3)
            continue;
        for (int k = 0; k < 64; k++)
            for (int w = 0; w < 64; w++) {
                if (p == k || p == w || k == w || distance(k, w) <= 1)
                    continue;
                Probe probe{p, k, w};
                wins[1] += probe.won(1);
                Judgement weak = judge_weak_to_move(p, k, w);
                if (weak.win != probe.won(1)) {
                    if (weak.checkmated && !probe.won(1))
                        pawn_mates++;
                    else
                        unexplained++;
                }
                checked++;
                if (pawn_attacks_square(p, w))
                    continue; // cannot arise with the pawn's side to move
                wins[0] += probe.won(0);
                Judgement strong = judge_strong_to_move(p, k, w);
                if (strong.win != probe.won(0)) {
                    if (strong.stalemating_promotion && probe.won(0))
                        stalemate_promotions++;
                    else
                        unexplained++;
                }
            }
    }
    EXPECT_EQ(unexplained, 0);
    // A king and a pawn cannot cover both flight squares of a cornered king.
    EXPECT_EQ(pawn_mates, 0);
    // b7-b8 with the king on a4 or b4 against Ka6, and c7-c8 with Ka5 against
    // Ka7: a queen stalemates, a rook wins, so "won" is right all the same.
    EXPECT_EQ(stalemate_promotions, 3);
    EXPECT_GT(checked, 80000);
    // Most placements with the pawn's side to move win; fewer with the defender to move.
    EXPECT_GT(wins[0], wins[1]);
}

TEST_F(KpkBitbase, EntriesOutsideTheBoardEdgesAreFinal)
{
    for (int p = 8; p < 56; p++) {
        if (p % 8 > 3)
            continue;
        for (int i = kpk_index(p, 0, 0); i < kpk_index(p, 0, 0) + 4096; i++)
            for (int t = 0; t < 2; t++)
                ASSERT_TRUE(kpk_bitbase[t][i] == 1 || kpk_bitbase[t][i] == 2) << p << " " << i;
    }
    // Impossible placements are not wins.
    EXPECT_FALSE((Probe{D4, D4, H8}.won(0)));
    EXPECT_FALSE((Probe{D4, E5, E6}.won(0)));
    EXPECT_FALSE((Probe{D4, A1, E5}.won(0))); // the pawn attacks the king with its side to move
}

} // namespace
