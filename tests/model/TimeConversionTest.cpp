#include "Model/TimeConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct RateCase {
    const char* name;
    Rational rate;
    int64_t ticksPerUnit;  // exact where T divides by the numerator
};

const RateCase kRates[] = {
    {"23.976", {24000, 1001}, 10594584000},
    {"24", {24, 1}, 10584000000},
    {"25", {25, 1}, 10160640000},
    {"29.97", {30000, 1001}, 8475667200},
    {"30", {30, 1}, 8467200000},
    {"50", {50, 1}, 5080320000},
    {"59.94", {60000, 1001}, 4237833600},
    {"60", {60, 1}, 4233600000},
    {"48000", {48000, 1}, 5292000},
    {"44100", {44100, 1}, 5760000},
};

TEST(TimeConversion, UnitsAndTicksRoundTripAtCommonRates)
{
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.name);
        const double rate = double(c.rate.numerator) / c.rate.denominator;
        EXPECT_EQ(UnitsToTicks(1, c.rate), c.ticksPerUnit);
        for (int64_t units : {int64_t(0), int64_t(1), int64_t(7), int64_t(-2), int64_t(1000003),
                              int64_t(86400) * 60}) {
            const int64_t ticks = UnitsToTicks(units, c.rate);
            EXPECT_EQ(ticks, units * c.ticksPerUnit);
            // trunc(x + 0.5) truncates toward zero: negative whole units come back one nearer 0.
            EXPECT_EQ(TicksToUnits(ticks, rate), units >= 0 ? units : units + 1);
            // Half a unit less still rounds to the unit; much less rounds down.
            if (units > 0) {
                EXPECT_EQ(TicksToUnits(ticks - c.ticksPerUnit / 2 + 1, rate), units);
                EXPECT_EQ(TicksToUnits(ticks - c.ticksPerUnit / 2 - c.ticksPerUnit / 10, rate), units - 1);
            }
        }
        EXPECT_EQ(RateToTicksPerUnit(rate), c.ticksPerUnit);
        EXPECT_NEAR(TicksPerUnitToRate(c.ticksPerUnit), rate, 1e-9);
    }
}

TEST(TimeConversion, UnitsToTicksEdgeCases)
{
    EXPECT_EQ(UnitsToTicks(-2, Rational{25, 1}), -20321280000);
    EXPECT_EQ(UnitsToTicks(1, Rational{11, 1}), 23092363636);  // T / 11 = ...636.36, rounded
    EXPECT_EQ(UnitsToTicks(5, Rational{0, 1}), 0);
    EXPECT_EQ(UnitsToTicks(5, Rational{25, 0}), 0);
    // A damaged file's length saturates instead of overflowing.
    EXPECT_EQ(UnitsToTicks(INT64_MAX / 2, Rational{30000, 1001}), INT64_MAX);
    EXPECT_EQ(UnitsToTicks(INT64_MIN / 2, Rational{25, 1}), INT64_MIN);
}

