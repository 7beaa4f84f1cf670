/*
 * Checks the probing functions that take the engine's own Position, holding their answers against
 * the golden entries and the core prober. The longer tests build one FEN twice, as a Position for
 * the call under test and as a TbPosition on which the chosen move is replayed, so a slip in
 * converting board or move shows as a disagreement. Table setup runs once for the suite.
 * Engine-side results count 0 to 4 from loss to win, with -1 for no answer, while the golden
 * values run from -2 to 2.
 */
#include <gtest/gtest.h>

#include "board/makemove.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_probe.h"
#include "tb_test_util.h"

namespace {

class EngineProbes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tb_test_setup(); }
};

TbMove tb_move_of(uint16_t move)
{
    // Indexed by flags >> 6, after bishop and rook have been picked out by their full flag values.
    // The queen flag is shared with kingside castling, but a root with castling rights gets no
    // answer, so no castling move arrives here.
    static const int promotion_of_flag[4] = {0, TB_PROMO_QUEEN, TB_PROMO_KNIGHT, 0};
    int flags = move_flags(move);
    int promotion = flags == FLAG_B ? TB_PROMO_BISHOP : flags == FLAG_R ? TB_PROMO_ROOK : promotion_of_flag[flags >> 6];
    return tb_make_tb_move(move_from(move), move_to(move), promotion);
}

// The material key by its published multipliers, the side to move's men first.
uint64_t expected_key(const TbPosition& pos)
{
    static const uint64_t white[5] = {0xA3EC1ABC71E90863ULL, 0x985DEB9FC49333F9ULL, 0xAADC1A2BE446234DULL,
                                      0xD2FB81862830191FULL, 0xEC0ADE190C0F6003ULL};
    static const uint64_t black[5] = {0xD6E4E47D24962951ULL, 0xFD7866B439B94495ULL, 0xD5A4C95928F2FBE3ULL,
                                      0xBAEB854CD3259441ULL, 0xA24F0F571BB202E7ULL};
    const uint64_t kinds[5] = {pos.queens, pos.rooks, pos.bishops, pos.knights, pos.pawns};
    // The first multiplier table goes with the side to move whatever its colour: a white rook adds
    // white[1] with White to move and black[1] with Black to move. Kings are not counted, and the
    // sum wraps modulo 2^64.
    uint64_t first = pos.turn ? pos.white : pos.black, second = pos.turn ? pos.black : pos.white;
    uint64_t key = 0;
    for (int k = 0; k < 5; k++)
        key += popcount64(kinds[k] & first) * white[k] + popcount64(kinds[k] & second) * black[k];
    return key;
}

TEST_F(EngineProbes, WdlOfEveryGoldenPosition)
{
    int checked = 0;
    for (const GoldenEntry& g : read_golden()) {
        Position* pos = engine_position(g.fen);
        ASSERT_NE(pos, nullptr) << g.fen;
        // Shifts the golden scale to the engine's, -2 to 0 and 2 to 4, which leaves -1 free to
        // mean no answer.
        EXPECT_EQ(tb_probe_wdl_pos(pos), g.wdl + 2) << g.fen;
        checked++;
    }
    EXPECT_GT(checked, 2900);
}

TEST_F(EngineProbes, CastlingRightsGiveNoAnswer)
{
    Position* pos = engine_position("4k2r/8/8/8/8/8/8/4K3 b k - 0 1");
    ASSERT_NE(pos, nullptr);
    ASSERT_TRUE(pos->castling_rights);
    EXPECT_EQ(tb_probe_wdl_pos(pos), -1);
    // Marker values: a refused probe must leave the caller's variables as they were.
    int wdl = 77, dtz = 77;
    uint16_t move = 77;
    EXPECT_EQ(tb_probe_root_position(pos, &wdl, &dtz, &move), -1);
    EXPECT_EQ(wdl, 77);
    EXPECT_EQ(move, 77);
}

