/*
 * Derives tick times from the source's unit-based fields and stores separate in and out points for
 * video and audio. ComputeTimes reads the base fields, so they must be filled first; it does not
 * touch the in and out points.
 */
#include "Model/TessAAFFootage.h"

#include "Model/TimeConversion.h"

namespace TessAAF {

void Footage::ComputeTimes()
{
    const Rational R = GetFrameRate();
    mDurationTicks = UnitsToTicks(GetLength(), R);
    mMediaDurationTicks = UnitsToTicks(GetMediaLength(), R);
    mTimecodeStartTicks = UnitsToTicks(GetTimecodeStart(), R);
    // Start and length are added in units, then converted once.
    mTimecodeEndTicks = UnitsToTicks(GetTimecodeStart() + GetMediaLength(), R);
    // Only unset marks are filled, so a repeated call keeps earlier marks even if the source range
    // changed. Start 100 and length 50 put the out mark at unit 150.
    if (mMarkIn == kvomediatypes::kTime_Invalid)
        mMarkIn = kvomediatypes::TickTime(UnitsToTicks(GetSourceStart(), R));
    if (mMarkOut == kvomediatypes::kTime_Invalid)
        mMarkOut = kvomediatypes::TickTime(UnitsToTicks(GetSourceStart() + GetLength(), R));
    mPixelAspect = PixelAspectFromFrameSize(static_cast<int32_t>(GetWidth()),
                                            static_cast<int32_t>(GetHeight()));
    // A zero rate has no unit length, so a default constant is used instead.
    mTicksPerAudioSample = GetSampleRateValue() != 0.0 ? RateToTicksPerUnit(GetSampleRateValue())
                                                       : kTicksPerSample48k;
    mTicksPerVideoFrame = GetFrameRateValue() != 0.0 ? RateToTicksPerUnit(GetFrameRateValue())
                                                     : kTicksPerFrameNTSC;
}

void Footage::SetInPoints(kvomediatypes::TickTime videoIn, kvomediatypes::TickTime audioIn)
{
    mVideoIn = videoIn;
    mAudioIn = audioIn;
}

void Footage::GetInPoints(kvomediatypes::TickTime& videoIn, kvomediatypes::TickTime& audioIn) const
{
    videoIn = mVideoIn;
    audioIn = mAudioIn;
}

void Footage::SetOutPoints(kvomediatypes::TickTime videoOut, kvomediatypes::TickTime audioOut)
{
    mVideoOut = videoOut;
    mAudioOut = audioOut;
}

void Footage::GetOutPoints(kvomediatypes::TickTime& videoOut, kvomediatypes::TickTime& audioOut) const
{
    videoOut = mVideoOut;
    audioOut = mAudioOut;
}

} // namespace TessAAF
