// Time, rates and timecode: host ticks, AAF edit units, frame rates, pulldown.
#pragma once
#include <cstdint>
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"
#include "Platform/kvoTickTime.h"

namespace aafstore { class IAAFPulldown; }

// Host ticks per second (T).
inline constexpr int64_t kTicksPerSecondT = kvomediatypes::kTicksPerSecond;
// Ticks per audio sample at 48000 Hz and per frame at 30000/1001.
inline constexpr int64_t kTicksPerSample48k = 5292000LL;
inline constexpr int64_t kTicksPerFrameNTSC = 8475667200LL;
// An unset in or out point.
inline constexpr int64_t kInvalidTicks = kvomediatypes::kTime_Invalid.GetTicks();
// The time of a start keyframe (minus 100 hours).
inline constexpr int64_t kStartKeyframeTicks = -91445760000000000LL;

// Edit units at a rational rate and host ticks, the exact pair that the reader and the writer
// share: ticks = units x T x denominator / numerator, and its inverse units = ticks x numerator /
// (T x denominator), both in 128-bit integers and rounded to the nearest whole value, halves away
// from zero. T divides by every common rate (24, 25, 30, 50, 60, 100, 120, 44.1 k, 48 k, 96 k and
// their x/1001 forms), so units become ticks without rounding there; and since a unit is never
// shorter than a tick, TicksToUnits(UnitsToTicks(u, r), r) == u at every rate. A zero numerator
// or denominator gives 0; results saturate at the i64 range.
int64_t UnitsToTicks(int64_t units, Rational rate);
int64_t TicksToUnits(int64_t ticks, Rational rate);
// The length in ticks of [start, start + length) in edit units: the difference of the two ends'
// ticks, so that lengths laid end to end add up to the position of their end at any rate.
int64_t UnitsLengthToTicks(int64_t start, int64_t length, Rational rate);
// trunc(ticks * rate / T + 0.5), truncated toward zero; saturates at the i64 range. For rates
// held as doubles only: a rational rate takes the exact TicksToUnits above.
int64_t TicksToUnits(int64_t ticks, double rate);
// trunc(T / rate); 0 for a rate of 0.
int64_t RateToTicksPerUnit(double rate);
// T / ticks per unit; 0.0 for 0.
double TicksPerUnitToRate(int64_t ticksPerUnit);
// numerator / denominator; 0.0 for a zero denominator.
double RateValue(Rational rate);

// 29.97 -> 30000/1001 (within 0.01), 23.976 -> 24000/1001 (within 0.001), 47.952, 59.94 and
// 119.88 -> 48000/1001, 60000/1001 and 120000/1001 (within 0.0005), a whole rate n -> n/1, else
// trunc(r * 10^7) / 10^7, with a smaller power of ten as denominator where the numerator would
// not fit 32 bits. A rate of 0 or less (or not a number) is rejected: the result is then 0/1.
Rational FrameRateToRational(double frameRate);
// True when FrameRateToRational accepts the rate.
bool IsUsableFrameRate(double frameRate);

// Rates from this one up are audio sample rates; below it, frame rates (also 100, 119.88, 120).
inline constexpr double kLowestAudioRate = 1000.0;
inline bool IsAudioRate(double rate) { return rate >= kLowestAudioRate; }

// Snaps edit rates near 29.97, 23.976 and 59.94 to 30000/1001, 24000/1001, 60000/1001.
void SnapNTSCEditRate(Rational& rate);

// The host pixel aspect ratio for a frame size (DV NTSC, DV PAL, HDV, or 1/1).
Ratio PixelAspectFromFrameSize(int32_t width, int32_t height);

// "hh:mm:ss:ff" (";" for drop frame; five frame digits above 99 fps). A rate that
// rounds to 0 or less gives "00:00:00:00".
void FramesToTimecodeText(int64_t frameCount, double frameRate, bool dropFrame,
                          kvocore::UTF16String& out);
kvocore::UTF16String FramesToTimecodeText(int64_t frameCount, double frameRate, bool dropFrame);

// Two-three pulldown (kind 0): direction non-zero x1.25, direction 0 x0.8, rounded;
// other kinds give -1.
int64_t ConvertPulldownPosition(int64_t position, int32_t pulldownKind, int32_t direction);
// The position through a pulldown object's kind and direction; unchanged without one.
// A failing AAF call is thrown as its 32-bit result.
int64_t ApplyPulldown(int64_t position, aafstore::IAAFPulldown* pulldown);