// ticks = units x T x den / num exactly, and back to the same units, at every rate: the common
// ones (exact), unreduced forms, and odd rates where ticks are rounded.
TEST(TimeConversion, ExactUnitsAndTicksAtEveryRate)
{
    const Rational rates[] = {{24, 1},       {25, 1},        {30, 1},          {50, 1},      {60, 1},
                              {100, 1},      {120, 1},       {24000, 1001},    {30000, 1001}, {48000, 1001},
                              {60000, 1001}, {120000, 1001}, {44100, 1},       {48000, 1},   {96000, 1},
                              {2997, 100},   {599400599, 10000000}, {11, 1},   {7, 3},       {1, 7},
                              {-25, -1},     {192000, 1}};
    const int64_t units[] = {0, 1, -1, 2, 7, 1919, 48047, 1000003, -86399, int64_t(86400) * 96000 * 24,
                             int64_t(1) << 40};
    for (Rational r : rates) {
        SCOPED_TRACE(testing::Message() << r.numerator << "/" << r.denominator);
        for (int64_t u : units) {
            SCOPED_TRACE(u);
            const __int128 n = static_cast<__int128>(u) * kTicksPerSecondT * r.denominator;
            const __int128 d = r.numerator;
            if (n / d > INT64_MAX / 2 || n / d < INT64_MIN / 2)
                continue;  // saturates (below)
            const int64_t ticks = UnitsToTicks(u, r);
            // Within half a tick of the exact value; exact where it divides.
            const __int128 diff = static_cast<__int128>(ticks) * d - n;
            EXPECT_LE(2 * (diff < 0 ? -diff : diff), d < 0 ? -d : d);
            if (n % d == 0) {
                EXPECT_EQ(ticks, static_cast<int64_t>(n / d));
            }
            EXPECT_EQ(TicksToUnits(ticks, r), u);
            EXPECT_EQ(UnitsLengthToTicks(u, 5, r), UnitsToTicks(u + 5, r) - ticks);
        }
    }
    // The common rates divide T: ticks per unit without rounding.
    EXPECT_EQ(UnitsToTicks(1, Rational{120000, 1001}), 2118916800);
    EXPECT_EQ(UnitsToTicks(1, Rational{100, 1}), 2540160000);
    EXPECT_EQ(UnitsToTicks(1, Rational{96000, 1}), 2646000);
    // An unreduced 59.94 gives the same ticks as 60000/1001 does only where it is the same rate.
    EXPECT_NE(UnitsToTicks(200, Rational{599400599, 10000000}), UnitsToTicks(200, Rational{60000, 1001}));
}

TEST(TimeConversion, TicksToEditUnitsRoundsToNearest)
{
    const Rational pal{25, 1};
    const int64_t frame = 10160640000;
    EXPECT_EQ(TicksToUnits(frame / 2 - 1, pal), 0);
    EXPECT_EQ(TicksToUnits(frame / 2, pal), 1);  // halves away from zero
    EXPECT_EQ(TicksToUnits(-frame / 2, pal), -1);
    EXPECT_EQ(TicksToUnits(-frame / 2 + 1, pal), 0);
    EXPECT_EQ(TicksToUnits(3 * frame + 7, pal), 3);
    EXPECT_EQ(TicksToUnits(12345, Rational{0, 1}), 0);
    EXPECT_EQ(TicksToUnits(12345, Rational{25, 0}), 0);
    EXPECT_EQ(TicksToUnits(INT64_MAX, Rational{192000, 1}), INT64_MAX / 1323000);
    // Far beyond the i64 range, both directions saturate.
    EXPECT_EQ(UnitsToTicks(INT64_MAX, Rational{1, 1000}), INT64_MAX);
    EXPECT_EQ(UnitsToTicks(INT64_MIN, Rational{1, 1000}), INT64_MIN);
    EXPECT_EQ(UnitsLengthToTicks(INT64_MAX, INT64_MAX, Rational{25, 1}), 0);
}

TEST(TimeConversion, TicksToUnitsRoundsTowardZero)
{
    EXPECT_EQ(TicksToUnits(8475667199, 29.97002997), 1);
    EXPECT_EQ(TicksToUnits(-4237833600, 29.97002997), 0);  // -0.5 + 0.5 truncates to 0
    EXPECT_EQ(TicksToUnits(0, 0.0), 0);
    EXPECT_EQ(RateToTicksPerUnit(0.0), 0);
    EXPECT_EQ(TicksPerUnitToRate(0), 0.0);
}

