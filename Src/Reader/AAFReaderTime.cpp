/*
 * Reduces a rational by its greatest common divisor in 64-bit arithmetic, where negating INT32_MIN
 * cannot overflow.
 */
#include "Reader/AAFReaderTime.h"

#include <numeric>

namespace AAF {

static int64_t Gcd(int64_t a, int64_t b)
{
    return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b);
}

Rational ReduceRational(Rational r)
{
    int64_t n = r.numerator, d = r.denominator;
    if (d == 0)
        return r;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t g = Gcd(n, d);
    if (g > 1) {
        n /= g;
        d /= g;
    }
    // -2147483648/-1 would become 2147483648/1, which does not fit, so the input comes back
    // unreduced.
    if (n < INT32_MIN || n > INT32_MAX || d > INT32_MAX)
        return r;
    return Rational{static_cast<int32_t>(n), static_cast<int32_t>(d)};
}

} // namespace AAF
