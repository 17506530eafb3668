/*
 * Converts frame rates to ticks per frame and picks the time display that suits a rate. The choice
 * runs down a list of known rates, each with a small tolerance, and falls to audio samples or
 * plain frames when none fits. Drop frame matters only at the two rates that have both forms.
 */
#include "Platform/kvoMediaTypes.h"
#include <cmath>

namespace kvomediatypes {

// The rate is kept as given, without a check; ticks are worked out at each request.
FrameRate::FrameRate(double framesPerSecond) : mFramesPerSecond(framesPerSecond) {}

int64_t FrameRate::GetTicksPerFrame() const
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also gives 0 and never reaches the division.
    if (!(mFramesPerSecond > 0.0))
        return 0;
    // 25 frames per second give 10160640000 ticks exactly; 29.97 gives 8475675675.67..., which is
    // cut to 8475675675.
    return static_cast<int64_t>(static_cast<double>(kTicksPerSecond) / mFramesPerSecond);
}

TimeDisplay GetTimeDisplayForFrameRate(const FrameRate& rate, bool inDropFrame, bool inVideoOnly)
{
    double r = rate.GetValue();
    // The tolerance lets a rounded rate and its exact fraction match alike: 24000/1001 is
    // 23.976024, within 0.001 of 23.976.
    auto near = [r](double v, double tol) { return std::fabs(r - v) < tol; };
    if (near(23.976, 0.001))
        return kTimeDisplay_23976Timecode;
    if (near(24.0, 0.001))
        return kTimeDisplay_24Timecode;
    if (near(25.0, 0.001))
        return kTimeDisplay_25Timecode;
    // The wider tolerance of 0.01 still keeps 30 out, which is 0.03 away. The same holds for 59.94
    // and 60 below.
    if (near(29.97, 0.01))
        return inDropFrame ? kTimeDisplay_2997DropTimecode : kTimeDisplay_2997NonDropTimecode;
    if (near(30.0, 0.001))
        return kTimeDisplay_30Timecode;
    if (near(50.0, 0.001))
        return kTimeDisplay_50Timecode;
    if (near(59.94, 0.01))
        return inDropFrame ? kTimeDisplay_5994DropTimecode : kTimeDisplay_5994NonDropTimecode;
    if (near(60.0, 0.001))
        return kTimeDisplay_60Timecode;
    // Reached only by rates that matched no timecode: 48000 gives audio samples, and so does 120
    // unless inVideoOnly is set.
    if (r > 99.0 && !inVideoOnly)
        return kTimeDisplay_AudioSamplesTimecode;
    // Rates such as 0, 15 or NaN end here, as no comparison above accepts them.
    return kTimeDisplay_Frames;
}

bool IsTimeDisplayDropFrame(int32_t display)
{
    // Takes a plain integer, so a stored number outside the enumeration is accepted and gives
    // false.
    return display == kTimeDisplay_2997DropTimecode || display == kTimeDisplay_5994DropTimecode;
}

} // namespace kvomediatypes
