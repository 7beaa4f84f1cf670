// The strength formula of the calibrated maximum and of the -nps switch.
#include <gtest/gtest.h>

#include <cmath>

#include "search/time_control.h"

TEST(StrengthFormula, ComputedInSinglePrecision)
{
    // 150 ln(502155.75) + 1128 is 3096.99984 in double precision; in single
    // precision ln rounds up to 13.126666 and the sum to exactly 3097.
    EXPECT_EQ(elo_for_nps(502155.75f), 3097.0f);
    EXPECT_EQ(int(elo_for_nps(502155.75f)), 3097);
    struct Case {
        float nps;
        int elo;
    } cases[] = {
        {1000.0f, 2164},    // 2164.16
        {200000.0f, 2958},  // 2958.91
        {20.0f, 1577},      // 1577.36
        {1.0e7f, 3545},     // 3545.73
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int(elo_for_nps(c.nps)), c.elo) << c.nps;
        // The bisection finds a rate whose Elo is within half a point of it.
        float rate = nps_for_elo(c.elo);
        EXPECT_NEAR(150 * std::log(double(rate)) + 1128, c.elo, 0.5) << c.nps;
    }
}
