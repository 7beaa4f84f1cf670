/*
 * Checks the bit helpers, slider attacks, precomputed tables and the attack test of the board
 * code. Random inputs are compared with slow, separate routines defined here, while small examples
 * with known squares pin down the edge cases. The suite fills the board tables once before its
 * first test, and the generators have fixed seeds, so a failure can be repeated. Tests that need a
 * position set the one shared game position, which the next such call overwrites.
 */
#include <random>

#include "board_test_util.h"

namespace {

// The reference routines: folding bit-scan, SWAR popcount, byte-log msb.
struct Reference {
    uint8_t bitscan_table[64];
    int log2_byte[256];
    Reference()
    {
        for (int k = 0; k < 64; k++) {
            // The mask has bits 0 to k set, which is what x ^ (x - 1) gives in lsb() when k is the
            // lowest set bit: 24 gives 15, the mask of k = 3. Bit 63 is a case of its own because
            // a shift by 64 is undefined.
            uint64_t m = k == 63 ? ~0ULL : (1ULL << (k + 1)) - 1;
            uint32_t fold = uint32_t(m >> 32) ^ uint32_t(m);
            bitscan_table[uint32_t(fold * 0x783A9B23u) >> 26] = uint8_t(k);
        }
        log2_byte[0] = log2_byte[1] = 0;
        // The value steps up at each power of two: entries 4 to 7 hold 2, entry 8 holds 3.
        for (int i = 2; i < 256; i++)
            log2_byte[i] = log2_byte[i - 1] + ((i & (i - 1)) == 0);
    }
    int lsb(uint64_t x) const
    {
        // x must not be 0: the mask would be all ones and the answer 63.
        uint64_t m = x ^ (x - 1);
        uint32_t fold = uint32_t(m >> 32) ^ uint32_t(m);
        return bitscan_table[uint32_t(fold * 0x783A9B23u) >> 26];
    }
    static int popcount32(uint32_t v)
    {
        if (!v)
            return 0;
        v = v - ((v >> 1) & 0x55555555u);
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0Fu;
        // Each byte holds its own count by now; the multiplication adds the four into the top
        // byte.
        return int((v * 0x01010101u) >> 24);
    }
    static int popcount(uint64_t x) { return popcount32(uint32_t(x >> 32)) + popcount32(uint32_t(x)); }
    int msb(uint64_t x) const
    {
        uint32_t v;
        int base;
        // Halving narrows the value to one byte for the table: 0x50000 becomes 5 with base 16, and
        // 2 from the table makes 18.
        if (x >= (1ULL << 32)) {
            v = uint32_t(x >> 32);
            base = 32;
        } else {
            v = uint32_t(x);
            base = 0;
        }
        if (v > 65535) {
            v >>= 16;
            base += 16;
        }
        if (v > 255) {
            v >>= 8;
            base += 8;
        }
        return base + log2_byte[v];
    }
};

// Attack sets by stepping square by square, for the slider cross-check.
uint64_t slow_slider(int sq, uint64_t occ, const int (*dirs)[2])
{
    uint64_t a = 0;
    for (int d = 0; d < 4; d++) {
        for (int f = square_file(sq) + dirs[d][0], r = square_rank(sq) + dirs[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += dirs[d][0], r += dirs[d][1]) {
            a |= square_bit(make_square(f, r));
            // The occupied square is added before the stepping stops, so a blocker counts as
            // attacked whatever its colour.
            if (occ & square_bit(make_square(f, r)))
                break;
        }
    }
    return a;
}
const int rook_dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int bishop_dirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

uint64_t squares(std::initializer_list<int> list)
{
    uint64_t b = 0;
    for (int s : list)
        b |= square_bit(s);
    return b;
}

class BitboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_test_init(); }
};

TEST_F(BitboardTest, BitHelpersAgreeWithReferenceRoutines)
{
    Reference ref;
    std::mt19937_64 rng(12345);
    std::vector<uint64_t> samples = {1, 0x8000000000000000ULL, ~0ULL, 0xFFFFFFFF00000000ULL, 0x00000000FFFFFFFFULL};
    for (int i = 0; i < 64; i++)
        samples.push_back(square_bit(i));
    for (int i = 0; i < 20000; i++) {
        uint64_t x = rng();
        samples.push_back(x);
        samples.push_back(x & rng() & rng()); // sparse
        // The shift lowers the top bit, so that msb_index is tried at many heights.
        samples.push_back(x >> (i % 64));
    }
    for (uint64_t x : samples) {
        // Sparse and shifted samples may come out as 0, which has no lowest or highest bit.
        if (!x)
            continue;
        ASSERT_EQ(lsb_index(x), ref.lsb(x)) << std::hex << x;
        ASSERT_EQ(msb_index(x), ref.msb(x)) << std::hex << x;
        ASSERT_EQ(popcount64(x), ref.popcount(x)) << std::hex << x;
        uint64_t y = x;
        int sq = pop_lsb(&y);
        ASSERT_EQ(sq, ref.lsb(x));
        ASSERT_EQ(y, x & (x - 1));
    }
    EXPECT_EQ(popcount64(0), 0);
}

