// The value scales of the effect parameters, each pair side by side: the first of a pair is the
// import's reading of an AAF value as the host's, the second the export's writing of the host's
// value, its inverse. The ids, names and positions of the parameters are in
// Model/EffectDefinitions.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Model/AAFTypes.h"

namespace EffectDefs {

// Points (position, corner pins): AAF -1 to +1 across the frame, host 0 to 1.
inline double PointToHost(double v) { return (v + 1.0) * 0.5; }
inline double PointToAAF(double x) { return 2.0 * x - 1.0; }

// Crop edges: AAF -1 to +1 from the left or top edge (leading) or from the right or bottom edge
// (trailing), host percent cropped from that edge.
inline double LeadingCropToHost(double v) { return (v + 1.0) * 50.0; }
inline double LeadingCropToAAF(double percent) { return percent / 50.0 - 1.0; }
inline double TrailingCropToHost(double v) { return (1.0 - v) * 50.0; }
inline double TrailingCropToAAF(double percent) { return 1.0 - percent / 50.0; }

// Scale: AAF factor, host percent.
inline double ScaleToHost(double v) { return v * 100.0; }
inline double ScaleToAAF(double percent) { return percent / 100.0; }

// Rotation: AAF turns, host degrees. The export writes turns in (0, 1] (0 stays 0); wrapped is set
// for angles outside 0 to 360.
inline double RotationToHost(double turns) { return turns * 360.0; }
double RotationToAAF(double degrees, bool& wrapped);

// A whole number of a percent, clamped to the 32-bit range, as a numerator.
inline int32_t WholePercent(double percent)
{
    return static_cast<int32_t>(std::clamp(std::trunc(percent), -2147483647.0, 2147483647.0));
}

// Opacity as a dissolve's level: AAF fraction, host percent, written as whole percents over 100.
inline double OpacityToHost(double level) { return level * 100.0; }
inline Rational OpacityToAAF(double percent) { return Rational{WholePercent(percent), 100}; }

// A transition's level: AAF fraction, host fraction, written over the form's denominator.
inline float TransitionLevelToHost(Rational r) { return static_cast<float>(r.numerator) / static_cast<float>(r.denominator); }
inline Rational TransitionLevelToAAF(double level, int32_t denominator)
{
    return Rational{WholePercent(double(denominator) * level), denominator};
}

// Speed: AAF "Speed Ratio" the inverse of the speed (negative: backwards), host speed. The ratio
// written is (1000000 / speed truncated) / 1000000.
inline float SpeedToHost(Rational ratio) { return float(ratio.denominator) / float(ratio.numerator); }
Rational SpeedRatio(double speed);

// Clip volume: AAF amplitude, host level (0.5 is unity gain).
inline double ClipLevelToHost(double gain) { return gain * 0.5; }
inline double ClipLevelToAAF(double level) { return 2.0 * level; }
// Track volume (1.0 unity) and pan (0.5 the centre) are the same numbers on both sides.

// A clip gain by the six-decibels-per-doubling rule of the Avid gains (a base gain, a gain curve):
// read as the level 0.5 x 10^(GainToDecibels(gain) / 20); the legacy form writes 20 log10 of the
// host gain (2 x level) by that rule (DecibelsToGain).
double GainToLevel(double gain);
Rational LevelToDecibelGain(double level);

// The legacy form's blobs. Position: the blob's first rational is (2x - 1) x 500.
inline double AvidPositionToHost(double v) { return (v / 500.0 + 1.0) * 0.5; }
inline double AvidPositionToAAF(double x) { return (2.0 * x - 1.0) * 500.0; }
// Crop: an edge in 999ths of the frame, read back as whole percents truncated, written rounded up
// from the host percent.
inline double AvidCropToHost(double v) { return std::fabs(v * 100.0 / 999.0); }
inline double AvidCropToAAF(double percent) { return std::ceil(percent * 999.0 / 100.0); }
// Scale: the current form's scale, both values in one blob.
// Superimpose opacity: whole percents over 1.
inline double AvidOpacityToHost(double v) { return v; }
inline Rational AvidOpacityToAAF(double percent) { return Rational{WholePercent(percent), 1}; }

} // namespace EffectDefs
