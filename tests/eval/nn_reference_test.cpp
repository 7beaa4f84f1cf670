// The network pass against a forward pass written out here: with the fixed
// summation orders in single precision it agrees bit for bit, and a forward
// pass in double precision agrees within a centipawn (so do the x64, POPCNT
// and AVX2 builds of this test).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nn_test_support.h"

namespace {

using namespace nn_test;

// A dense network with outputs of a few hundred centipawns.
SmallNet dense_net()
{
    SmallNet net(640, 5);
    unsigned x = 99;
    auto draw = [&](int range) {
        x = x * 1103515245u + 12345u;
        return int16_t(int((x >> 8) % unsigned(2 * range + 1)) - range);
    };
    for (int f = 0; f < 1824; f++)
        for (int k = 0; k < 640; k++)
            net.w1(f, k) = draw(200);
    for (int h = 0; h < 5; h++)
        for (int k = 0; k < 640; k++)
            net.head(h, k) = draw(5000);
    net.param(1) = 500;
    return net;
}

float step(float sum, float a, float b)
{
#ifdef __FMA__
    return std::fma(a, b, sum);
#else
    return sum + a * b;
#endif
}

// Lane totals over blocks of 8: lanes k + j and k + 4 + j summed apart, then joined.
void lane_totals(const float* a, const float* b, int n, float S[4])
{
    float A[4] = {0, 0, 0, 0}, B[4] = {0, 0, 0, 0};
    for (int k = 0; k < n; k += 8)
        for (int j = 0; j < 4; j++) {
            A[j] = step(A[j], a[k + j], b[k + j]);
            B[j] = step(B[j], a[k + 4 + j], b[k + 4 + j]);
        }
    for (int j = 0; j < 4; j++)
        S[j] = A[j] + B[j];
}

struct Reference {
    int single_cp;   // single precision, the documented orders
    double out;      // double precision
};

Reference forward(const Position* pos)
{
    int16_t f[NN_MAX_FEATURES], bucket;
    int n = nn_encode(pos, f, &bucket);
    const int h1 = network.hidden1;
    std::vector<float> acc(size_t(h1), network.params[1]);
    std::vector<double> wide(size_t(h1), network.params[1]);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < h1; k++) {
            acc[k] += network.W1[f[i] * h1 + k];
            wide[k] += network.W1[f[i] * h1 + k];
        }
    for (int k = 0; k < h1; k++) {
        acc[k] = acc[k] < 0 ? acc[k] * 0.0625f : acc[k];
        wide[k] = wide[k] < 0 ? wide[k] * 0.0625 : wide[k];
    }
    auto wide_head = [&](int h) {
        double s = 0;
        for (int k = 0; k < h1; k++)
            s += wide[k] * network.W2[h * h1 + k];
        return s;
    };
    int units = pos->non_pawn_material[WHITE] + pos->non_pawn_material[BLACK];
    float S[4];
    if (units == 0) {
        lane_totals(acc.data(), network.W2 + 2 * h1, h1, S);
        float out = ((S[0] + S[1]) + S[2]) + S[3];
        return {nn_output_to_cp(out), wide_head(2)};
    }
    lane_totals(acc.data(), network.W2, h1, S);
    float o0 = ((S[2] + S[3]) + S[1]) + S[0];
    lane_totals(acc.data(), network.W2 + h1, h1, S);
    float o1 = ((S[0] + S[1]) + S[2]) + S[3];
    float phase = float(std::fmin(1.0, 0.016 * units));
    float out = float(double(o0 * phase) + double(o1) * (1.0 - double(phase)));
    return {nn_output_to_cp(out), phase * wide_head(0) + (1 - double(phase)) * wide_head(1)};
}

TEST(NnReference, DenseNetworkMatchesAForwardPass)
{
    init_engine_tables();
    TempDir dir;
    dense_net().load(dir);
    ThreadData* td = new_block();
    std::vector<std::string> fens = test_positions();
    for (const char* f : {"4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1", "8/5k2/3p4/8/2PP4/8/5K2/8 b - - 0 1",
                          "4k3/pp6/8/8/8/8/6PP/4KN2 w - - 0 1"})
        fens.push_back(f);
    int in_range = 0;
    for (const std::string& fen : fens) {
        set_fen(td, fen.c_str());
        Reference r = forward(&td->pos);
        int score = network_score(td);
        EXPECT_EQ(score, r.single_cp) << fen;
        double cp = r.out * 166.6666717529297;
        if (std::fabs(cp) < 1800) {
            EXPECT_NEAR(score, cp, 1.05) << fen;  // truncation plus rounding
            in_range++;
        }
    }
    EXPECT_GE(in_range, 40);
    free_block(td);
    setup("embedded");
}

}  // namespace
