// Keyframes from AAF effect parameters, shared by the video, clip-property and audio effect
// mappings of the import: parameters found by definition id, values read with their lengths
// checked, constant and varying parameters turned into keyframes, two curves paired into points,
// and the timeline warnings about effects.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "Model/AAFTypes.h"
#include "Model/EffectDefinitions.h"
#include "Model/KeyframeCurves.h"
#include "Platform/kvoString.h"

class KeyframeList;

namespace AAF {
class Effect;
class Param;
class ConstantParam;
class VaryingParam;
class ControlPoint;
}
namespace TessAAF {
class Composition;
class Layer;
}

namespace TessAAFImport {

using Text = kvocore::UTF16String;

using EffectDefs::AUIDFromText;

// The last parameter of the effect with the definition id, or null.
const AAF::Param* LastParamWithID(const AAF::Effect& effect, const AUID& parameterID);
// The first parameter whose definition id is one of the ids, or null.
const AAF::Param* FirstParamWithIDs(const AAF::Effect& effect, std::initializer_list<AUID> parameterIDs);

const AAF::ConstantParam* AsConstant(const AAF::Param* param);
const AAF::VaryingParam* AsVarying(const AAF::Param* param);

// The Rational in the first 8 bytes of a value, as a double; none when the value is shorter or
// its denominator is zero.
std::optional<double> RationalBytesValue(const std::vector<uint8_t>& bytes);
// The 16-bit byte-order code of a constant "AvidParameterByteOrder" parameter; the native code
// when the parameter is absent, not constant or shorter than 2 bytes.
uint16_t ParamByteOrder(const AAF::Param* param);

// A control point's time as a fraction of the clip; none for a zero denominator.
std::optional<double> ControlPointTime(const AAF::ControlPoint& point);
// The tick time of a fraction t of the layer: S + L x t rounded to the tick, S and L the layer's
// source start and length in ticks.
int64_t ParamKeyframeTime(const TessAAF::Layer& layer, const TessAAF::Composition& composition, double t);

// Where the keyframe of a constant parameter goes: it replaces the start keyframe, or it is
// appended at the start time as the first timed keyframe (the audio level lists).
enum class ConstantKeyframe { ReplaceStart, Append };

// The value text of one parameter value (the bytes of a constant or of a control point); none
// when the value cannot be read, which leaves the default (no keyframe for that value).
using ValueText = std::function<std::optional<Text>(const std::vector<uint8_t>& bytes)>;
// A number converted from the value's Rational.
using ValueConversion = std::function<double(double)>;

// The keyframes of one parameter. A constant gives one keyframe at the start time (kind: the
// list's own); a varying parameter gives one timed keyframe per readable control point, in file
// order, at ParamKeyframeTime, with timedKind. Anything else leaves the list as it is.
void AddParamKeyframes(KeyframeList& list, const AAF::Param* param, const TessAAF::Layer& layer,
                       const TessAAF::Composition& composition, const ValueText& valueText,
                       ConstantKeyframe constantKeyframe, std::u16string_view timedKind = {});
// The same for a scalar: DoubleToText(convert(Rational value)).
void AddScalarKeyframes(KeyframeList& list, const AAF::Param* param, const TessAAF::Layer& layer,
                        const TessAAF::Composition& composition, const ValueConversion& convert,
                        ConstantKeyframe constantKeyframe = ConstantKeyframe::ReplaceStart);

// One side of a pair of curves: a constant, control points, or nothing (the default).
struct CurveSide {
    bool constant = false;
    double value = 0.0;
    std::vector<CurvePoint> points;
    bool Varying() const { return !points.empty(); }
};
// The side of a parameter, values read through valueOf (none: unreadable). A constant whose value
// cannot be read, and a parameter that is absent, give the default value.
CurveSide ReadCurveSide(const AAF::Param* param, double defaultValue,
                        const std::function<std::optional<double>(const std::vector<uint8_t>&)>& valueOf);
// The pairs of two sides in time order (MergeKeyframeCurves); a side without constant or points
// takes its default value at every time.
std::vector<CurvePointPair> MergeCurveSides(const CurveSide& x, const CurveSide& y);

// "x:y", each DoubleToText.
Text PointText(double x, double y);

// A timeline warning about an effect of a layer: "@0" the effect's name, "@1" the sequence name,
// "@2" the track number from 1, "@3" the layer's start in edit units, "@4" that start as timecode.
void AppendLayerEffectWarning(const char* key, const AAF::Effect& effect, const TessAAF::Composition& composition,
                              const TessAAF::Layer& layer, uint32_t trackIndex);

} // namespace TessAAFImport