TEST_F(EngineProbes, TooManyMenAreRefusedBeforeTheCaptureSearch)
{
    // Capturing the knight reaches a won KQRvKR, which the capture search alone would report.
    const char* fen = "4k3/8/8/8/8/2n5/3r4/KQR5 w - - 0 1";
    TbPosition tb = tb_from_fen(fen);
    int success;
    EXPECT_EQ(tb_probe_wdl_ep(&tb, &success), 2);
    EXPECT_EQ(success, 2);
    Position* pos = engine_position(fen);
    ASSERT_NE(pos, nullptr);
    // Six men stand on the board against a limit of five, so the engine-side probe has to decline
    // even though the core prober has just found the winning capture.
    EXPECT_EQ(tb_max_pieces, 5u);
    EXPECT_EQ(tb_probe_wdl_pos(pos), -1);
}

TEST_F(EngineProbes, RootMoveKeepsTheGoldenValue)
{
    int winning = 0, losing = 0, drawn = 0;
    for (const GoldenEntry& g : read_golden()) {
        Position* pos = engine_position(g.fen);
        ASSERT_NE(pos, nullptr);
        int wdl, dtz;
        uint16_t move;
        int code = tb_probe_root_position(pos, &wdl, &dtz, &move);
        TbPosition root = tb_from_fen(g.fen);
        TbMove legal[TB_MAX_MOVES];
        TbMove* end = tb_gen_moves(&root, legal);
        bool has_move = false;
        // A generated move may still be illegal, in which case tb_make_move returns false; the
        // first one it accepts proves that the root has a move.
        for (TbMove* m = legal; m < end && !has_move; m++) {
            TbPosition next;
            has_move = tb_make_move(&next, &root, *m);
        }
        if (!has_move) {
            EXPECT_EQ(code, -1) << g.fen;  // mate or stalemate: no move to pick
            continue;
        }
        ASSERT_NE(code, -1) << g.fen;
        // Beyond 100 plies the fifty-move rule spoils the result, so 100 gives code 4 but 101
        // gives 3, and -100 gives 0 but -101 gives 1. The counter is not added in, so this holds
        // for roots whose counter is zero.
        int expected_code = g.dtz > 100 ? 3 : g.dtz > 0 ? 4 : g.dtz < -100 ? 1 : g.dtz < 0 ? 0 : 2;
        EXPECT_EQ(code, expected_code) << g.fen;
        EXPECT_EQ(wdl, code);
        EXPECT_EQ(dtz, std::abs(g.dtz)) << g.fen;
        TbPosition child;
        ASSERT_TRUE(tb_make_move(&child, &root, tb_move_of(move))) << g.fen;
        int success;
        int child_wdl = tb_probe_wdl_ep(&child, &success);
        // The child is valued from the opponent's side, hence the changed sign.
        EXPECT_EQ(child_wdl, -g.wdl) << g.fen;
        // Distances are comparable only while the same count goes on: a draw has none, a zeroing
        // move starts a new one, and mate ends it.
        if (g.wdl == 0 || child.rule50 == 0 || tb_is_mate(&child))
            continue;
        // one ply nearer the next zeroing move; a stored distance may be one ply short
        // (so the root's may equal the child's, or fall two plies)
        int child_dtz = tb_probe_dtz_ep(&child, &success);
        // Root and child distances have opposite signs, so sizes are compared: a root at 15 with a
        // child at -14 gives 1.
        int nearer = std::abs(g.dtz) - std::abs(child_dtz);
        EXPECT_TRUE(nearer >= 0 && nearer <= 2) << g.fen << " dtz " << g.dtz << " child dtz " << child_dtz;
        (g.wdl > 0 ? winning : losing)++;
    }
    for (const GoldenEntry& g : read_golden())
        drawn += g.wdl == 0;
    // Floors on the cases that reached the distance check, so a loop that skipped nearly
    // everything cannot pass.
    EXPECT_GT(winning, 400);
    EXPECT_GT(losing, 300);
    EXPECT_GT(drawn, 300);
}

