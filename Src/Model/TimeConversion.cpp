#include "Model/TimeConversion.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int64_t T = kTicksPerSecondT;

// trunc toward zero into i64, saturating (a damaged file's lengths must not reach
// an undefined conversion).
int64_t TruncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t SaturateInt64(__int128 v)
{
    if (v > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

} // namespace

int64_t TicksToUnits(int64_t ticks, double rate)
{
    return TruncToInt64(static_cast<double>(ticks) * rate / static_cast<double>(T) + 0.5);
}

namespace {

// n / d rounded to the nearest integer, halves away from zero; d > 0. |n| stays far below the
// __int128 range: an i64 times two i32 values and T.
__int128 DivideRounded(__int128 n, __int128 d)
{
    const __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 twice = r < 0 ? -2 * r : 2 * r;
    if (twice >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

// The rate as (numerator, denominator) with a positive denominator; false for a zero part.
bool RatePair(Rational rate, __int128& num, __int128& den)
{
    if (rate.numerator == 0 || rate.denominator == 0)
        return false;
    num = rate.numerator;
    den = rate.denominator;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return true;
}

// units x T x den / num, rounded; far beyond the i64 range it answers a value that saturates.
__int128 UnitsToTicksWide(__int128 units, __int128 num, __int128 den)
{
    if (num < 0) {
        num = -num;
        units = -units;
    }
    // Whole numerators apart from the rest, so that no product leaves 128 bits: q and r share the
    // sign of units, so rounding the rest alone rounds the sum.
    const __int128 q = units / num;
    const __int128 r = units % num;
    constexpr __int128 kFar = static_cast<__int128>(1) << 57; // x T alone is past the i64 range
    if (q >= kFar)
        return kFar * T;
    if (q <= -kFar)
        return -kFar * T;
    return q * T * den + DivideRounded(r * T * den, num);
}

} // namespace

int64_t UnitsToTicks(int64_t units, Rational rate)
{
    __int128 num, den;
    if (!RatePair(rate, num, den))
        return 0;
    return SaturateInt64(UnitsToTicksWide(units, num, den));
}

int64_t TicksToUnits(int64_t ticks, Rational rate)
{
    __int128 num, den;
    if (!RatePair(rate, num, den))
        return 0;
    return SaturateInt64(DivideRounded(static_cast<__int128>(ticks) * num, den * T));
}

int64_t UnitsLengthToTicks(int64_t start, int64_t length, Rational rate)
{
    __int128 num, den;
    if (!RatePair(rate, num, den))
        return 0;
    const __int128 a = UnitsToTicksWide(start, num, den);
    const __int128 b = UnitsToTicksWide(static_cast<__int128>(start) + length, num, den);
    return SaturateInt64(b - a);
}

int64_t RateToTicksPerUnit(double rate)
{
    if (rate == 0.0)
        return 0;
    return TruncToInt64(static_cast<double>(T) / rate);
}

double TicksPerUnitToRate(int64_t ticksPerUnit)
{
    if (ticksPerUnit == 0)
        return 0.0;
    return static_cast<double>(T) / static_cast<double>(ticksPerUnit);
}

double RateValue(Rational rate)
{
    return rate.denominator == 0 ? 0.0
                                 : static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
}

bool IsUsableFrameRate(double frameRate)
{
    // Rates that even a denominator of 1 cannot hold in 32 bits are rejected too.
    return std::isfinite(frameRate) && frameRate > 0.0 && frameRate < 2147483648.0;
}

Rational FrameRateToRational(double r)
{
    if (!IsUsableFrameRate(r))
        return Rational{0, 1};
    if (std::fabs(r - 29.97) < 0.01)
        return Rational{30000, 1001};
    if (r == 25.0)
        return Rational{25, 1};
    if (r == 24.0)
        return Rational{24, 1};
    if (std::fabs(r - 23.976) < 0.001)
        return Rational{24000, 1001};
    if (std::fabs(r - 48000.0 / 1001.0) < 0.0005)
        return Rational{48000, 1001};
    if (std::fabs(r - 60000.0 / 1001.0) < 0.0005)
        return Rational{60000, 1001};
    if (std::fabs(r - 120000.0 / 1001.0) < 0.0005)
        return Rational{120000, 1001};
    if (r == std::trunc(r))
        return Rational{static_cast<int32_t>(r), 1};
    // trunc(r * 10^7) / 10^7 while the numerator fits; high rates take the largest
    // power of ten that keeps it within 32 bits.
    int32_t den = 10000000;
    while (den > 1 && r * den > 2147483647.0)
        den /= 10;
    return Rational{static_cast<int32_t>(r * den), den};
}

void SnapNTSCEditRate(Rational& rate)
{
    // A zero denominator matches none of the rates.
    if (rate.denominator == 0)
        return;
    const double r = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
    const double d2997 = r - 29.97;
    const double d23976 = r - 23.976;
    const double d5994 = r - 59.94;
    if (d2997 > -0.001 && d2997 < 0.001)
        rate = Rational{30000, 1001};
    else if (d23976 > -0.0001 && d23976 < 0.0001)
        rate = Rational{24000, 1001};
    else if (d5994 > -0.0001 && d5994 < 0.0001)
        rate = Rational{60000, 1001};
}

Ratio PixelAspectFromFrameSize(int32_t width, int32_t height)
{
    if (width == 720) {
        if (height == 480 || height == 486)
            return kPixelAspectDVNTSC;
        if (height == 576)
            return kPixelAspectDVPAL;
        return Ratio{1, 1};
    }
    if (width == 1440 && height == 1024)
        return Ratio{256, 135};
    if (width == 1440 && height == 1080)
        return Ratio{1440, 1080};
    if (width == 2880 && height == 2048)
        return Ratio{128, 135};
    return Ratio{1, 1};
}

void FramesToTimecodeText(int64_t f, double frameRate, bool dropFrame, kvocore::UTF16String& out)
{
    const double rounded = frameRate + 0.5;
    const int32_t fps = (std::isfinite(rounded) && rounded >= 1.0 && rounded < 2147483648.0)
                            ? static_cast<int32_t>(rounded) : 0;
    if (fps <= 0) {
        out = u"00:00:00:00";
        return;
    }
    if (dropFrame) {
        // 29.97 drop-frame renumbering: 18 numbers dropped per 10 minutes.
        const int64_t D = f / 17982;
        const int64_t M = f - D * 17982;
        f += 18 * D;
        if (M - 1 > 16182)
            f += 18;
        else if (M - 1 > 1798)
            f += 2 * ((M - 2) / 1798);
    }
    const int64_t perHour = static_cast<int64_t>(fps) * 3600;
    const int64_t perMinute = static_cast<int64_t>(fps) * 60;
    const int64_t hours = f / perHour;
    const int64_t r1 = f - hours * perHour;
    const int64_t minutes = r1 / perMinute;
    const int64_t r2 = r1 - minutes * perMinute;
    const int64_t seconds = r2 / fps;
    const int64_t frames = r2 % fps;
    const char sep = dropFrame ? ';' : ':';
    char buf[96];
    if (static_cast<float>(fps) <= 99.0f)
        std::snprintf(buf, sizeof buf, "%02" PRId64 "%c%02" PRId64 "%c%02" PRId64 "%c%02" PRId64,
                      hours, sep, minutes, sep, seconds, sep, frames);
    else
        std::snprintf(buf, sizeof buf, "%02" PRId64 "%c%02" PRId64 "%c%02" PRId64 "%c%05" PRId64,
                      hours, sep, minutes, sep, seconds, sep, frames);
    out = kvocore::utility::AsciiToUTF16(buf);
}

kvocore::UTF16String FramesToTimecodeText(int64_t frameCount, double frameRate, bool dropFrame)
{
    kvocore::UTF16String out;
    FramesToTimecodeText(frameCount, frameRate, dropFrame, out);
    return out;
}

int64_t ConvertPulldownPosition(int64_t position, int32_t pulldownKind, int32_t direction)
{
    if (pulldownKind != 0)
        return -1;
    const double factor = direction != 0 ? 1.25 : 0.8;
    return TruncToInt64(static_cast<double>(position) * factor + 0.5);
}
