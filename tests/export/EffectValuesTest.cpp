// The value forms of the export's effect parameters: rationals, rotation turns, speed ratios,
// keyframe times, and the value scales of both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Export/EffectValues.h"
#include "Model/TimeConversion.h"

using TessAAFExport::ClipKeyframeTime;
using TessAAFExport::MakeParameterRational;

namespace {

struct Composition25 : TessAAF::Composition {
    Composition25() { SetEditRate(Rational{25, 1}); }
};

int64_t Ticks(int64_t frames) { return UnitsToTicks(frames, Rational{25, 1}); }

} // namespace

TEST(ExportEffectValues, MakeParameterRational)
{
    struct Row {
        double v;
        Rational expected;
    };
    const Row rows[] = {
        {0.5, {50000000, 100000000}},
        {21.5, {215000000, 10000000}},
        {-0.25, {-25000000, 100000000}},
        {50.0, {500000000, 10000000}},
        {-50.0, {-500000000, 10000000}},
        {double(0.1f) * 2.0 - 1.0, {-79999999, 100000000}},
        {0.0, {0, 100000000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.v);
        bool saturated = true;
        EXPECT_EQ(MakeParameterRational(r.v, &saturated), r.expected);
        EXPECT_FALSE(saturated);
    }
    // Too large even at denominator 1: the largest value, marked.
    for (double v : {3.0e9, -3.0e9}) {
        bool saturated = false;
        const Rational r = MakeParameterRational(v, &saturated);
        EXPECT_TRUE(saturated);
        EXPECT_EQ(r.denominator, 1);
        EXPECT_EQ(r.numerator, v > 0 ? 2147483647 : -2147483647);
    }
}

TEST(ExportEffectValues, RotationTurnsAndTheWrappedFlag)
{
    struct Row {
        double degrees;
        double turns;
        bool wrapped;
    };
    const Row rows[] = {
        {0, 0.0, false}, {90, 0.25, false}, {360, 1.0, false}, {450, 0.25, true}, {-90, 0.75, true}, {720, 1.0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.degrees);
        bool wrapped = false;
        EXPECT_DOUBLE_EQ(EffectDefs::RotationToAAF(r.degrees, wrapped), r.turns);
        EXPECT_EQ(wrapped, r.wrapped);
    }
}

TEST(ExportEffectValues, SpeedRatios)
{
    EXPECT_EQ(TessAAFExport::SpeedRatio(2.0), (Rational{500000, 1000000}));
    EXPECT_EQ(TessAAFExport::SpeedRatio(-1.0), (Rational{-1000000, 1000000}));
    EXPECT_EQ(TessAAFExport::SpeedRatio(0.5), (Rational{2000000, 1000000}));
    EXPECT_EQ(TessAAFExport::SpeedRatio(3.0), (Rational{333333, 1000000}));
}

// Each reading of the import is the inverse of the export's writing of the same parameter: host
// values written and read back come back as they were (to the precision each form keeps).
TEST(ExportEffectValues, EachScaleReadsBackWhatItWrites)
{
    using namespace EffectDefs;
    const auto rational = [](Rational r) { return double(r.numerator) / double(r.denominator); };
    struct Row {
        const char* name;
        std::function<double(double)> roundTrip;
        std::vector<double> hostValues;
        double tolerance;
    };
    const Row rows[] = {
        {"point", [](double x) { return PointToHost(PointToAAF(x)); }, {0.0, 0.25, 0.5, 1.0, 1.5}, 1e-12},
        {"leading crop", [](double p) { return LeadingCropToHost(LeadingCropToAAF(p)); }, {0, 12.5, 100}, 1e-12},
        {"trailing crop", [](double p) { return TrailingCropToHost(TrailingCropToAAF(p)); }, {0, 12.5, 100}, 1e-12},
        {"scale", [](double p) { return ScaleToHost(ScaleToAAF(p)); }, {0, 50, 100, 250}, 1e-12},
        {"rotation",
         [](double d) {
             bool wrapped = false;
             return RotationToHost(RotationToAAF(d, wrapped));
         },
         {0, 45, 90, 359, 360}, 1e-9},
        {"opacity", [&](double p) { return OpacityToHost(rational(OpacityToAAF(p))); }, {0, 40, 100}, 1e-12},
        {"transition level", [](double l) { return double(TransitionLevelToHost(TransitionLevelToAAF(l, 1 << 30))); },
         {0.0, 0.25, 1.0}, 1e-6},
        {"speed", [](double v) { return double(SpeedToHost(SpeedRatio(v))); }, {0.5, 2.0, -1.0, 4.0}, 1e-5},
        {"clip level", [](double l) { return ClipLevelToHost(ClipLevelToAAF(l)); }, {0.0, 0.25, 0.5, 1.0}, 1e-12},
        {"decibel gain", [&](double l) { return GainToLevel(rational(LevelToDecibelGain(l))); }, {0.1, 0.5, 1.0, 2.0},
         1e-6},
        {"Avid position", [](double x) { return AvidPositionToHost(AvidPositionToAAF(x)); }, {0.0, 0.5, 0.75}, 1e-12},
        {"Avid crop", [](double p) { return std::trunc(AvidCropToHost(AvidCropToAAF(p))); }, {0, 1, 10, 33, 99, 100},
         0.0},
        {"Avid opacity", [&](double p) { return AvidOpacityToHost(rational(AvidOpacityToAAF(p))); }, {0, 40, 100}, 0.0},
    };
    for (const Row& r : rows)
        for (double v : r.hostValues)
            EXPECT_NEAR(r.roundTrip(v), v, r.tolerance) << r.name << " " << v;
}

// Keyframe times are fractions of the layer's source, clamped to it: at speed 2 a keyframe in the
// second half of the media still lands inside the clip, not at its end.
TEST(ExportEffectValues, ClipKeyframeTimeIsAFractionOfTheSourceClamped)
{
    const Composition25 c;
    TessAAF::Layer layer;
    layer.SetSourceStart(Ticks(100));
    layer.SetSourceLength(Ticks(50));
    layer.SetLength(Ticks(25)); // speed 2
    EXPECT_EQ(ClipKeyframeTime(Ticks(90), c, layer), (Rational{0, 50}));
    EXPECT_EQ(ClipKeyframeTime(Ticks(100), c, layer), (Rational{0, 50}));
    EXPECT_EQ(ClipKeyframeTime(Ticks(140), c, layer), (Rational{40, 50}));
    EXPECT_EQ(ClipKeyframeTime(Ticks(150), c, layer), (Rational{50, 50}));
    EXPECT_EQ(ClipKeyframeTime(Ticks(400), c, layer), (Rational{50, 50}));

    TessAAF::Layer empty;
    empty.SetSourceStart(Ticks(10));
    EXPECT_EQ(ClipKeyframeTime(Ticks(20), c, empty), (Rational{0, 1}));
}

// A keyframe between frames, or on a clip whose length is not whole frames, keeps its tick: the
// fraction is of ticks then (the import puts it back at source start + fraction x source length).
TEST(ExportEffectValues, KeyframeTimesBetweenFramesStayOnTheirTicks)
{
    const Composition25 c;
    const int64_t sample = 5292000, second = 254016000000;
    struct Row {
        int64_t sourceLength, keyframe;
    };
    const Row rows[] = {
        {2 * second + 17 * sample, second},              // a clip of 96017 samples
        {2 * second, second + 5 * sample},               // a keyframe 5 samples after a frame
        {2 * second + 17 * sample, 2 * second + 17 * sample},
        {int64_t(3) * 3600 * second + sample, 7 * sample}, // three hours and a sample
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keyframe);
        TessAAF::Layer layer;
        layer.SetSourceStart(Ticks(100));
        layer.SetSourceLength(r.sourceLength);
        const Rational f = ClipKeyframeTime(Ticks(100) + r.keyframe, c, layer);
        EXPECT_EQ(__int128(r.sourceLength) * f.numerator, __int128(r.keyframe) * f.denominator);
        TessAAF::Track track;
        track.SetEndPosition(r.sourceLength);
        const Rational g = TessAAFExport::TrackKeyframeTime(r.keyframe, c, track);
        EXPECT_EQ(__int128(r.sourceLength) * g.numerator, __int128(r.keyframe) * g.denominator);
    }
}

TEST(ExportEffectValues, TrackKeyframeTimeOfAnEmptyTrackIsZero)
{
    const Composition25 c;
    TessAAF::Track track;
    EXPECT_EQ(TessAAFExport::TrackKeyframeTime(Ticks(10), c, track), (Rational{0, 1}));
    track.SetEndPosition(Ticks(200));
    EXPECT_EQ(TessAAFExport::TrackKeyframeTime(Ticks(0), c, track), (Rational{0, 200}));
    EXPECT_EQ(TessAAFExport::TrackKeyframeTime(Ticks(300), c, track), (Rational{200, 200}));
}

TEST(ExportEffectValues, ClipVolumeNames)
{
    for (const char16_t* name : {u"Internal Volume Stereo", u"Internal Volume Mono", u"Internal Volume 5.1"})
        EXPECT_TRUE(TessAAFExport::IsClipVolume(name));
    EXPECT_FALSE(TessAAFExport::IsClipVolume(u"Internal Volume"));
}
