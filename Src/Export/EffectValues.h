// The value forms of the export's effect parameters, and the AAF definitions they use. Each
// conversion is the inverse of the import's reading of the same parameter.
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

// The signed speed of a clip as the ratio written in "Speed Ratio": (1000000 / speed
// truncated) / 1000000.
Rational SpeedRatio(double speed);

// "x:y" read with "%f:%f"; false when the text does not hold two numbers.
bool ParseFloatPairColon(const Text& text, float& x, float& y);
// An angle in degrees as turns in (0, 1] (0 stays 0); wrapped is set for angles outside 0 to 360.
double RotationTurns(double degrees, bool& wrapped);

// "Internal Volume Stereo", "Internal Volume Mono" and "Internal Volume 5.1": level at index 1.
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

} // namespace TessAAFExport
