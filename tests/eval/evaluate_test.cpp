// The evaluation entry: in check, the choice of evaluator, contempt, damping.
#include <gtest/gtest.h>

#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/hce.h"
#include "nn_test_support.h"

namespace {

using namespace nn_test;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Gives each test its own block, a network with a known constant score and contempt switched off,
// so that expected scores can be worked out by hand.
class Evaluate : public testing::Test {
protected:
    void SetUp() override
    {
        init_engine_tables();
        // SetUp runs before each test, but the static flag limits the hand-crafted tables to one
        // build per process.
        static bool hce_ready = false;
        if (!hce_ready) {
            hce_ready = true;
            eval_params_set();
            kpk_bitbase_init();
        }
        td = new_block();
        // Every network position scores head_units / 5000 output units, whatever the phase.
        load_constant_net(5000);
        // A target this large counts as having no clock, so no contempt is added until a test
        // lowers it.
        search_control.target_time = 10000000.0f;
        search_control.root_side = WHITE;
    }
    void TearDown() override
    {
        free_block(td);
        // Puts the embedded network back, as the constant one would otherwise stay loaded for
        // later tests in the same process.
        setup("embedded");
    }
    // One output unit is about 166.67 centipawns: 5000 head units give 1.0 and a score of 166,
    // 9002 give 1.8004 and 300.
    void load_constant_net(int head_units)
    {
        SmallNet net(4);
        net.param(1) = 5000;
        for (int k = 0; k < 3; k++)
            net.head(k, 0) = int16_t(head_units);
        net.load(dir);
        // As the engine makes its blocks' buffers again after a load.
        ASSERT_TRUE(nn_make_buffers(&td->eval_work.net));
    }
    // Sets the position anew on each call, so a field changed by hand in td->pos does not survive
    // into the evaluation.
    int eval(const char* fen, int side, int ply = 1, int in_check = 0)
    {
        set_fen(td, fen);
        return evaluate(td, side, ply, in_check);
    }
    ThreadData* td = nullptr;
    TempDir dir;
};

TEST_F(Evaluate, SideInCheckGetsTheMarker)
{
    uint64_t evals = td->evals;
    // Neither king is attacked in these two positions: the in_check argument alone brings the
    // marker.
    EXPECT_EQ(eval(START, WHITE, 1, 1), -9999);
    EXPECT_EQ(eval("4k3/8/8/8/8/8/8/R3K3 b - - 0 1", BLACK, 2, 1), -9999);
    engine_state.Use_NN_eval = 0;
    // With this target contempt would apply, yet the marker must come back unaltered.
    search_control.target_time = 10.0f;
    EXPECT_EQ(eval(START, WHITE, 1, 1), -9999);
    EXPECT_EQ(td->evals, evals);
}

TEST_F(Evaluate, MaterialChoosesTheEvaluator)
{
    struct Case {
        const char* fen;
        int network;
    } cases[] = {
        {START, 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0},               // K+R v K: pawnless, 5 units
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0},            // K+2N v K: 6 units
        {"4k1b1/8/8/8/8/8/8/R3K3 w - - 0 1", 1},             // K+R v K+B: 8 units, not lopsided
        {"3qk3/8/8/8/8/8/PPPP4/3QK3 w - - 0 1", 0},          // Q+4P v Q: 14 >= 14, lopsided
        {"3qk3/pppp4/8/8/8/8/8/3QK3 w - - 0 1", 0},          // the same for Black
        {"3qk3/8/8/8/8/8/PPP5/3QK3 w - - 0 1", 1},           // Q+3P v Q: 13 < 14
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0},              // K+P v K
        {"4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", 0},            // K+N+P v K: lopsided
        {"1n2k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", 1},          // K+N+P v K+N
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", 1},            // two pawns, no pieces
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},                // bare kings
    };
    for (const Case& c : cases) {
        set_fen(td, c.fen);
        EXPECT_EQ(eval_uses_network(&td->pos), c.network) << c.fen;
    }
    engine_state.Use_NN_eval = 0;
    set_fen(td, START);
    EXPECT_EQ(eval_uses_network(&td->pos), 0);
}

