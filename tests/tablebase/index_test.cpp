#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "tablebase/tbcore.h"

namespace {

// A table built by hand: its men in the table's order, all sub-tables set up with the
// leading group in slot 0 (and the second pawn group in slot 1).
struct HandTable {
    TbTable table{};
    int subtables;

    explicit HandTable(const std::vector<uint8_t>& codes)
    {
        tb_init_index_tables();
        table.men = uint8_t(codes.size());
        for (uint8_t c : codes)
            table.counts[c]++;
        table.has_pawns = (codes[0] & 7) == 1;
        if (table.has_pawns) {
            table.lead_pawn = codes[0];
            table.pawns[0] = table.counts[codes[0]];
            table.pawns[1] = table.counts[codes[0] ^ 8];
        }
        int unique = 0;
        for (uint8_t n : table.counts)
            unique += n == 1;
        table.kk_encoding = !table.has_pawns && unique == 2;
        subtables = table.has_pawns ? 4 : 1;
        for (int f = 0; f < subtables; f++) {
            TbSubtable* sub = &table.sub[f][0];
            memcpy(sub->pieces, codes.data(), codes.size());
            EXPECT_TRUE(tb_setup_subtable(&table, sub, 0, table.pawns[1] ? 1 : 15, f));
        }
    }
};

int transform(int sq, int symmetry)
{
    if (symmetry & 4)
        sq = ((sq >> 3) | (sq << 3)) & 63;
    return sq ^ ((symmetry & 1) ? 7 : 0) ^ ((symmetry & 2) ? 56 : 0);
}

bool on_diagonal(int sq) { return (sq & 7) == (sq >> 3); }

// Enumerates every placement (like men on increasing squares, pawns on ranks 2-7, kings
// apart) and
// checks: each index lies below its sub-table's size; placements sharing an index are
// images of each other under the board's symmetries; images share an index, unless the
// leading group of a pawnless table stands wholly on the a1-h8 diagonal.
void check_encoding(const std::vector<uint8_t>& codes)
{
    HandTable hand(codes);
    const TbTable& t = hand.table;
    int n = t.men;
    std::vector<int> symmetries = t.has_pawns ? std::vector<int>{0, 1} : std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
    int lead = t.has_pawns ? t.pawns[0] : t.kk_encoding ? 2 : 3;
    uint64_t stride = 0;
    for (int f = 0; f < hand.subtables; f++)
        stride = std::max(stride, t.sub[f][0].size);
    std::vector<uint32_t> class_of_index(stride * hand.subtables, UINT32_MAX);
    std::vector<uint64_t> index_of_class(1u << (6 * n), UINT64_MAX);
    std::vector<uint8_t> diagonal_class(1u << (6 * n), 0);
    int squares[TB_MAX_MEN];
    long placements = 0, failures = 0;

    auto pack = [&](const int* sq) {
        int s[TB_MAX_MEN];
        std::copy(sq, sq + n, s);
        for (int i = 1; i < n; i++)  // like men onto increasing squares
            for (int j = i; j > 0 && codes[j] == codes[j - 1] && s[j] < s[j - 1]; j--)
                std::swap(s[j], s[j - 1]);
        uint32_t key = 0;
        for (int i = 0; i < n; i++)
            key = (key << 6) | uint32_t(s[i]);
        return key;
    };
    auto visit = [&]() {
        int kings[2] = {0, 63}, k = 0;
        for (int i = 0; i < n; i++)
            if ((codes[i] & 7) == 6)
                kings[k++] = squares[i];
        if (std::abs((kings[0] & 7) - (kings[1] & 7)) <= 1 && std::abs((kings[0] >> 3) - (kings[1] >> 3)) <= 1)
            return;  // kings side by side: no legal position, and no number in the two-king encoding
        uint8_t sq[TB_MAX_MEN];
        for (int i = 0; i < n; i++)
            sq[i] = uint8_t(squares[i]);
        int file = 0;
        if (t.has_pawns)
            file = tb_pawn_file(&t, sq);
        const TbSubtable* sub = &t.sub[file][0];
        uint8_t work[TB_MAX_MEN];
        memcpy(work, sq, n);
        uint64_t index = tb_encode(&t, sub, work);
        placements++;
        if (index >= sub->size) {
            if (failures++ < 5)
                ADD_FAILURE() << "index " << index << " of size " << sub->size;
            return;
        }
        uint32_t cls = UINT32_MAX;
        int image[TB_MAX_MEN];
        for (int s : symmetries) {
            for (int i = 0; i < n; i++)
                image[i] = transform(squares[i], s);
            cls = std::min(cls, pack(image));
        }
        // leading group on the diagonal once the first man is folded into a1-d4
        int fold = (squares[0] & 4 ? 7 : 0) ^ (squares[0] & 32 ? 56 : 0);
        bool diagonal = !t.has_pawns;
        for (int i = 0; i < lead; i++)
            diagonal = diagonal && on_diagonal(squares[i] ^ fold);
        uint64_t slot = uint64_t(file) * stride + index;
        if (class_of_index[slot] == UINT32_MAX)
            class_of_index[slot] = cls;
        else if (class_of_index[slot] != cls && failures++ < 5)
            ADD_FAILURE() << "two unrelated placements share index " << index;
        diagonal_class[cls] |= diagonal;
        if (index_of_class[cls] == UINT64_MAX)
            index_of_class[cls] = slot;
        else if (index_of_class[cls] != slot && !diagonal_class[cls] && failures++ < 5)
            ADD_FAILURE() << "symmetric images with indices " << index_of_class[cls] << " and " << slot;
    };
    std::function<void(int)> place = [&](int i) {
        if (i == n) {
            visit();
            return;
        }
        bool pawn = (codes[i] & 7) == 1;
        int from = (i > 0 && codes[i] == codes[i - 1]) ? squares[i - 1] + 1 : 0;
        for (int sq = from; sq < 64; sq++) {
            if ((pawn && (sq < 8 || sq >= 56)) || std::find(squares, squares + i, sq) != squares + i)
                continue;
            squares[i] = sq;
            place(i + 1);
        }
    };
    place(0);
    EXPECT_EQ(failures, 0);
    EXPECT_GT(placements, 0);
}

TEST(IndexEncoding, KRvK) { check_encoding({6, 14, 4}); }
TEST(IndexEncoding, KRRvK) { check_encoding({6, 14, 4, 4}); }
TEST(IndexEncoding, KPvK) { check_encoding({1, 6, 14}); }
TEST(IndexEncoding, KPvKP) { check_encoding({1, 9, 6, 14}); }

TEST(IndexEncoding, SubtableSizes)
{
    // 111 leading group and one more man; the two kings and two like men; pawns by file
    EXPECT_EQ(HandTable({6, 14, 4}).table.sub[0][0].size, 31332u);
    EXPECT_EQ(HandTable({14, 6, 3, 3}).table.sub[0][0].size, 462u * 1891);
    HandTable kpk({1, 6, 14});
    for (int f = 0; f < 4; f++)
        EXPECT_EQ(kpk.table.sub[f][0].size, 6u * 63 * 62);
    HandTable kpkp({1, 9, 6, 14});
    EXPECT_EQ(kpkp.table.sub[0][0].size, 6u * 47 * 62 * 61);
}

TEST(IndexEncoding, OrderNibblesOutOfRangeAreRefused)
{
    HandTable hand({6, 14, 4, 4});
    TbSubtable sub = hand.table.sub[0][0];
    EXPECT_TRUE(tb_setup_subtable(&hand.table, &sub, 1, 15, 0));  // kings in the second slot
    EXPECT_FALSE(tb_setup_subtable(&hand.table, &sub, 2, 15, 0));  // only two slots
    sub.pieces[3] = 5;  // a queen the material does not have
    EXPECT_FALSE(tb_setup_subtable(&hand.table, &sub, 0, 15, 0));
    HandTable pawns({1, 9, 6, 14});
    sub = pawns.table.sub[0][0];
    EXPECT_FALSE(tb_setup_subtable(&pawns.table, &sub, 1, 1, 0));  // both pawn groups in one slot
}

}  // namespace
