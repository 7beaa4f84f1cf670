#include <gtest/gtest.h>

#include "tablebase/tb_probe.h"
#include "tablebase/tbcore.h"
#include "tb_test_util.h"

namespace {

class DtzCache : public ::testing::Test {
protected:
    TbPosition krvk = tb_from_fen("8/8/8/8/8/2k5/8/K6R w - - 0 1");
    TbPosition kqvk = tb_from_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1");
    void SetUp() override { tb_test_setup(); }
    void TearDown() override { tb_setup_paths(""); }
    static int dtz(const TbPosition& pos)
    {
        int success;
        int d = tb_probe_dtz_ep(&pos, &success);
        EXPECT_NE(success, 0);
        return d;
    }
    // Entries that match no material.
    static void fill_with_strangers()
    {
        for (int i = 0; i < TB_DTZ_CACHE_SIZE; i++)
            tb_dtz_cache[i] = {uint64_t(i + 1), 0, nullptr};
    }
};

TEST_F(DtzCache, ColourSwappedProbeRightAfterUsesEntryZero)
{
    int d = dtz(krvk);
    uint64_t key = tb_material_key(&krvk, false);
    TbTable* table = tb_dtz_cache[0].table;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(tb_dtz_cache[0].key1, key);
    EXPECT_EQ(dtz(flipped(krvk)), d);
    EXPECT_EQ(tb_dtz_cache[0].table, table);
    EXPECT_EQ(tb_dtz_cache[1].key1, 0u);  // nothing else was entered
    // after another material, the swapped colouring is a new entry with its own table
    dtz(kqvk);
    EXPECT_EQ(dtz(flipped(krvk)), d);
    EXPECT_EQ(tb_dtz_cache[0].key1, key);
    EXPECT_NE(tb_dtz_cache[0].table, table);
    EXPECT_EQ(tb_dtz_cache[1].key1, tb_material_key(&kqvk, false));
    EXPECT_EQ(tb_dtz_cache[2].table, table);
}

TEST_F(DtzCache, HitMovesToTheFront)
{
    dtz(krvk);
    TbDtzCacheEntry entry = tb_dtz_cache[0];
    fill_with_strangers();
    tb_dtz_cache[10] = entry;
    int d = dtz(krvk);
    EXPECT_GT(d, 0);
    EXPECT_EQ(tb_dtz_cache[0].table, entry.table);
    for (int i = 1; i <= 10; i++)
        EXPECT_EQ(tb_dtz_cache[i].key1, uint64_t(i)) << i;  // the entries before it moved down
    for (int i = 11; i < TB_DTZ_CACHE_SIZE; i++)
        EXPECT_EQ(tb_dtz_cache[i].key1, uint64_t(i + 1)) << i;
    tb_dtz_cache[0] = {};  // the table is freed below through the cache
    tb_dtz_cache[0] = entry;
    for (int i = 1; i < TB_DTZ_CACHE_SIZE; i++)
        tb_dtz_cache[i] = {};
}

TEST_F(DtzCache, NewMaterialEvictsTheLastEntry)
{
    int d = dtz(krvk);
    TbDtzCacheEntry entry = tb_dtz_cache[0];
    fill_with_strangers();
    tb_dtz_cache[TB_DTZ_CACHE_SIZE - 1] = entry;  // the KRvK table is the oldest
    dtz(kqvk);  // frees it (a leak or a later use would show under the sanitizers)
    EXPECT_EQ(tb_dtz_cache[0].key1, tb_material_key(&kqvk, false));
    for (int i = 1; i < TB_DTZ_CACHE_SIZE; i++)
        EXPECT_EQ(tb_dtz_cache[i].key1, uint64_t(i)) << i;
    EXPECT_EQ(dtz(krvk), d);  // loaded again
    EXPECT_EQ(tb_dtz_cache[0].key1, entry.key1);
    EXPECT_NE(tb_dtz_cache[0].table, nullptr);
}

TEST_F(DtzCache, DrawReadsNoDtzFile)
{
    TbPosition draw = tb_from_fen("8/8/8/8/8/2k5/8/K6N w - - 0 1");
    EXPECT_EQ(dtz(draw), 0);
    EXPECT_EQ(tb_dtz_cache[0].key1, 0u);
    TbPosition capture_wins = tb_from_fen("8/8/8/8/8/1k6/1r6/KQ6 w - - 0 1");  // Qxb2 wins at once
    EXPECT_EQ(dtz(capture_wins), 1);
    EXPECT_EQ(tb_dtz_cache[0].key1, 0u);
}

}  // namespace
