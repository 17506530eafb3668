/*
 * Turns keyframe records into the numbers and parameter objects that effects are built from. Times
 * in ticks become fractions of a clip or track, values become doubles and then 32-bit rationals,
 * and the Make functions wrap results with their ids, types and names. The functions share no
 * state, so they can be called in any order. The constant parameters come back as raw pointers,
 * which the effect conversions pass straight to AddParam.
 */
#include "Export/EffectValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "Model/TimeConversion.h"

namespace TessAAFExport {

// With v = 0.5 the first denominator already fits and gives 50000000/100000000. With v = 100 the
// product 10^10 is too large, so d drops to 10000000 and the result is 1000000000/10000000.
Rational MakeParameterRational(double v, bool* saturated)
{
    constexpr double kMax = 2147483647.0;
    int32_t d = 100000000;
    // Stopping at 1 keeps d from becoming 0 for a huge v.
    while (std::fabs(double(d) * v) > kMax && d != 1)
        d /= 10;
    const double n = double(d) * v;
    const bool fits = std::fabs(n) <= kMax;
    if (saturated)
        *saturated = !fits;
    // The negative limit is one above the type's minimum, so both limits have the same magnitude.
    // NaN fails the comparison above and also ends here, before the integer cast.
    if (!fits)
        return Rational{n > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min() + 1, 1};
    return Rational{static_cast<int32_t>(n), d};
}

namespace {

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

Rational Fraction(int64_t t, int64_t length)
{
    // A span without length has no fraction, and 0/1 avoids a zero denominator.
    if (length <= 0)
        return Rational{0, 1};
    t = std::clamp<int64_t>(t, 0, length);
    if (length > std::numeric_limits<int32_t>::max()) {
        // Keep the fraction when the clip is longer than the 32-bit range of frames.
        const double f = double(t) / double(length);
        return Rational{Clamp32(int64_t(f * std::numeric_limits<int32_t>::max())), std::numeric_limits<int32_t>::max()};
    }
    return Rational{Clamp32(t), Clamp32(length)};
}

// Ticks lie on a whole frame exactly when converting to units and back loses nothing.
bool WholeUnits(int64_t ticks, Rational rate) { return UnitsToTicks(TicksToUnits(ticks, rate), rate) == ticks; }

// The fraction t / length of a span in ticks, t clamped to the span: in the composition's frames
// when both are whole frames; otherwise in ticks, in lowest terms, so that a keyframe between
// frames (in a sound slot that counts samples) keeps its place; in frames again when those terms
// do not fit 32 bits.
Rational SpanFraction(int64_t t, int64_t length, Rational rate)
{
    const int64_t clamped = length > 0 ? std::clamp<int64_t>(t, 0, length) : 0;
    if (length > 0 && !(WholeUnits(clamped, rate) && WholeUnits(length, rate))) {
        // For 150 of 1000 ticks the divisor is 50 and the result 3/20. For 0 the divisor is the
        // length itself, which gives 0/1.
        const int64_t g = std::gcd(clamped, length);
        if (length / g <= std::numeric_limits<int32_t>::max())
            return Rational{static_cast<int32_t>(clamped / g), static_cast<int32_t>(length / g)};
    }
    // The unclamped t may be passed here because Fraction clamps it again, in frames.
    return Fraction(TicksToUnits(t, rate), TicksToUnits(length, rate));
}

} // namespace

Rational ClipKeyframeTime(int64_t keyframeTicks, const TessAAF::Composition& composition, const TessAAF::Layer& layer)
{
    // Clip keyframes count in source time, so the source start is taken off first; track keyframes
    // below already count from zero.
    return SpanFraction(keyframeTicks - layer.GetSourceStart(), layer.GetSourceLength(), composition.GetEditRate());
}

Rational TrackKeyframeTime(int64_t keyframeTicks, const TessAAF::Composition& composition, const TessAAF::Track& track)
{
    return SpanFraction(keyframeTicks, track.GetEndPosition(), composition.GetEditRate());
}

double KeyframeValue(const KeyframeRecord& keyframe)
{
    return ParseDoubleUTF8(kvocore::utility::UTF16ToUTF8(keyframe.GetValue()));
}

double StaticValue(const ParamRecord& param) { return KeyframeValue(param.GetStartKeyframe()); }

std::unique_ptr<AAF::Effect> MakeEffect(const AUID& operation, const char16_t* name, uint32_t inputs, uint32_t timeWarp)
{
    auto effect = std::make_unique<AAF::Effect>();
    effect->SetID(operation);
    effect->SetName(name);
    effect->SetNumberInputs(inputs);
    effect->SetIsTimeWarp(timeWarp);
    return effect;
}

AAF::ConstantParam* MakeConstantRational(const AUID& id, const char16_t* name, Rational value)
{
    auto* param = new AAF::ConstantParam();
    param->SetParameterDefID(id);
    param->SetValueTypeID(EffectDefs::kRationalType);
    param->SetName(name);
    param->SetRationalValue(value.numerator, value.denominator);
    return param;
}

AAF::ConstantParam* MakeConstantInt32(const AUID& id, const AUID& type, const char16_t* name, int32_t value)
{
    auto* param = new AAF::ConstantParam();
    param->SetParameterDefID(id);
    param->SetValueTypeID(type);
    param->SetName(name);
    uint8_t bytes[4];
    // Shifting writes the low byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
    // The unsigned cast makes the shifts well defined for negative values.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
    param->SetValue(bytes, 4);
    return param;
}

AAF::ConstantParam* MakeConstantBoolean(const AUID& id, const char16_t* name, bool value)
{
    auto* param = new AAF::ConstantParam();
    param->SetParameterDefID(id);
    param->SetValueTypeID(EffectDefs::kBooleanType);
    param->SetName(name);
    const uint8_t byte = value ? 1 : 0;
    param->SetValue(&byte, 1);
    return param;
}

} // namespace TessAAFExport
