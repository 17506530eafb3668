/*
 * Reads AAF effect parameters and turns their values into keyframes for the import's effect
 * mappings. A mapping finds a parameter by definition id, and AsConstant or AsVarying tells which
 * of the two forms it has. Single curves go through AddParamKeyframes or AddScalarKeyframes
 * straight into a KeyframeList, while x/y pairs are read with ReadCurveSide and joined by
 * MergeCurveSides. Values or times that cannot be read are dropped one by one, so the rest of a
 * parameter still comes through. Nothing is kept between calls; results go to the caller's list,
 * the return value or the import log.
 */
#include "Import/Effects/EffectParamKeyframes.h"

#include <cmath>
#include <cstring>

#include "Core/ConversionLog.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFEffect.h"
#include "Model/AAFVaryingParam.h"
#include "Model/KeyframeList.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

// Runs through the whole list without stopping, so a later duplicate replaces an earlier one. Null
// entries are skipped.
const AAF::Param* LastParamWithID(const AAF::Effect& effect, const AUID& parameterID)
{
    const AAF::Param* found = nullptr;
    for (const AAF::Param* p : effect.GetParams())
        if (p && p->GetParameterDefID() == parameterID)
            found = p;
    return found;
}

// The parameters form the outer loop, so their order in the effect decides, not the order of the
// ids: with ids {A, B} and parameters B, A the result is B.
const AAF::Param* FirstParamWithIDs(const AAF::Effect& effect, std::initializer_list<AUID> parameterIDs)
{
    for (const AAF::Param* p : effect.GetParams()) {
        if (!p)
            continue;
        for (const AUID& id : parameterIDs)
            if (p->GetParameterDefID() == id)
                return p;
    }
    return nullptr;
}

// A dynamic_cast of null gives null, so the result of a failed lookup can be passed in without a
// check.
const AAF::ConstantParam* AsConstant(const AAF::Param* param)
{
    return dynamic_cast<const AAF::ConstantParam*>(param);
}

const AAF::VaryingParam* AsVarying(const AAF::Param* param)
{
    return dynamic_cast<const AAF::VaryingParam*>(param);
}

std::optional<double> RationalBytesValue(const std::vector<uint8_t>& bytes)
{
    return DecodeRationalValueNumber(bytes.data(), bytes.size());
}

uint16_t ParamByteOrder(const AAF::Param* param)
{
    const AAF::ConstantParam* constant = AsConstant(param);
    // The size check must come before the copy below, which reads two bytes.
    if (!constant || constant->GetValueSize() < 2)
        return NativeByteOrder();
    uint16_t code = 0;
    // The bytes are copied as they lie, without a swap, so the code compares directly with
    // NativeByteOrder().
    std::memcpy(&code, constant->GetValue(), 2);
    return code;
}

std::optional<double> ControlPointTime(const AAF::ControlPoint& point)
{
    const Rational t = point.GetTime();
    if (t.denominator == 0)
        return std::nullopt;
    // Both parts become double before the division, so 1/4 gives 0.25 and not 0. The result is not
    // limited to 0 to 1.
    return double(t.numerator) / double(t.denominator);
}

int64_t ParamKeyframeTime(const TessAAF::Layer& layer, const TessAAF::Composition&, double t)
{
    // In extended precision, so that a fraction of an hour-long clip still lands on its tick.
    const long double ticks = static_cast<long double>(layer.GetSourceStart()) +
                              std::round(static_cast<long double>(layer.GetSourceLength()) * t);
    // Times from a damaged file may lie far outside the clip; keep them representable.
    constexpr long double kLimit = 9.0e18L;
    // With start 1000, length 200 and t = 0.25 the result is 1050. The comparisons are negated so
    // that a NaN, which fails every comparison, ends at the upper limit and never reaches the
    // integer cast. The limit lies below the int64_t maximum of about 9.22e18.
    return !(ticks < kLimit) ? int64_t(kLimit) : !(ticks > -kLimit) ? -int64_t(kLimit) : int64_t(ticks);
}

