/*
 * Walks through whole three-man endings and tests the WDL prober against itself, with no stored
 * answers. Each legal position is probed in both colourings, and a sample is also checked against
 * the values of its successors by the rules of win, loss and draw. The tests at the end choose the
 * white man by passing a pointer to the matching bitboard member, plus a flag that keeps pawns on
 * ranks 2 to 7.
 */
#include <gtest/gtest.h>

#include "tablebase/tb_probe.h"
#include "tb_test_util.h"

namespace {

class Exhaustive : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tb_test_setup(); }
};

// Every legal placement of White's king and one man against the black king, both sides to
// move: the probe answers, agrees with the colour-swapped position, and (on every fifth
// position) agrees one ply deep with the values of its children.
void check_material(uint64_t TbPosition::*kind, bool pawn)
{
    long probed = 0, deep = 0, failures = 0;
    for (int wk = 0; wk < 64; wk++)
        for (int bk = 0; bk < 64; bk++)
            for (int sq = pawn ? 8 : 0; sq < (pawn ? 56 : 64); sq++) {
                if (wk == bk || sq == wk || sq == bk)
                    continue;
                for (int turn = 0; turn < 2; turn++) {
                    TbPosition pos = {};
                    pos.kings = (1ULL << wk) | (1ULL << bk);
                    pos.*kind = 1ULL << sq;
                    pos.white = (1ULL << wk) | (1ULL << sq);
                    pos.black = 1ULL << bk;
                    pos.turn = uint8_t(turn);
                    // Drops placements that cannot arise, before they are counted or probed.
                    if (!tb_is_legal(&pos))
                        continue;
                    int success;
                    int v = tb_probe_wdl_ep(&pos, &success);
                    probed++;
                    TbPosition other = flipped(pos);
                    int w = tb_probe_wdl_ep(&other, &success);
                    // The values 1 and -1 mean a result spoilt by the fifty-move rule, which does
                    // not occur in either of these endings, so they count as failures too. Only
                    // the first five are printed, but the counter goes on.
                    if (success == 0 || v != w || v == 1 || v == -1) {
                        if (failures++ < 5)
                            ADD_FAILURE() << "probe " << v << " and " << w << " at " << wk << " " << bk << " " << sq;
                        continue;
                    }
                    if (probed % 5)
                        continue;
                    deep++;
                    TbMove moves[TB_MAX_MOVES];
                    TbMove* end = tb_gen_moves(&pos, moves);
                    bool any = false, to_loss = false, to_draw = false, all_to_wins = true;
                    // Child values are the opponent's: -2 there is a win for the side moving here.
                    for (TbMove* m = moves; m < end; m++) {
                        TbPosition next;
                        if (!tb_make_move(&next, &pos, *m))
                            continue;
                        any = true;
                        int c = tb_probe_wdl_ep(&next, &success);
                        to_loss |= c == -2;
                        to_draw |= c == 0;
                        all_to_wins &= c == 2;
                    }
                    // A win needs one move to a lost child. A loss needs all children won, and as
                    // all_to_wins stays true with no moves, the check test tells mate from
                    // stalemate. A draw needs no winning move and either a drawing one or
                    // stalemate.
                    bool consistent = v == 2    ? to_loss
                                      : v == -2 ? all_to_wins && (any || tb_in_check(&pos))
                                                : !to_loss && (to_draw || (!any && !tb_in_check(&pos)));
                    if (!consistent && failures++ < 5)
                        ADD_FAILURE() << "value " << v << " not backed by the moves at " << wk << " " << bk << " " << sq
                                      << " turn " << turn;
                }
            }
    EXPECT_EQ(failures, 0);
    // Lower bounds on coverage, so that a filter rejecting too much is noticed.
    EXPECT_GT(probed, 300000);
    EXPECT_GT(deep, 60000);
}

TEST_F(Exhaustive, KRvK) { check_material(&TbPosition::rooks, false); }
TEST_F(Exhaustive, KPvK) { check_material(&TbPosition::pawns, true); }

}  // namespace
