// Fixed summation orders of the network arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eval/nn_eval.h"

namespace {

// One lane step: the AVX2 build multiplies and adds in one rounding.
float step(float sum, float a, float b)
{
#ifdef __FMA__
    return std::fma(a, b, sum);
#else
    return sum + a * b;
#endif
}

// The lane rule written out element by element: lanes of 4 (two sets of
// lanes over blocks of 8), then ((s0 + s1) + s2) + s3.
float lane_rule(const std::vector<float>& a, const std::vector<float>& b)
{
    int n = int(a.size());
    float A[4] = {0, 0, 0, 0}, B[4] = {0, 0, 0, 0}, S[4];
    if (n % 8 == 0) {
        for (int k = 0; k < n; k += 8)
            for (int j = 0; j < 4; j++) {
                A[j] = step(A[j], a[k + j], b[k + j]);
                B[j] = step(B[j], a[k + 4 + j], b[k + 4 + j]);
            }
        for (int j = 0; j < 4; j++)
            S[j] = A[j] + B[j];
    } else {
        for (int k = 0; k < n; k += 4)
            for (int j = 0; j < 4; j++)
                A[j] = step(A[j], a[k + j], b[k + j]);
        for (int j = 0; j < 4; j++)
            S[j] = A[j];
    }
    return ((S[0] + S[1]) + S[2]) + S[3];
}

TEST(NnArith, DotProductFollowsTheLaneOrder)
{
    // Magnitudes far apart, so that another order of additions rounds differently.
    // The weights also start off 16-byte alignment, where aligned loads cannot be used.
    for (int offset : {0, 1, 2, 3})
        for (int n : {4, 8, 12, 16, 20, 640, 644, 768}) {
            std::vector<float> a(n), store(n + offset);
            unsigned x = 12345;
            for (int i = 0; i < n; i++) {
                x = x * 1103515245u + 12345u;
                a[i] = float(int(x >> 16 & 0x7FFF) - 16384) * (i % 3 == 0 ? 1e4f : 1e-3f);
                x = x * 1103515245u + 12345u;
                store[offset + i] = float(int(x >> 16 & 0x7FFF) - 16384) * 1e-4f;
            }
            std::vector<float> b(store.begin() + offset, store.end());
            EXPECT_EQ(dot_f32(a.data(), store.data() + offset, n), lane_rule(a, b)) << n << " offset " << offset;
        }
}

TEST(NnArith, LaneTotalsAreAddedLeftToRight)
{
    // 1e8 + 1 - 1e8 + 1: the two ones survive only where they are added last.
    std::vector<float> a = {1e8f, 1.0f, -1e8f, 1.0f}, ones = {1, 1, 1, 1};
    EXPECT_EQ(dot_f32(a.data(), ones.data(), 4), 1.0f);
    std::vector<float> b = {1e8f, 1.0f, -1e8f, 1.0f, 0, 0, 0, 0}, ones8(8, 1.0f);
    EXPECT_EQ(dot_f32(b.data(), ones8.data(), 8), 1.0f);
}

TEST(NnArith, OutputToCentipawns)
{
    struct Case {
        float out;
        int cp;
    } cases[] = {
        {0.0f, 0}, {1.0f, 166}, {-1.0f, -166}, {3.0f, 500}, {-3.0f, -500},
        {12.0f, 1919}, {40.0f, 1919}, {-12.0f, -1919}, {-40.0f, -1919},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nn_output_to_cp(c.out), c.cp) << c.out;
}

}  // namespace
