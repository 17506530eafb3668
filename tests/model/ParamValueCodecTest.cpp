/*
 * Checks the conversions between parameter values and their stored form: decibels to a rational
 * gain and back, doubles to fractions over 65536, and rationals to blobs of 8 bytes each. Encoding
 * uses the machine's byte order, which these tests expect to be little-endian, while decoding is
 * told the order by a 16-bit word. That is how the same bytes can be read both ways here.
 */
#include "Model/ParamValueCodec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ParamValueCodec, DecibelsAndGain)
{
    struct Case { double dB; Rational gain; };
    // Six decibels are exactly a factor of two, and the usual denominator is 2^29, so -6 dB is
    // 2^28/2^29. At +12 dB a gain of 4 would need 2^31, one more than int32_t holds, so it becomes
    // 2^30/2^28. -200 dB counts as silence, and 1000 dB is clamped to the largest int32_t over 1.
    const Case cases[] = {
        {0.0, {536870912, 536870912}},
        {-6.0, {268435456, 536870912}},
        {6.0, {1073741824, 536870912}},
        {-200.0, {0, 536870912}},
        // From +12 dB the denominator shrinks instead of the numerator overflowing.
        {12.0, {1073741824, 268435456}},
        {18.0, {1073741824, 134217728}},
        {1000.0, {2147483647, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dB);
        const Rational g = DecibelsToGain(c.dB);
        EXPECT_EQ(g, c.gain);
        EXPECT_GT(g.denominator, 0);
    }
    // Steps of 0.75 are exact in binary, so the loop does reach 60.0. At -60 dB the numerator is
    // about 524288, where one unit is worth roughly 0.00002 dB, well inside the tolerance.
    for (double dB = -60.0; dB <= 60.0; dB += 0.75) {
        const Rational g = DecibelsToGain(dB);
        ASSERT_GE(g.numerator, 0) << dB;
        EXPECT_NEAR(GainToDecibels(double(g.numerator) / g.denominator), dB, 1e-3) << dB;
    }
    EXPECT_EQ(GainToDecibels(1.0), 0.0);
    EXPECT_DOUBLE_EQ(GainToDecibels(0.5), -6.0);
    // Zero and negative gains have no logarithm and give the floor of -200.
    EXPECT_EQ(GainToDecibels(0.0), -200.0);
    EXPECT_EQ(GainToDecibels(-1.0), -200.0);
}

TEST(ParamValueCodec, FixedRationalsAndDefaults)
{
    AvidCropValue crop;
    crop.Set(0.1, 0.2, 0.3, 0.4);
    // Values are multiplied by 65536 and cut off: 0.1 gives 6553.6, stored as 6553. The third and
    // fourth are stored negated, so 0.3 becomes -19660.
    const std::array<Rational, 4> wantCrop{{{6553, 65536}, {13107, 65536}, {-19660, 65536}, {-26214, 65536}}};
    EXPECT_EQ(crop.values, wantCrop);
    AvidScaleValue scale;
    EXPECT_EQ(scale.values[0], (Rational{1, 400}));
    scale.Set(1.5, -0.25);
    EXPECT_EQ(scale.values[0], (Rational{98304, 65536}));
    EXPECT_EQ(scale.values[1], (Rational{-16384, 65536}));
    AvidPositionValue pos;
    EXPECT_EQ(pos.values[2], (Rational{1000, 65536}));
    Rational r;
    // The product is about -0.66, which rounding or flooring would turn into -1.
    SetFixedRational(r, -0.00001);  // truncates toward zero
    EXPECT_EQ(r, (Rational{0, 65536}));
    EXPECT_EQ(NativeByteOrder(), 0x4949);
    EXPECT_EQ(EncodeUInt16Bytes(0x4949), (std::vector<uint8_t>{0x49, 0x49}));
    EXPECT_EQ(EncodeUInt16Bytes(0x1234), (std::vector<uint8_t>{0x34, 0x12}));
}

TEST(ParamValueCodec, BlobsInBothByteOrders)
{
    const std::vector<uint8_t> oneIn400{0x01, 0, 0, 0, 0x90, 0x01, 0, 0};
    EXPECT_EQ(EncodeRationalBlob({{1, 400}}, 8), oneIn400);

    struct Case { const char* name; std::vector<uint8_t> bytes; uint16_t order; std::vector<Rational> want; };
    // Read big-endian, 01 00 00 00 is 16777216. An order word of 0 is read big-endian as well.
    // Only whole groups of 8 bytes count, so 18 bytes give two rationals and 3 bytes give none.
    const Case cases[] = {
        {"little-endian", oneIn400, 0x4949, {{1, 400}}},
        {"big-endian reading of little-endian bytes", oneIn400, 0x4D4D, {{16777216, static_cast<int32_t>(0x90010000u)}}},
        {"negative little-endian", {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x4949, {{-5, -1}}},
        {"negative big-endian", {0xFF, 0xFF, 0xFF, 0xFB, 0x80, 0, 0, 0}, 0x0000, {{-5, INT32_MIN}}},
        {"two values, trailing bytes ignored", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 9, 9}, 0x4949, {{1, 2}, {3, 4}}},
        {"fewer than 8 bytes", {1, 2, 3}, 0x4949, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeRationalBlob(c.bytes.data(), c.bytes.size(), c.order), c.want);
    }
    EXPECT_EQ(static_cast<int32_t>(0x90010000u), -1878982656);

    // Round trips of the fixed tuples, negative values included.
    const std::array<Rational, 3> pos{{{-65536, 65536}, {32768, 65536}, {1000, 65536}}};
    const std::vector<uint8_t> blob = EncodeRational3(pos);
    // Three rationals take 24 bytes. The four-value decoder needs 32 and must refuse them, while
    // the two-value one reads the first 16 and ignores the rest.
    ASSERT_EQ(blob.size(), 24u);
    std::array<Rational, 3> back{};
    ASSERT_TRUE(DecodeRational3(blob.data(), blob.size(), NativeByteOrder(), back));
    EXPECT_EQ(back, pos);
    std::array<Rational, 4> crop{};
    EXPECT_FALSE(DecodeRational4(blob.data(), blob.size(), 0x4949, crop));  // too short
    std::array<Rational, 2> two{};
    ASSERT_TRUE(DecodeRational2(blob.data(), blob.size(), 0x4949, two));
    EXPECT_EQ(two[0], pos[0]);
    EXPECT_EQ(EncodeRational2({{{1, 2}, {3, 4}}}).size(), 16u);
    EXPECT_EQ(EncodeRational4({}).size(), 32u);
}

} // namespace
