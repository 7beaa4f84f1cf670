/*
 * Pins the hash keys to fixed values and bit statistics, and checks that generating them again
 * gives the same table without printing anything.
 */
#include "board_test_util.h"

namespace {

TEST(ZobristTest, FixedTable)
{
    board_test_init();
    EXPECT_EQ(zobrist[0][0], 0xE708E34F294DDE49ULL);
    EXPECT_EQ(zobrist[0][1], 0x6338AB3E8B29B46DULL);
    EXPECT_EQ(zobrist[15][63], 0x03F2B2C0F6AFA13CULL);
    int min_bits = 64, min_distance = 64;
    const uint64_t* flat = &zobrist[0][0];
    // The 16 x 64 table is read as one flat run of 1024 keys, so each pair is compared once.
    for (int i = 0; i < 1024; i++) {
        min_bits = std::min(min_bits, popcount64(flat[i]));
        for (int j = 0; j < i; j++)
            min_distance = std::min(min_distance, popcount64(flat[i] ^ flat[j]));
    }
    EXPECT_GE(min_bits, 24);
    EXPECT_EQ(min_distance, 12);
}

TEST(ZobristTest, GenerationIsRepeatableAndDiscards22)
{
    board_test_init();
    static uint64_t keys[16][64];
    testing::internal::CaptureStdout();
    // The keys go into a separate array, which leaves the live table untouched for the comparison.
    int discarded = zobrist_generate(keys);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(discarded, 22);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(memcmp(keys, zobrist, sizeof(keys)), 0);
    uint64_t before = zobrist[3][17];
    zobrist_init(); // idempotent
    EXPECT_EQ(zobrist[3][17], before);
}

} // namespace
