#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "eval/exp_log.h"
#include "eval/nn_eval.h"

namespace {

int64_t ordered_bits(double x)
{
    int64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b < 0 ? INT64_MIN - b : b;
}

// Units in the last place between two doubles.
int64_t ulps(double a, double b)
{
    int64_t d = ordered_bits(a) - ordered_bits(b);
    return d < 0 ? -d : d;
}

} // namespace

// Within one unit in the last place of the C library's values, over the
// whole range and densely where the evaluation uses them.
TEST(ExpLog, WithinOneUnitInTheLastPlace)
{
    std::mt19937_64 draw(7);
    std::uniform_real_distribution<double> wide(-745.0, 709.0), narrow(-12.0, 12.0);
    std::uniform_real_distribution<double> logs(-1074.0, 1023.0);
    for (int i = 0; i < 300000; i++) {
        for (double x : {wide(draw), narrow(draw)})
            ASSERT_LE(ulps(engine_exp(x), std::exp(x)), 1) << x;
        double y = std::exp2(logs(draw));
        ASSERT_LE(ulps(engine_log(y), std::log(y)), 1) << y;
        double z = 1.0 + narrow(draw) / 1000.0; // near 1, where ln is small
        ASSERT_LE(ulps(engine_log(z), std::log(z)), 1) << z;
    }
}

TEST(ExpLog, EdgesOfTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(engine_exp(0.0), 1.0);
    EXPECT_EQ(engine_exp(710.0), inf);
    EXPECT_EQ(engine_exp(-746.0), 0.0);
    EXPECT_LE(ulps(engine_exp(709.7), std::exp(709.7)), 1);
    EXPECT_LE(ulps(engine_exp(-744.0), std::exp(-744.0)), 1); // a subnormal result
    EXPECT_EQ(engine_log(1.0), 0.0);
    EXPECT_EQ(engine_log(0.0), -inf);
    EXPECT_TRUE(std::isnan(engine_log(-1.0)));
    EXPECT_EQ(engine_log(inf), inf);
    EXPECT_LE(ulps(engine_log(4.9e-324), std::log(4.9e-324)), 1);
    EXPECT_LE(ulps(engine_log(1.7e308), std::log(1.7e308)), 1);
}

// The centipawns of a network output come out as the C library's exp and
// log would give them: the last-place differences never reach the score.
TEST(ExpLog, NetworkScoresAsWithTheLibrary)
{
    std::mt19937 draw(11);
    std::uniform_real_distribution<float> outputs(-12.0f, 12.0f);
    for (int i = 0; i < 2000000; i++) {
        float out = outputs(draw);
        float p = float(1.0 / (std::exp(-double(out)) + 1.0));
        int cp = p < 0.00001 ? -1919 : p > 0.99999 ? 1919 : int(std::log(1.0 / p - 1.0) * -166.6666717529297);
        ASSERT_EQ(nn_output_to_cp(out), cp) << out;
    }
}
