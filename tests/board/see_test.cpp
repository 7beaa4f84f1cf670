#include <cstring>

#include "board/see.h"
#include "board_test_util.h"
#include "eval/see_values.h"

namespace {

class SeeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
};

TEST_F(SeeTest, DefaultValues)
{
    const int16_t expected[8] = {0, 100, 350, 350, 550, 1075, 9000, 0};
    for (int t = 0; t < 8; t++)
        EXPECT_EQ(see_value[t], expected[t]) << t;
}

TEST_F(SeeTest, ExchangeValues)
{
    struct Case {
        const char* fen;
        int from, to;
        int32_t value;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", E4, D5, 100},        // undefended pawn
        {"4k3/2p5/3p4/8/8/8/8/3RK3 w - - 0 1", D1, D6, -450},      // rook takes a defended pawn
        {"4k3/2p5/3p4/8/8/8/8/3RK3 w - - 0 1", NO_SQUARE, D6, 0},  // declining is allowed
        {"4k3/2p5/3p4/8/8/8/3R4/3RK3 w - - 0 1", D2, D6, -350},    // second rook behind
        {"8/8/8/8/8/2p5/3p4/4K2k w - - 0 1", E1, D2, -9899},        // king takes a defended pawn
        {"3rk3/8/3p4/8/8/8/3R4/3RK3 w - - 0 1", D2, D6, 100},      // rook recapture, x-ray behind
        {"4k3/8/8/8/8/5q2/8/K5N1 w - - 0 1", G1, E2, -350},        // quiet move onto a covered square
        {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", NO_SQUARE, E8, 9999},   // the king as victim
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", NO_SQUARE, D5, 100},  // cheapest capture gains
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", NO_SQUARE, D5, 0},       // no attacker
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        EXPECT_EQ(see_move(pos, WHITE, c.from, c.to), c.value) << c.fen;
    }
}

TEST_F(SeeTest, AttackerSearches)
{
    // Pawn before knight before bishop before rook before queen before king.
    Position* pos = game_position("4k3/8/8/1Q6/2P5/3K4/1N3B2/3R4 w - - 0 1");
    uint64_t occ = occupancy(pos);
    EXPECT_EQ(least_valuable_attacker(pos, E4, WHITE, occ), D3); // king only
    EXPECT_EQ(least_valuable_attacker(pos, D3, WHITE, occ), B2);
    EXPECT_EQ(least_valuable_attacker(pos, D4, WHITE, occ), F2); // bishop over king
    EXPECT_EQ(least_valuable_attacker(pos, H8, WHITE, occ), NO_SQUARE);
    EXPECT_EQ(least_valuable_attacker(pos, D5, WHITE, occ), C4); // pawn over queen
    EXPECT_EQ(least_valuable_attacker(pos, C4, WHITE, occ), B2); // knight over queen and king
    EXPECT_EQ(least_valuable_attacker(pos, E3, WHITE, occ), F2); // bishop over king
    // An attacker outside the occupancy: only square_attacker sees it.
    uint64_t without_pawn = occ & ~square_bit(C4);
    EXPECT_EQ(least_valuable_attacker(pos, D5, WHITE, without_pawn), B5);
    EXPECT_EQ(square_attacker(pos, D5, WHITE, without_pawn), C4);
    // Sliders are blocked by the occupancy in both.
    EXPECT_EQ(square_attacker(pos, D8, WHITE, occ), NO_SQUARE); // d3 king blocks d1 rook
    EXPECT_EQ(square_attacker(pos, D8, WHITE, occ & ~square_bit(D3)), D1);
}

TEST_F(SeeTest, GivesCheck)
{
    struct Case {
        const char* fen;
        Move move;
        int check;
    } cases[] = {
        {"8/3P4/4k3/8/8/8/8/4K3 w - - 0 1", make_move_code(D7, D8, FLAG_N_OR_QUEENSIDE), 1},
        {"8/3P4/4k3/8/8/8/8/4K3 w - - 0 1", make_move_code(D7, D8, FLAG_Q_OR_KINGSIDE), 0},
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", make_move_code(E2, C3), 1},                    // discovered
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", make_move_code(E1, G1, FLAG_Q_OR_KINGSIDE), 0},  // the rook is not seen
        {"8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1", make_move_code(E5, D6), 0},                    // nor the en-passant pawn
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", make_move_code(A1, A8), 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", make_move_code(A1, A7), 0},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", make_move_code(G1, G1, FLAG_Q_OR_KINGSIDE), 0},   // king stays
        {"8/8/8/8/8/8/8/R3K3 w - - 0 1", make_move_code(A1, A8), 0},                         // no enemy king
    };
    for (const Case& c : cases) {
        Position* pos = game_position(c.fen);
        MoveRecord rec = {c.move, 0, pos->board[move_from(c.move)], pos->board[move_to(c.move)]};
        Position before = *pos;
        EXPECT_EQ(move_gives_check(pos, WHITE, &rec), c.check) << c.fen << " " << coord(c.move);
        EXPECT_EQ(std::memcmp(before.pieces, pos->pieces, sizeof(pos->pieces)), 0);
    }
}

} // namespace