TEST_F(BitboardTest, BitHelperEdgeCases)
{
    EXPECT_EQ(lsb_index(square_bit(H8)), 63);
    EXPECT_EQ(lsb_index(square_bit(A1)), 0);
    uint64_t set = squares({A1, H8});
    EXPECT_EQ(pop_lsb(&set), 0);
    EXPECT_EQ(set, square_bit(H8));
    EXPECT_EQ(popcount64(0xF0F0000000000000ULL), 8);
    EXPECT_EQ(popcount64(~0ULL), 64);
}

TEST_F(BitboardTest, SlidersMatchSteppedAttacks)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 4000; i++) {
        uint64_t occ = rng() & rng();
        // The square itself may be occupied; stepping starts beside it, so that must not change
        // the result.
        int sq = int(rng() % 64);
        ASSERT_EQ(rook_attacks(sq, occ), slow_slider(sq, occ, rook_dirs));
        ASSERT_EQ(bishop_attacks(sq, occ), slow_slider(sq, occ, bishop_dirs));
    }
}

TEST_F(BitboardTest, SliderExamples)
{
    EXPECT_EQ(rook_attacks(A1, 0), (FILE_A | RANK_1) & ~square_bit(A1));
    EXPECT_EQ(popcount64(rook_attacks(A1, 0)), 14);
    EXPECT_EQ(rook_attacks(A1, squares({A4, D1})), squares({A2, A3, A4, B1, C1, D1}));
    EXPECT_EQ(bishop_attacks(D4, ~0ULL), squares({C3, E3, C5, E5}));
}

TEST_F(BitboardTest, TableContents)
{
    EXPECT_EQ(between_squares[A1][H8], squares({B2, C3, D4, E5, F6, G7}));
    // Squares a knight's move apart share no line, and neighbours have nothing between them, so
    // both sets are empty.
    EXPECT_EQ(between_squares[A1][B3], 0u);
    EXPECT_EQ(between_squares[E4][E5], 0u);
    EXPECT_EQ(between_squares[E1][E8], squares({E2, E3, E4, E5, E6, E7}));
    EXPECT_EQ(between_squares[H1][A8], between_squares[A8][H1]);
    EXPECT_EQ(knight_attacks[A1], squares({B3, C2}));
    EXPECT_EQ(king_attacks[H8], squares({G8, G7, H7}));
    EXPECT_EQ(pawn_attacks[WHITE][A2], squares({B3}));
    EXPECT_EQ(pawn_attacks[BLACK][E5], squares({D4, F4}));
    EXPECT_EQ(pawn_attacks[WHITE][E8], 0u);
    EXPECT_EQ(pawn_attacks[BLACK][E1], 0u);
    // Sets on the edge files must not wrap round: A3 has B3 alone, and the span of H3 stays on G
    // and H.
    EXPECT_EQ(rank_neighbours[A3], squares({B3}));
    EXPECT_EQ(passed_pawn_span[WHITE][B6], squares({A7, B7, C7, A8, B8, C8}));
    EXPECT_EQ(passed_pawn_span[BLACK][H3], squares({G2, H2, G1, H1}));
    // The extra entry for a missing king is empty everywhere.
    EXPECT_EQ(knight_attacks[NO_SQUARE] | king_attacks[NO_SQUARE] | pawn_attacks[0][NO_SQUARE] | rook_rays[NO_SQUARE]
            | bishop_rays[NO_SQUARE] | between_squares[NO_SQUARE][E4] | between_squares[E4][NO_SQUARE],
        0u);
}

TEST_F(BitboardTest, SquareAttackedNeedsAClearLine)
{
    Position* pos = game_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(is_square_attacked(pos, A8, WHITE), 1);
    EXPECT_EQ(is_square_attacked(pos, D1, WHITE), 1); // rook and king
    EXPECT_EQ(is_square_attacked(pos, B2, WHITE), 0);
    for (const char* fen : {"4k3/8/8/8/p7/8/8/R3K3 w - - 0 1", "4k3/8/8/8/P7/8/8/R3K3 w - - 0 1"}) {
        pos = game_position(fen);
        // A pawn of either colour shields A8 but is itself reached, even when it is White's own.
        EXPECT_EQ(is_square_attacked(pos, A8, WHITE), 0) << fen;
        EXPECT_EQ(is_square_attacked(pos, A4, WHITE), 1) << fen;
    }
    pos = game_position("4k3/8/8/3p4/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(is_square_attacked(pos, E4, BLACK), 1);
    EXPECT_EQ(is_square_attacked(pos, D4, BLACK), 0);
    EXPECT_EQ(is_square_attacked(pos, E6, WHITE), 0);
}

} // namespace