TEST(TimeConversion, FrameRateToRational)
{
    struct Case { double rate; Rational expected; };
    const Case cases[] = {
        {29.97, {30000, 1001}},
        {29.975, {30000, 1001}},
        {29.98, {299800000, 10000000}},
        {25.0, {25, 1}},
        {24.0, {24, 1}},
        {23.976, {24000, 1001}},
        {23.98, {239800000, 10000000}},
        // The other x/1001 rates, within 0.0005.
        {47.952, {48000, 1001}},
        {59.94, {60000, 1001}},
        {59.9404, {60000, 1001}},
        {59.941, {599410000, 10000000}},
        {119.88, {120000, 1001}},
        {120000.0 / 1001.0, {120000, 1001}},
        // Whole rates are whole.
        {30.0, {30, 1}},
        {50.0, {50, 1}},
        {100.0, {100, 1}},
        {120.0, {120, 1}},
        {48000.0, {48000, 1}},
        // High rates take a smaller denominator instead of overflowing 32 bits.
        {240.5, {240500000, 1000000}},
        {1000.25, {1000250000, 1000000}},
        // Rejected rates.
        {0.0, {0, 1}},
        {-25.0, {0, 1}},
        {NAN, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(FrameRateToRational(c.rate), c.expected);
    }
    EXPECT_FALSE(IsUsableFrameRate(0.0));
    EXPECT_TRUE(IsUsableFrameRate(240.0));
    // Every accepted rate fits: numerator / denominator stays close to the rate.
    for (double r = 0.5; r < 1.0e6; r *= 1.7) {
        const Rational q = FrameRateToRational(r);
        EXPECT_GT(q.numerator, 0) << r;
        EXPECT_NEAR(double(q.numerator) / q.denominator, r, r * 1e-6 + 0.01) << r;
    }
}

TEST(TimeConversion, SnapNTSCEditRate)
{
    struct Case { Rational in, out; };
    const Case cases[] = {
        {{2997, 100}, {30000, 1001}},
        {{2996, 100}, {2996, 100}},
        {{30000, 1001}, {30000, 1001}},
        {{23976, 1000}, {24000, 1001}},
        {{2398, 100}, {2398, 100}},       // 0.004 off: outside 0.0001
        {{5994, 100}, {60000, 1001}},
        {{25, 1}, {25, 1}},
        {{48000, 1}, {48000, 1}},
        {{30, 0}, {30, 0}},               // zero denominator: unchanged
    };
    for (const Case& c : cases) {
        Rational r = c.in;
        SnapNTSCEditRate(r);
        EXPECT_EQ(r, c.out) << c.in.numerator << "/" << c.in.denominator;
    }
}

TEST(TimeConversion, TimecodeTexts)
{
    struct Case { int64_t frames; double rate; bool drop; const char16_t* text; };
    const Case cases[] = {
        {1800, 29.97, true, u"00;01;00;02"},
        {17982, 29.97, true, u"00;10;00;00"},
        {107892, 29.97, true, u"01;00;00;00"},
        {0, 25.0, false, u"00:00:00:00"},
        {90000, 30.0, false, u"00:50:00:00"},
        {90000 + 29, 30.0, false, u"00:50:00:29"},
        {24 * 3600 * 25 + 1, 25.0, false, u"24:00:00:01"},  // hours not wrapped
        {86399, 23.976, false, u"00:59:59:23"},
        {121, 120.0, false, u"00:00:01:00001"},              // five frame digits above 99
        {0, 0.0, false, u"00:00:00:00"},                     // rate rounding to 0
        {500, 0.4, true, u"00:00:00:00"},
        {500, -30.0, false, u"00:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(FramesToTimecodeText(c.frames, c.rate, c.drop), c.text);
    }
}

TEST(TimeConversion, PulldownAndPixelAspect)
{
    EXPECT_EQ(ConvertPulldownPosition(4, 0, 1), 5);
    EXPECT_EQ(ConvertPulldownPosition(5, 0, 0), 4);
    EXPECT_EQ(ConvertPulldownPosition(10, 1, 0), -1);
    EXPECT_EQ(ApplyPulldown(42, nullptr), 42);

    struct Case { int32_t w, h; Ratio r; };
    const Case cases[] = {
        {720, 480, kPixelAspectDVNTSC}, {720, 486, kPixelAspectDVNTSC}, {720, 576, kPixelAspectDVPAL},
        {720, 400, {1, 1}}, {1440, 1024, {256, 135}}, {1440, 1080, {1440, 1080}},
        {2880, 2048, {128, 135}}, {1920, 1080, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelAspectFromFrameSize(c.w, c.h), c.r) << c.w << "x" << c.h;
}

} // namespace
