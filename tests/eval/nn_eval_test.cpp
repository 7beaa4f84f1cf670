// The network pass with small networks whose results are worked out by hand,
// the incremental first layer and the evaluation cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/move_lists.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval_cache.h"
#include "nn_test_support.h"

namespace {

using namespace nn_test;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* PAWNS_ONLY = "4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1";
constexpr const char* ONE_KNIGHT = "4k3/pp6/8/8/8/8/6PP/4KN2 w - - 0 1";

class NnEval : public testing::Test {
protected:
    void SetUp() override
    {
        init_engine_tables();
        td = new_block();
    }
    void TearDown() override
    {
        free_block(td);
        setup("embedded");
    }
    int eval(const char* fen, int ply = 1)
    {
        set_fen(td, fen);
        td->ply = int16_t(ply);
        return network_score(td);
    }
    ThreadData* td = nullptr;
    TempDir dir;
};

// Every first-layer unit at the bias b (all W1 rows zero); a head of weight w on
// unit 0 then outputs w * leaky(b).
SmallNet constant_net(int bias_units)
{
    SmallNet net(4);
    net.param(1) = int16_t(bias_units);
    return net;
}

TEST_F(NnEval, OutputsBecomeCentipawns)
{
    // Only kings and pawns: head 2 alone. 5000 units = 1.0.
    struct Case {
        int u0, u1;  // head 2 weights on units 0 and 1
        int cp;
    } cases[] = {
        {0, 0, 0}, {5000, 0, 166}, {-5000, 0, -166}, {15000, 0, 500},
        {30000, 30000, 1919}, {-30000, -30000, -1919}, {30000, 32767, 1919},
    };
    for (const Case& c : cases) {
        SmallNet net = constant_net(5000);
        net.head(2, 0) = int16_t(c.u0);
        net.head(2, 1) = int16_t(c.u1);
        net.load(dir);
        EXPECT_EQ(eval(PAWNS_ONLY), c.cp) << c.u0 << " " << c.u1;
        EXPECT_EQ(td->eval_work.net.nn_result, c.cp);
    }
}

TEST_F(NnEval, FirstLayerRectifierAndHeadByHand)
{
    // White Ke1, Pe2 (passed), Black Ke8, White to move: inputs 4, 76, 396, 508
    // and the extras. Unit 0: -1 + 0.5 = -0.5; unit 1: -1 - 2 + 0.25 = -2.75;
    // units 2 and 3 stay at the bias -1. Negative sums are multiplied by 1/16:
    // -0.03125, -0.171875, -0.0625, -0.0625. Head 2 (1, -2, 4, 0) gives
    // -0.03125 + 0.34375 - 0.25 = 0.0625, i.e. 10.4 centipawns.
    SmallNet net = constant_net(-5000);
    net.w1(4, 0) = 2500;
    net.w1(76, 1) = -10000;
    net.w1(396, 1) = 1250;
    net.head(2, 0) = 5000;
    net.head(2, 1) = -10000;
    net.head(2, 2) = 20000;
    net.load(dir);
    EXPECT_EQ(eval("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 10);
    // A positive sum passes unchanged: unit 3 at +2 with head 2 weight 1 adds 2.
    net.param(1) = 0;
    net.w1(508, 3) = 10000;  // the opponent's king on e8
    net.head(2, 3) = 5000;
    net.load(dir);
    // Unit 0: 0.5; unit 1: -1.75 -> -0.109375; unit 3: 2.
    // 0.5 + 0.21875 + 0 + 2 = 2.71875 -> 453.1 cp.
    EXPECT_EQ(eval("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 453);
}

TEST_F(NnEval, PhaseBlendsHeadsZeroAndOne)
{
    // Head 0 = 4, head 1 = -1. One knight: phase 0.048, out = 0.192 - 0.952 =
    // -0.76 -> -126.7 cp. Full material: phase 1, out = 4 -> 666.7 cp.
    SmallNet net = constant_net(5000);
    net.head(0, 0) = 20000;
    net.head(1, 0) = -5000;
    net.head(2, 0) = 5000;
    net.load(dir);
    EXPECT_EQ(eval(ONE_KNIGHT), -126);
    EXPECT_EQ(eval(START), 666);
    EXPECT_EQ(eval(PAWNS_ONLY), 166);  // head 2 whatever the phase
}

TEST_F(NnEval, SecondLayerFeedsTheHeads)
{
    // hidden1 4, hidden2 4. First layer: bias 1, and -2 on unit 1 for the White
    // king on e1, so the units are (1, -0.0625, 1, 1) after the rectifier.
    // Second layer, bias -3: unit 0 = 0.5 * 2.9375 - 3 = -1.53125 -> -0.095703125;
    // unit 1 = 1 - 4 * 0.0625 - 3 = -2.25 -> -0.140625. Head 2 over it (-6, 1):
    // 0.57421875 - 0.140625 = 0.43359375 -> 72.3 cp.
    Header h = {537, 1, 1792, 32, 4, 4, 3};
    std::vector<int16_t> w(size_t(count_of(h)), 0);
    const size_t w2 = 1824 * 4, w3 = w2 + 4 * 4, params = w3 + 3 * 4 + 3;
    w[4 * 4 + 1] = -10000;
    for (int k = 0; k < 4; k++)
        w[w2 + k] = 2500;
    w[w2 + 4 + 0] = 5000;
    w[w2 + 4 + 1] = 20000;
    w[w3 + 2 * 4 + 0] = -30000;
    w[w3 + 2 * 4 + 1] = 5000;
    w[params + 1] = 5000;
    w[params + 2] = -15000;
    std::string path = dir.file("deep.nn");
    write_file(path, file_bytes(h, w));
    ASSERT_EQ(setup(path), "info string loaded " + path + "\n");
    EXPECT_EQ(eval(PAWNS_ONLY), 72);
}

// The first-layer sums of a block's saved record for the side to move.
std::vector<float> saved_sums(ThreadData* td)
{
    const NetAccumulator& s = td->eval_work.net.nn_saved[td->pos.side_to_move];
    return std::vector<float>(s.acc, s.acc + network.hidden1);
}

TEST_F(NnEval, IncrementalFirstLayerMatchesAFullRefresh)
{
    TempDir cwd_dir;
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(cwd_dir.path);
    setup("new");
    std::filesystem::current_path(cwd);
    ThreadData* fresh = new_block();
    unsigned seed = 2024;
    int reused = 0, positions = 0;
    for (int game = 0; game < 8; game++) {
        set_fen(td, START);
        for (int move = 0; move < 60; move++) {
            td->ply = 2;  // reuse allowed from ply 2 on
            td->eval_cache[(td->pos.key & 0x7FFE) + td->pos.side_to_move].key = 0;  // repeated positions
            const NetAccumulator& s = td->eval_work.net.nn_saved[td->pos.side_to_move];
            bool could_reuse = s.network == network.id;
            network_score(td);
            std::vector<float> incremental = saved_sums(td);
            // The same position from scratch: a block of its own at ply 1.
            std::memcpy(&fresh->pos, &td->pos, sizeof td->pos);
            fresh->pos.owner = fresh;
            fresh->ply = 1;
            network_score(fresh);
            std::vector<float> full = saved_sums(fresh);
            for (int k = 0; k < network.hidden1; k++)
                ASSERT_NEAR(incremental[k], full[k], 1e-4f * (1.0f + std::fabs(full[k])))
                    << "game " << game << " move " << move << " unit " << k;
            reused += could_reuse;
            positions++;
            // A random legal move.
            std::vector<Move> legal = legal_moves(&td->pos);
            if (legal.empty())
                break;
            seed = seed * 1103515245u + 12345u;
            make_move(&td->pos, legal[(seed >> 16) % legal.size()]);
        }
    }
    free_block(fresh);
    EXPECT_GT(positions, 200);
    EXPECT_GT(reused, positions / 2);
}

TEST_F(NnEval, SavedSumsAreReusedOnlyWhenClose)
{
    // A tag on the saved record shows whether the next evaluation starts from it.
    SmallNet net = constant_net(5000);
    net.head(0, 0) = 5000;
    net.head(1, 0) = 5000;
    net.load(dir);
    auto tagged_eval = [&](int ply) {
        td->eval_work.net.nn_saved[td->pos.side_to_move].acc[0] += 1.0f;
        td->ply = int16_t(ply);
        return network_score(td);
    };
    set_fen(td, START);
    EXPECT_EQ(network_score(td), 166);  // ply 1: computed and saved for White
    make_move(&td->pos, make_move_code(E2, E4));
    make_move(&td->pos, make_move_code(E7, E5));
    EXPECT_EQ(tagged_eval(3), 333);   // two moves later: taken from White's record
    make_move(&td->pos, make_move_code(G1, F3));
    EXPECT_EQ(tagged_eval(4), 166);   // Black's record is still empty
    make_move(&td->pos, make_move_code(B8, C6));
    EXPECT_EQ(tagged_eval(1), 166);   // ply 1 always refreshes
    // The next White evaluation at ply 3 reuses; a new network (same sizes) does not.
    net.load(dir, "again.nn");
    make_move(&td->pos, make_move_code(F1, C4));
    make_move(&td->pos, make_move_code(G8, F6));
    EXPECT_EQ(tagged_eval(3), 166);
}

TEST_F(NnEval, CacheHitsFromPlyTwoOn)
{
    SmallNet net = constant_net(5000);
    net.head(0, 0) = 5000;
    net.head(1, 0) = 5000;
    net.load(dir);
    set_fen(td, START);
    EvalCacheEntry& slot = td->eval_cache[(td->pos.key & 0x7FFE) + 0];
    EXPECT_EQ(eval(START, 1), 166);
    EXPECT_EQ(slot.key, td->pos.key);
    EXPECT_EQ(slot.nn_score, 166);
    EXPECT_EQ(slot.hce_score, EVAL_CACHE_NONE);  // a new key: the other field holds nothing
    // Plant another score: ply 1 recomputes and overwrites, ply 2 returns it.
    slot.nn_score = 77;
    EXPECT_EQ(eval(START, 1), 166);
    EXPECT_EQ(td->eval_cache_hits, 0u);
    slot.nn_score = 77;
    slot.hce_score = 55;
    EXPECT_EQ(eval(START, 2), 77);
    EXPECT_EQ(td->eval_cache_hits, 1u);
    EXPECT_EQ(td->evals, 3u);
    EXPECT_EQ(td->eval_work.net.nn_result, 77);
    // A store under the same key keeps the other evaluator's field.
    EXPECT_EQ(eval(START, 1), 166);
    EXPECT_EQ(slot.hce_score, 55);
    // A slot that the other evaluator filled for this key holds no network score.
    slot.nn_score = EVAL_CACHE_NONE;
    EXPECT_EQ(eval(START, 2), 166);
    EXPECT_EQ(td->eval_cache_hits, 1u);
    // The other side to move uses the other slot of the pair.
    set_fen(td, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(td->pos.key & 0x7FFE, slot.key & 0x7FFE);
    EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 2), 166);
    EXPECT_EQ(td->eval_cache[(td->pos.key & 0x7FFE) + 1].key, td->pos.key);
}

TEST_F(NnEval, PassNotesThePositionInTheSharedWorkRecord)
{
    EvalWork& ew = td->eval_work;
    ew.pos = nullptr;
    ew.td = nullptr;
    ew.ply = 0;
    ew.occupied = 0;
    eval(START, 258);
    EXPECT_EQ(ew.pos, &td->pos);
    EXPECT_EQ(ew.td, td);
    EXPECT_EQ(ew.ply, 2);  // the low 8 bits of the block's ply
    EXPECT_EQ(ew.occupied, 0xFFFF00000000FFFFULL);
}

TEST_F(NnEval, LoadingANetworkEmptiesTheCaches)
{
    game_data->eval_cache[5].key = 99;
    thread_data[3] = td;
    td->eval_cache[7].key = 42;
    setup("embedded");
    thread_data[3] = nullptr;
    EXPECT_EQ(game_data->eval_cache[5].key, 0u);
    EXPECT_EQ(td->eval_cache[7].key, 0u);
}

TEST_F(NnEval, NoiseDependsOnlyOnPositionAndBlock)
{
    // Out = 3 plus (b - 127) / 10000, b the low byte of the key XOR the block's
    // seed: the same each time for the block's own seed.
    SmallNet net = constant_net(5000);
    net.head(0, 0) = 15000;
    net.head(1, 0) = 15000;
    net.load(dir);
    settings.eval_noise = 1;
    game_data->history_count = 2;
    int first = eval(START);
    EXPECT_EQ(eval(START), first);
    uint32_t seed = td->eval_work.net.nn_noise_seed;
    int n = int((uint32_t(td->pos.key) ^ seed) & 255) - 127;
    float out = float(3.0 + double(float(n * 0.0001)));
    EXPECT_EQ(first, nn_output_to_cp(out));
    // Seeds that give the two ends of the noise and none: 166.67 cp per unit
    // of out, cut towards zero.
    struct Case {
        uint32_t low_byte;
        int cp;
    };
    const Case cases[] = {{0, 497}, {127, 500}, {255, 502}};
    for (const Case& c : cases) {
        td->eval_work.net.nn_noise_seed = uint32_t(td->pos.key) ^ c.low_byte;
        EXPECT_EQ(eval(START), c.cp) << "low byte " << c.low_byte;
    }
    // Noise only once two moves of the game were made.
    game_data->history_count = 1;
    EXPECT_EQ(eval(START), 500);
    game_data->history_count = 0;
    settings.eval_noise = 0;
}

}  // namespace
