/*
 * Reduces rates and maps edit-unit positions from one rate to another with integers only. The
 * EditRateMap constructor turns two rates into one reduced factor, and Position and Length apply
 * it in 128 bits through MapExact, then clamp to 64 bits with Saturate.
 */
#include "Model/AAFReaderTime.h"

#include <numeric>

namespace AAF {

static int64_t Gcd(int64_t a, int64_t b)
{
    return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b);
}

Rational ReduceRational(Rational r)
{
    // Widened to 64 bits so that negating INT32_MIN below cannot overflow.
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
    if (n < INT32_MIN || n > INT32_MAX || d > INT32_MAX)
        return r;
    return Rational{static_cast<int32_t>(n), static_cast<int32_t>(d)};
}

Rational NormalizeProjectRate(Rational rate)
{
    Rational r = ReduceRational(rate);
    // Compared after reduction, so an unreduced multiple of this decimal form of 23.976 matches
    // too.
    if (r.numerator == 239760239 && r.denominator == 10000000)
        return Rational{24000, 1001};
    return r;
}

EditRateMap::EditRateMap(Rational from, Rational to)
{
    Rational f = ReduceRational(from), t = ReduceRational(to);
    // Leaves the factor at 1/1, the identity.
    if (f.numerator <= 0 || f.denominator <= 0 || t.numerator <= 0 || t.denominator <= 0)
        return;
    // pos units at f are pos / f seconds, that is pos x t / f units at t.
    int64_t num = static_cast<int64_t>(t.numerator) * f.denominator;
    int64_t den = static_cast<int64_t>(t.denominator) * f.numerator;
    // From 25/1 to 30000/1001 this gives 30000/25025, reduced to 1200/1001, so position 1001 maps
    // to 1200.
    int64_t g = Gcd(num, den);
    mNum = num / g;
    mDen = den / g;
}

static int64_t Saturate(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

static __int128 MapExact(__int128 pos, int64_t num, int64_t den)
{
    __int128 p = pos * num;
    __int128 q = p / den;
    if (p % den != 0 && p < 0)
        --q; // floor, so that mapped positions stay ordered across zero
    return q;
}

int64_t EditRateMap::Position(int64_t pos) const
{
    if (mNum == mDen)
        return pos;
    return Saturate(MapExact(pos, mNum, mDen));
}

int64_t EditRateMap::Length(int64_t pos, int64_t length) const
{
    if (mNum == mDen)
        return length;
    // Mapping both ends keeps adjacent pieces gapless: at factor 1/2, units [0,1) and [1,2) get
    // lengths 0 and 1, which add up to the mapped whole.
    __int128 a = MapExact(pos, mNum, mDen);
    __int128 b = MapExact(static_cast<__int128>(pos) + length, mNum, mDen);
    return Saturate(b - a);
}

} // namespace AAF
