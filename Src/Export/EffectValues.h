// The value forms of the export's effect parameters. The definitions they use are in
// Model/EffectDefinitions.h, the value scales beside the import's readings in
// Model/EffectValueScales.h.
#pragma once
#include <memory>
#include <cstdint>
#include <vector>

#include "Export/EffectRecords.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFEffect.h"
#include "Model/AAFTypes.h"
#include "Model/AAFVaryingParam.h"
#include "Model/EffectDefinitions.h"
#include "Model/EffectValueScales.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"

namespace TessAAFExport {


// Denominator 10^8, divided by 10 until d x v fits 32 bits; the numerator truncated toward zero.
// A value that does not fit at denominator 1 saturates, and saturated is set.
Rational MakeParameterRational(double v, bool* saturated = nullptr);

// A clip keyframe's control-point time: the fraction of the layer's source length at which the
// keyframe's source time lies, in edit units, clamped to the clip (the import's keyframe time
// read back). A layer of no length gives 0/1.
Rational ClipKeyframeTime(int64_t keyframeTicks, const TessAAF::Composition& composition,
                          const TessAAF::Layer& layer);
// A track keyframe's time: a fraction of the track's end position; 0/1 for an empty track.
Rational TrackKeyframeTime(int64_t keyframeTicks, const TessAAF::Composition& composition,
                           const TessAAF::Track& track);

using EffectDefs::SpeedRatio;

// "x:y" read with "%f:%f"; false when the text does not hold two numbers.
bool ParseFloatPairColon(const Text& text, float& x, float& y);
// The match names of a clip's volume filter (EffectDefs::ClipVolume).
bool IsClipVolume(const Text& matchName);

// The static value of a parameter: its start keyframe's value as a double.
double StaticValue(const ParamRecord& param);
double KeyframeValue(const KeyframeRecord& keyframe);

// An effect with its operation, name, inputs and time-warp flag.
std::unique_ptr<AAF::Effect> MakeEffect(const AUID& operation, const char16_t* name, uint32_t inputs, uint32_t timeWarp);
AAF::ConstantParam* MakeConstantRational(const AUID& id, const char16_t* name, Rational value);
AAF::ConstantParam* MakeConstantInt32(const AUID& id, const AUID& type, const char16_t* name, int32_t value);
// An AAF Boolean is one byte (an enumeration of UInt8); a wider value is refused by the file.
AAF::ConstantParam* MakeConstantBoolean(const AUID& id, const char16_t* name, bool value);
// The same for an operation or parameter of the effects table, with its name.
inline std::unique_ptr<AAF::Effect> MakeEffect(const EffectDefs::Def& operation, uint32_t inputs, uint32_t timeWarp)
{
    return MakeEffect(operation.id, operation.name, inputs, timeWarp);
}
inline AAF::ConstantParam* MakeConstantRational(const EffectDefs::Def& param, Rational value)
{
    return MakeConstantRational(param.id, param.name, value);
}
inline AAF::ConstantParam* MakeConstantInt32(const EffectDefs::Def& param, const AUID& type, int32_t value)
{
    return MakeConstantInt32(param.id, type, param.name, value);
}
inline AAF::ConstantParam* MakeConstantBoolean(const EffectDefs::Def& param, bool value)
{
    return MakeConstantBoolean(param.id, param.name, value);
}

} // namespace TessAAFExport