TEST_F(Evaluate, EntryReturnsTheChosenEvaluatorsScore)
{
    EXPECT_EQ(eval(START, WHITE), 166);
    set_fen(td, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    // Ply 1 computes the reference afresh instead of reading the cache.
    int hce = evaluate_hce(td, WHITE, 1, 0);
    EXPECT_EQ(eval("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", WHITE), hce);
    engine_state.Use_NN_eval = 0;
    set_fen(td, START);
    hce = evaluate_hce(td, WHITE, 1, 0);
    EXPECT_EQ(eval(START, WHITE), hce);
}

// The expected values follow 15 x (m - 41) / 41 + option x m / 82, each quotient cut towards zero.
// For m = 12 and option -30 that is -10 - 4 = -14; at m = 41 the first part vanishes.
TEST_F(Evaluate, ContemptFollowsTheMaterialOnTheBoard)
{
    struct Case {
        const char* fen;
        int option;  // Settings.Contempt
        int c;       // for the root side
    } cases[] = {
        {START, 0, 15},                                                   // m = 64 + 24 - 6 = 82
        {START, 41, 15 + 41},
        {"1r1qk3/5ppp/8/8/8/8/PPP5/R2QK2R w - - 0 1", 0, 0},             // m = 35 + 12 - 6 = 41
        {"4k2r/6pp/8/8/8/8/PP6/R3K3 w - - 0 1", 0, -10},                 // m = 12: 15 * -29 / 41
        {"4k2r/6pp/8/8/8/8/PP6/R3K3 w - - 0 1", -30, -10 - 4},            // -30 * 12 / 82 = -4
        {"4k3/8/4p3/8/8/3P4/8/4K3 w - - 0 1", 0, -13},                   // m = 6 + 4 - 6 = 4
    };
    for (const Case& c : cases) {
        settings.Contempt = int16_t(c.option);
        search_control.target_time = 10000000.0f;
        int plain = eval(c.fen, WHITE, 2);
        // Only the target time differs from the plain call, so the difference is the contempt
        // alone. It must not be part of a score kept in the cache, or the two calls could not
        // differ as expected.
        search_control.target_time = 5.0f;
        EXPECT_EQ(eval(c.fen, WHITE, 2) - plain, c.c) << c.fen;
        // The score is still White's, so contempt for a Black root side enters with the opposite
        // sign.
        search_control.root_side = BLACK;
        EXPECT_EQ(eval(c.fen, WHITE, 2) - plain, -c.c) << c.fen;
        search_control.root_side = WHITE;
    }
}

// The limit is 90000: from there on contempt is off, and one below it the start position gets its
// full 15.
TEST_F(Evaluate, SearchesWithoutAClockGetNoContempt)
{
    int plain = eval(START, WHITE);
    for (float target : {90000.0f, 99999.0f, 10000000.0f}) {
        search_control.target_time = target;
        EXPECT_EQ(eval(START, WHITE), plain) << target;
    }
    search_control.target_time = 89999.0f;
    EXPECT_EQ(eval(START, WHITE), plain + 15);
}

// The expected scores agree with taking off score x rule50 / 256, cut towards zero: 300 - 75 = 225
// at 64, and 300 - 117 = 183 at 100. Negative scores mirror this.
TEST_F(Evaluate, FiftyMoveCounterDampsTowardsZero)
{
    // 9002 units = 1.8004 -> 300.07 cp.
    struct Case {
        int head_units, rule50, score;
    } cases[] = {
        {9002, 0, 300}, {9002, 64, 225}, {-9002, 64, -225}, {9002, 100, 183}, {-9002, 100, -183},
        {0, 100, 0},
    };
    for (const Case& c : cases) {
        load_constant_net(c.head_units);
        set_fen(td, START);
        // Set after set_fen, which would overwrite it, and followed by a direct call to evaluate
        // because the eval helper sets the position again.
        td->pos.rule50 = uint8_t(c.rule50);
        EXPECT_EQ(evaluate(td, WHITE, 1, 0), c.score) << c.head_units << " " << c.rule50;
    }
}

}  // namespace