void AddParamKeyframes(KeyframeList& list, const AAF::Param* param, const TessAAF::Layer& layer,
                       const TessAAF::Composition& composition, const ValueText& valueText,
                       ConstantKeyframe constantKeyframe, std::u16string_view timedKind)
{
    if (const AAF::ConstantParam* constant = AsConstant(param)) {
        std::optional<Text> text = valueText(constant->GetValueBytes());
        if (!text)
            return;
        // A replaced start keyframe takes the list's own value type; an appended one takes
        // timedKind, like the keyframes of a varying parameter. Both sit at kStartKeyframeTicks,
        // not at the layer's source start.
        if (constantKeyframe == ConstantKeyframe::ReplaceStart)
            list.SetStartKeyframe(new Keyframe(std::move(*text), list.GetValueType(), kStartKeyframeTicks));
        else
            list.AddKeyframe(new Keyframe(std::move(*text), timedKind, kStartKeyframeTicks));
        return;
    }
    if (const AAF::VaryingParam* varying = AsVarying(param)) {
        for (const AAF::ControlPoint* point : varying->GetControlPoints()) {
            if (!point)
                continue;
            const std::optional<double> t = ControlPointTime(*point);
            // valueText is called only when the point has a valid time; a point that lacks either
            // one is skipped.
            std::optional<Text> text = t ? valueText(point->GetValueBytes()) : std::nullopt;
            if (!text)
                continue;
            list.AddKeyframe(new Keyframe(std::move(*text), timedKind, ParamKeyframeTime(layer, composition, *t)));
        }
    }
}

void AddScalarKeyframes(KeyframeList& list, const AAF::Param* param, const TessAAF::Layer& layer,
                        const TessAAF::Composition& composition, const ValueConversion& convert,
                        ConstantKeyframe constantKeyframe)
{
    // The lambda holds convert by reference, which is enough because AddParamKeyframes uses it
    // only during this call.
    AddParamKeyframes(
        list, param, layer, composition,
        [&](const std::vector<uint8_t>& bytes) -> std::optional<Text> {
            const std::optional<double> v = RationalBytesValue(bytes);
            if (!v)
                return std::nullopt;
            return DoubleToText(convert(*v));
        },
        constantKeyframe);
}

CurveSide ReadCurveSide(const AAF::Param* param, double defaultValue,
                        const std::function<std::optional<double>(const std::vector<uint8_t>&)>& valueOf)
{
    CurveSide side;
    side.value = defaultValue;
    if (const AAF::ConstantParam* constant = AsConstant(param)) {
        // When the value cannot be read, constant stays false and points stays empty, which
        // MergeCurveSides treats as the default at every time.
        if (const std::optional<double> v = valueOf(constant->GetValueBytes())) {
            side.constant = true;
            side.value = *v;
        }
    } else if (const AAF::VaryingParam* varying = AsVarying(param)) {
        for (const AAF::ControlPoint* point : varying->GetControlPoints()) {
            if (!point)
                continue;
            const std::optional<double> t = ControlPointTime(*point);
            const std::optional<double> v = t ? valueOf(point->GetValueBytes()) : std::nullopt;
            if (v)
                side.points.push_back(CurvePoint{*t, *v});
        }
    }
    return side;
}

std::vector<CurvePointPair> MergeCurveSides(const CurveSide& x, const CurveSide& y)
{
    std::vector<CurvePointPair> out;
    // A side that is neither constant nor varying reads as its default everywhere: as a constant.
    const bool xConstant = x.constant || !x.Varying();
    const bool yConstant = y.constant || !y.Varying();
    // Two constant sides give no pairs at all, so a caller has to write that case itself as one
    // start keyframe.
    if (xConstant && yConstant)
        return out;
    MergeKeyframeCurves(xConstant, yConstant, x.value, y.value, x.points, y.points, out);
    return out;
}

Text PointText(double x, double y)
{
    Text text = DoubleToText(x);
    text += u':';
    text += DoubleToText(y);
    return text;
}

void AppendLayerEffectWarning(const char* key, const AAF::Effect& effect, const TessAAF::Composition& composition,
                              const TessAAF::Layer& layer, uint32_t trackIndex)
{
    // The start is converted once, so the unit number and the timecode in the warning come from
    // the same value.
    const int64_t start = TicksToUnits(layer.GetStart(), composition.GetEditRate());
    TessAAF::AppendImportTimelineWarning(key, effect.GetName(), composition.GetSequenceName(),
                                         static_cast<int32_t>(trackIndex + 1), start,
                                         FramesToTimecodeText(start, composition.GetFrameRate(), composition.IsDropFrame()));
}

} // namespace TessAAFImport
