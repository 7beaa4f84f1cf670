// The network's input encoding: layout, orientation, buckets, passed pawns,
// extra inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "nn_test_support.h"

namespace {

using namespace nn_test;

class NnEncode : public testing::Test {
protected:
    void SetUp() override
    {
        init_engine_tables();
        setup("embedded");
        td = new_block();
    }
    void TearDown() override { free_block(td); }

    std::vector<int> inputs(const char* fen)
    {
        set_fen(td, fen);
        int16_t f[NN_MAX_FEATURES], bucket = -1;
        int n = nn_encode(&td->pos, f, &bucket);
        last_bucket = bucket;
        return std::vector<int>(f, f + n);
    }

    ThreadData* td = nullptr;
    int last_bucket = -1;
};

std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; i++)
        v.push_back(i);
    return v;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST_F(NnEncode, StartPositionGivesTheSameInputsForEitherSide)
{
    std::vector<int> expected = concat({{4}, range(72, 79), {129, 134, 194, 197, 256, 263, 323, 508},
                                        range(560, 567), {633, 638, 698, 701, 760, 767, 827},
                                        {1797, 1805, 1810, 1815, 1820}});
    EXPECT_EQ(inputs("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), expected);
    EXPECT_EQ(last_bucket, 0);
    EXPECT_EQ(inputs("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), expected);
    EXPECT_EQ(last_bucket, 0);
}

TEST_F(NnEncode, KingsOnOppositeHalvesUseTheSecondBucket)
{
    std::vector<int> f = inputs("1k6/8/8/8/8/8/8/6K1 w - - 0 1");
    EXPECT_EQ(last_bucket, 1);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0], 896 + 6);
    EXPECT_EQ(f[1], 1344 + (57 ^ 7));
    // Black to move: both mirrors also turn the ranks; Black's king b8 is its own a-d king.
    f = inputs("1k6/8/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(last_bucket, 1);
    EXPECT_EQ(f[0], 896 + (57 ^ 7 ^ 56));
    EXPECT_EQ(f[1], 1344 + (6 ^ 56));
    // Both kings on files a-d: bucket 0, both sides mirrored.
    f = inputs("2k5/8/8/8/8/8/8/1K6 w - - 0 1");
    EXPECT_EQ(last_bucket, 0);
    EXPECT_EQ(f[0], 1 ^ 7);
    EXPECT_EQ(f[1], 448 + (58 ^ 7));
}

TEST_F(NnEncode, PassedPawnsAreActiveTwice)
{
    // White: e5 passed, a2 blocked by a7 is not passed (same file), c4 passed
    // (b/c/d ahead empty of black pawns); Black: a7 not passed (a2 is behind it
    // but ahead from Black's view), h6 passed.
    std::vector<int> f = inputs("4k3/p7/7p/4P3/2P5/8/P7/4K3 w - - 0 1");
    std::vector<int> expected = {4,
                                 64 + 8, 64 + 26, 64 + 36,       // pawns a2, c4, e5
                                 384 + 26, 384 + 36,             // passed c4, e5
                                 448 + 60,                       // black king e8
                                 448 + 64 + 47, 448 + 64 + 48,   // pawns h6, a7
                                 448 + 384 + 47,                 // passed h6
                                 1792 + 6, 1805, 1810, 1815, 1820};
    EXPECT_EQ(f, expected);
}

TEST_F(NnEncode, PieceCountDifferencesAreClamped)
{
    // White: 8 pawns, 3 knights, 0 bishops, 0 rooks, 0 queens; Black: 1 pawn,
    // 0 knights, 3 bishops, 1 rook, 3 queens.
    std::vector<int> f = inputs("qqqbbbrk/p7/8/8/8/8/PPPPPPPP/NNN3K1 w - - 0 1");
    ASSERT_GE(f.size(), 5u);
    std::vector<int> extras(f.end() - 5, f.end());
    std::vector<int> expected = {1792 + 5 + 5, 1792 + 13 + 2, 1792 + 18 - 2, 1792 + 23 - 1, 1792 + 28 - 2};
    EXPECT_EQ(extras, expected);
}

TEST_F(NnEncode, OlderKindUsesOneMaterialInput)
{
    TempDir dir;
    SmallNet net(4, 3, 500, 32);
    net.load(dir);
    // White 10 + 10 + 10 + 5 = 35 units against Black's 3: d = 32, clamped to 13.
    std::vector<int> f = inputs("4k1n1/8/8/8/8/8/8/QQQRK3 w - - 0 1");
    EXPECT_EQ(f.back(), 1792 + 16 + 13);
    f = inputs("4k1n1/8/8/8/8/8/8/QQQRK3 b - - 0 1");
    EXPECT_EQ(f.back(), 1792 + 16 - 13);
    f = inputs("4k1n1/8/8/8/8/8/8/2B1K3 w - - 0 1");
    EXPECT_EQ(f.back(), 1792 + 16);
    // Too few extra inputs for it: none at all.
    SmallNet bare(4, 3, 500, 16);
    bare.load(dir, "bare.nn");
    f = inputs("4k1n1/8/8/8/8/8/8/2B1K3 w - - 0 1");
    EXPECT_EQ(f.size(), 4u);
}

// The colour mirror of a FEN: ranks turned, colours and side to move swapped.
std::string colour_mirror(const std::string& fen)
{
    size_t sp = fen.find(' ');
    std::string board = fen.substr(0, sp), rest = fen.substr(sp + 1);
    std::vector<std::string> ranks;
    size_t start = 0;
    for (size_t i = 0; i <= board.size(); i++)
        if (i == board.size() || board[i] == '/') {
            ranks.push_back(board.substr(start, i - start));
            start = i + 1;
        }
    std::string out;
    for (size_t r = ranks.size(); r-- > 0;) {
        for (char c : ranks[r])
            out += std::isalpha(c) ? char(std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c;
        if (r)
            out += '/';
    }
    char side = rest[0] == 'w' ? 'b' : 'w';
    return out + " " + side + " - -";
}

TEST_F(NnEncode, ColourMirrorGivesTheSameInputSet)
{
    std::vector<std::string> fens = test_positions();
    ASSERT_EQ(fens.size(), 50u);
    for (const std::string& fen : fens) {
        std::vector<int> a = inputs(fen.c_str());
        int bucket = last_bucket;
        std::string mirrored = colour_mirror(fen);
        std::vector<int> b = inputs(mirrored.c_str());
        EXPECT_EQ(last_bucket, bucket) << fen;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << fen << " / " << mirrored;
    }
}

}  // namespace
