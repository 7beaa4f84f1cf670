#include <gtest/gtest.h>

#include <vector>

#include "tablebase/tbcore.h"

namespace {

void put_symbol(std::vector<uint8_t>& out, int a, int b)
{
    out.push_back(uint8_t(a & 255));
    out.push_back(uint8_t(((a >> 8) & 15) | ((b & 15) << 4)));
    out.push_back(uint8_t(b >> 4));
}

// A stream of ten values in two blocks of two bytes, written by hand:
//   symbols 0-3 have 3-bit codes 000 001 010 011 and stand for 0, 1, 3, 4;
//   symbols 4-5 have 2-bit codes 10 11: the literal 2 and the pair "2 2".
//   block 0 holds 1, 2 2, 3, 2 2 = 001 11 010 11; block 1 holds 4, 0, 2 2 = 011 000 11.
struct SyntheticStream {
    std::vector<uint8_t> file;
    size_t header_end, index_at, sizes_at, data_at;
    std::vector<int> values = {1, 2, 2, 3, 2, 2, 4, 0, 2, 2};

    SyntheticStream(int first_pair_child = 4)
    {
        file = {0, 1, 2, 0, 2, 0, 0, 0, 3, 2};  // flags, block bits, index bits, extra, blocks, max, min
        file.insert(file.end(), {4, 0, 0, 0});  // first symbols of lengths 2 and 3
        file.insert(file.end(), {6, 0});         // symbol count
        for (int literal : {0, 1, 3, 4, 2})
            put_symbol(file, literal, 0xFFF);
        put_symbol(file, first_pair_child, 4);
        header_end = file.size();
        index_at = file.size();
        // sparse entries for positions 2, 6 and 10: (block, offset)
        for (auto [block, offset] : {std::pair{0, 2}, {1, 0}, {1, 4}})
            file.insert(file.end(), {uint8_t(block), 0, 0, 0, uint8_t(offset), 0});
        sizes_at = file.size();
        file.insert(file.end(), {5, 0, 3, 0});
        data_at = file.size();
        file.insert(file.end(), {0x3A, 0xC0, 0x63, 0x00});  // the file ends with the last block
    }
};

TEST(PairDecoder, SyntheticStreamDecodesToItsValues)
{
    SyntheticStream s;
    TbPairs pairs;
    uint64_t parts[3];
    const uint8_t* end = s.file.data() + s.file.size();
    const uint8_t* next = tb_setup_pairs(&pairs, s.file.data(), end, s.values.size(), true, parts);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(size_t(next - s.file.data()), s.header_end);
    EXPECT_EQ(parts[0], 18u);  // three sparse entries
    EXPECT_EQ(parts[1], 4u);
    EXPECT_EQ(parts[2], 4u);
    pairs.index_table = s.file.data() + s.index_at;
    pairs.size_table = s.file.data() + s.sizes_at;
    pairs.data = s.file.data() + s.data_at;
    pairs.file_end = end;
    for (size_t i = 0; i < s.values.size(); i++)
        EXPECT_EQ(tb_decode(&pairs, i), s.values[i]) << "index " << i;
    EXPECT_EQ(tb_decode(&pairs, 12), -1);  // past the sparse index
}

TEST(PairDecoder, BrokenDictionariesAreRefused)
{
    TbPairs pairs;
    uint64_t parts[3];
    for (int child : {5 /* the pair contains itself */, 6 /* no such symbol */}) {
        SyntheticStream s(child);
        EXPECT_EQ(tb_setup_pairs(&pairs, s.file.data(), s.file.data() + s.file.size(), 10, true, parts), nullptr);
    }
    SyntheticStream s;
    auto refused = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = s.file;
        f[at] = value;
        return tb_setup_pairs(&pairs, f.data(), f.data() + f.size(), 10, true, parts) == nullptr;
    };
    EXPECT_TRUE(refused(9, 0));     // code length 0
    EXPECT_TRUE(refused(8, 65));    // code length above 64
    EXPECT_TRUE(refused(9, 4));     // minimum above maximum
    EXPECT_TRUE(refused(15, 0x20)); // 8198 symbols
    EXPECT_TRUE(refused(10, 7));    // first symbol beyond the count
    EXPECT_TRUE(refused(2, 0));     // no sparse-index span
    // a header cut short
    EXPECT_EQ(tb_setup_pairs(&pairs, s.file.data(), s.file.data() + s.header_end - 1, 10, true, parts), nullptr);
}

TEST(PairDecoder, SingleValueHeader)
{
    const uint8_t wdl[2] = {0x80, 3};
    TbPairs pairs;
    uint64_t parts[3];
    EXPECT_EQ(tb_setup_pairs(&pairs, wdl, wdl + 2, 1000, true, parts), wdl + 2);
    EXPECT_EQ(tb_decode(&pairs, 999), 3);
    EXPECT_EQ(parts[0] + parts[1] + parts[2], 0u);
    const uint8_t bad[2] = {0x80, 9};  // no such WDL value
    EXPECT_EQ(tb_setup_pairs(&pairs, bad, bad + 2, 1000, true, parts), nullptr);
}

}  // namespace
