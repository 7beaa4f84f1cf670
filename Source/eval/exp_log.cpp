#include "eval/exp_log.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// ln 2 in two parts: the high part has its low 32 bits zero, so k * LN2_HI
// is exact for every exponent k that occurs.
constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;

uint64_t bits_of(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// 2^k for -1022 <= k <= 1023.
double power_of_two(int k)
{
    return from_bits(uint64_t(k + 1023) << 52);
}

} // namespace

double engine_exp(double x)
{
    if (x != x)
        return x;
    if (x > 709.782712893383973096)
        return std::numeric_limits<double>::infinity();
    if (x < -745.133219101941108420)
        return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2, then e^r by its series: the terms
    // beyond r^13 / 13! are below 1e-18 there.
    double kf = x * INV_LN2;
    int k = int(kf < 0 ? kf - 0.5 : kf + 0.5);
    double hi = x - k * LN2_HI;
    double lo = k * LN2_LO;
    double r = hi - lo;
    double q = 1.0 / 6227020800.0;
    q = q * r + 1.0 / 479001600.0;
    q = q * r + 1.0 / 39916800.0;
    q = q * r + 1.0 / 3628800.0;
    q = q * r + 1.0 / 362880.0;
    q = q * r + 1.0 / 40320.0;
    q = q * r + 1.0 / 5040.0;
    q = q * r + 1.0 / 720.0;
    q = q * r + 1.0 / 120.0;
    q = q * r + 1.0 / 24.0;
    q = q * r + 1.0 / 6.0;
    q = q * r + 0.5;
    // The small part first and the 1 last keeps the rounding error small.
    double er = 1.0 + (hi - (lo - r * r * q));
    // Scaled in two steps so that results near the ends of the range stay exact.
    if (k > 1000)
        return er * power_of_two(1000) * power_of_two(k - 1000);
    if (k < -1000)
        return er * power_of_two(-1000) * power_of_two(k + 1000);
    return er * power_of_two(k);
}

double engine_log(double x)
{
    if (x != x || x == std::numeric_limits<double>::infinity())
        return x;
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    int k = 0;
    if (x < 0x1p-1022) { // subnormal: scale into the normal range first
        x *= 0x1p54;
        k = -54;
    }
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)), so that f = m - 1 is small.
    uint64_t b = bits_of(x);
    int e = int((b >> 52) & 0x7FF) - 1023;
    double m = from_bits((b & 0x000FFFFFFFFFFFFFull) | (uint64_t(1023) << 52));
    if (m > 1.41421356237309504880) {
        m *= 0.5;
        e++;
    }
    k += e;
    // ln(1 + f) = f - f^2/2 + s (f^2/2 + R) with s = f / (2 + f), where
    // R = 2 (s^2/3 + s^4/5 + ...), |s| < 0.1716: the series to s^20 suffices.
    double f = m - 1.0;
    double s = f / (2.0 + f);
    double z = s * s;
    double t = 2.0 / 21.0;
    t = t * z + 2.0 / 19.0;
    t = t * z + 2.0 / 17.0;
    t = t * z + 2.0 / 15.0;
    t = t * z + 2.0 / 13.0;
    t = t * z + 2.0 / 11.0;
    t = t * z + 2.0 / 9.0;
    t = t * z + 2.0 / 7.0;
    t = t * z + 2.0 / 5.0;
    t = t * z + 2.0 / 3.0;
    double R = z * t;
    double hfsq = 0.5 * f * f;
    return k * LN2_HI - ((hfsq - (s * (hfsq + R) + k * LN2_LO)) - f);
}
