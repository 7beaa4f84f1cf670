#include <gtest/gtest.h>

#include "tablebase/tablebase.h"
#include "tablebase/tb_probe.h"
#include "tb_test_util.h"

namespace {

class Golden : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tb_test_setup(); }
};

TEST_F(Golden, EveryWdlValueAgrees)
{
    std::vector<GoldenEntry> golden = read_golden();
    ASSERT_GT(golden.size(), 2900u);
    int failures = 0, ep_positions = 0;
    for (const GoldenEntry& g : golden) {
        TbPosition pos = tb_from_fen(g.fen);
        ep_positions += pos.ep != 0;
        int success;
        int wdl = tb_probe_wdl_ep(&pos, &success);
        if (success == 0 || wdl != g.wdl) {
            if (++failures < 20)
                ADD_FAILURE() << g.fen << " expected " << g.wdl << " got " << wdl << " success " << success;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GE(ep_positions, 100);
}

TEST_F(Golden, EveryDtzValueAgrees)
{
    std::vector<GoldenEntry> golden = read_golden();
    int failures = 0;
    for (const GoldenEntry& g : golden) {
        TbPosition pos = tb_from_fen(g.fen);
        int success;
        int dtz = tb_probe_dtz_ep(&pos, &success);
        if (success == 0 || dtz != g.dtz) {
            if (++failures < 20)
                ADD_FAILURE() << g.fen << " expected " << g.dtz << " got " << dtz << " success " << success;
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