TEST_F(EngineProbes, DrawnRootPicksTheKeyModCountDrawingMove)
{
    int roots = 0;
    for (const GoldenEntry& g : read_golden()) {
        if (g.wdl != 0)
            continue;
        TbPosition root = tb_from_fen(g.fen);
        std::vector<TbMove> drawing;
        TbMove legal[TB_MAX_MOVES];
        TbMove* end = tb_gen_moves(&root, legal);
        for (TbMove* m = legal; m < end; m++) {
            TbPosition next;
            int success;
            if (tb_make_move(&next, &root, *m) && tb_probe_wdl_ep(&next, &success) == 0)
                drawing.push_back(*m);
        }
        // With a single drawing move the choice is forced and would say nothing about the
        // selection rule.
        if (drawing.size() < 2)
            continue;
        Position* pos = engine_position(g.fen);
        int wdl, dtz;
        uint16_t move;
        ASSERT_EQ(tb_probe_root_position(pos, &wdl, &dtz, &move), 2) << g.fen;
        // The list keeps generation order, which the rule depends on: with three drawing moves and
        // a key that leaves remainder 1, the second one must be picked.
        EXPECT_EQ(tb_move_of(move), drawing[expected_key(root) % drawing.size()]) << g.fen;
        roots++;
    }
    EXPECT_GT(roots, 200);
}

TEST_F(EngineProbes, FiftyMoveCounterMakesTheWinCursed)
{
    Position* pos = engine_position("8/8/8/BK6/7q/8/3k4/8 b - - 0 1");  // won in 15 plies
    ASSERT_NE(pos, nullptr);
    int wdl, dtz;
    uint16_t move;
    pos->rule50 = 80;
    EXPECT_EQ(tb_probe_root_position(pos, &wdl, &dtz, &move), 4);
    EXPECT_EQ(dtz, 15);
    // At 80 the win still fits, since 80 + 15 = 95 plies; at 90 it needs 105, past the limit of
    // 100, so the code falls from 4 to 3.
    pos->rule50 = 90;
    EXPECT_EQ(tb_probe_root_position(pos, &wdl, &dtz, &move), 3);
    EXPECT_EQ(wdl, 3);
}

TEST_F(EngineProbes, MateInOneIsPicked)
{
    Position* pos = engine_position("7k/5K2/8/8/8/8/8/6R1 w - - 0 1");
    int wdl, dtz;
    uint16_t move;
    ASSERT_EQ(tb_probe_root_position(pos, &wdl, &dtz, &move), 4);
    EXPECT_EQ(move, make_move_code(G1, H1));
    EXPECT_EQ(dtz, 1);
}

TEST_F(EngineProbes, MalformedRootsGiveNoAnswer)
{
    int wdl, dtz;
    uint16_t move;
    // two white kings, a pawn on the eighth rank, the side not to move in check
    int tried = 0;
    for (const char* fen : {"4k3/8/8/8/8/8/8/K3K2R w - - 0 1", "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",
                            "4k2R/8/8/8/8/8/8/4K3 w - - 0 1"}) {
        Position* pos = engine_position(fen);
        if (!pos)
            continue;  // refused by the engine's FEN reader already
        EXPECT_EQ(tb_probe_root_position(pos, &wdl, &dtz, &move), -1) << fen;
        tried++;
    }
    // If the FEN reader refused all three, the loop would have tested nothing.
    EXPECT_GE(tried, 1);
}

TEST_F(EngineProbes, ResultWordToMove)
{
    // Packs a result word by hand: code in the lowest four bits, then target, origin and
    // promotion, with 7 from bit 20 up. The 4 and the 7 are filler that must not leak into the
    // decoded move.
    auto word = [](int from, int to, int promotion) { return TbResult(4 | (to << 4) | (from << 10) | (promotion << 16) | (7u << 20)); };
    EXPECT_EQ(tb_result_to_move(word(E2, E4, 0)), make_move_code(E2, E4));
    EXPECT_EQ(tb_result_to_move(word(B7, A8, 1)), make_move_code(B7, A8, FLAG_Q_OR_KINGSIDE));
    EXPECT_EQ(tb_result_to_move(word(B7, B8, 2)), make_move_code(B7, B8, FLAG_R));
    EXPECT_EQ(tb_result_to_move(word(B7, B8, 3)), make_move_code(B7, B8, FLAG_B));
    EXPECT_EQ(tb_result_to_move(word(G2, G1, 4)), make_move_code(G2, G1, FLAG_N_OR_QUEENSIDE));
    // Bit 19 lies between the promotion and the top field; setting it must leave the move a plain
    // E5 to D6.
    EXPECT_EQ(tb_result_to_move(word(E5, D6, 0) | (1u << 19)), make_move_code(E5, D6));
}

}  // namespace
