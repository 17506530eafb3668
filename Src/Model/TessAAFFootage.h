// TessAAF::Footage: a media source with host times (marks, in and out points).
#pragma once
#include "Model/TimeConversion.h"
#include <cstdint>
#include "Model/AAFSource.h"
#include "Platform/kvoTickTime.h"

namespace TessAAF {

// Keeps two kinds of state: values ComputeTimes derives, and points that callers set. ComputeTimes
// overwrites the derived values on each call, so setters for those have to run after it to last.
class Footage : public AAF::Source {
public:
    Footage() = default;
    Footage(const Footage&) = default;
    Footage& operator=(const Footage&) = default;
    ~Footage() override = default;

    // Host times from the source's fields (frame rate rational R): durations,
    // timecode start and end, marks still unset from source start and length,
    // pixel aspect from the frame size, ticks per sample and per frame.
    void ComputeTimes();

    int64_t GetDurationTicks() const { return mDurationTicks; }
    // Changes only this number; the marks and the media duration do not follow.
    void SetDurationTicks(int64_t t) { mDurationTicks = t; }
    int64_t GetMediaDurationTicks() const { return mMediaDurationTicks; }
    int64_t GetTimecodeStartTicks() const { return mTimecodeStartTicks; }
    // Leaves the timecode end where it was, so the two can disagree until ComputeTimes runs again.
    void SetTimecodeStartTicks(int64_t t) { mTimecodeStartTicks = t; }
    int64_t GetTimecodeEndTicks() const { return mTimecodeEndTicks; }

    int64_t GetAudioSampleDuration() const { return mTicksPerAudioSample; }
    // Replaced by ComputeTimes, from the sample rate or the 48k default.
    void SetAudioSampleDuration(int64_t t) { mTicksPerAudioSample = t; }
    int64_t GetVideoFrameDuration() const { return mTicksPerVideoFrame; }
    void SetVideoFrameDuration(int64_t t) { mTicksPerVideoFrame = t; }

    Ratio GetPixelAspect() const { return mPixelAspect; }
    // ComputeTimes replaces this with the aspect it gets from the frame size.
    void SetPixelAspect(Ratio r) { mPixelAspect = r; }

    kvomediatypes::TickTime GetMarkIn() const { return mMarkIn; }
    // A mark set before ComputeTimes survives it; setting kTime_Invalid makes the next call derive
    // the mark again.
    void SetMarkIn(kvomediatypes::TickTime t) { mMarkIn = t; }
    kvomediatypes::TickTime GetMarkOut() const { return mMarkOut; }
    void SetMarkOut(kvomediatypes::TickTime t) { mMarkOut = t; }

    kvomediatypes::TickTime GetClipIn() const { return mClipIn; }
    // Clip in and out are plain storage here: ComputeTimes neither reads nor fills them.
    void SetClipIn(kvomediatypes::TickTime t) { mClipIn = t; }
    kvomediatypes::TickTime GetClipOut() const { return mClipOut; }
    void SetClipOut(kvomediatypes::TickTime t) { mClipOut = t; }

    void SetInPoints(kvomediatypes::TickTime videoIn, kvomediatypes::TickTime audioIn);
    void GetInPoints(kvomediatypes::TickTime& videoIn, kvomediatypes::TickTime& audioIn) const;
    void SetOutPoints(kvomediatypes::TickTime videoOut, kvomediatypes::TickTime audioOut);
    void GetOutPoints(kvomediatypes::TickTime& videoOut, kvomediatypes::TickTime& audioOut) const;

private:
    int64_t mDurationTicks = 0;
    int64_t mMediaDurationTicks = 0;
    // These two defaults match what ComputeTimes falls back to when a rate is zero, so the
    // durations are usable before it runs.
    int64_t mTicksPerAudioSample = kTicksPerSample48k;
    int64_t mTicksPerVideoFrame = kTicksPerFrameNTSC;
    Ratio mPixelAspect{1, 1};
    int64_t mTimecodeStartTicks = 0;
    int64_t mTimecodeEndTicks = 0;
    // kTime_Invalid means "not set yet" and is what ComputeTimes tests before filling a mark.
    kvomediatypes::TickTime mMarkIn = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mMarkOut = kvomediatypes::kTime_Invalid;
    // The video and audio points stay invalid until SetInPoints or SetOutPoints, each of which
    // replaces both the video and the audio value.
    kvomediatypes::TickTime mVideoIn = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mVideoOut = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mAudioIn = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mAudioOut = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mClipIn = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mClipOut = kvomediatypes::kTime_Invalid;
};

} // namespace TessAAF
