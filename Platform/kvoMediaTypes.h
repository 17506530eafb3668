// Media types: frame rates, time display formats, pixel aspect ratios.
#pragma once
#include "Platform/kvoTickTime.h"
#include <cstdint>

namespace kvomediatypes {

// A frame rate held as ticks per frame.
class FrameRate {
public:
    constexpr FrameRate() = default;
    explicit FrameRate(double framesPerSecond);
    double GetValue() const { return mFramesPerSecond; }
    // trunc(254016000000 / rate); 0 for a rate of 0 or less.
    int64_t GetTicksPerFrame() const;
    friend bool operator==(const FrameRate&, const FrameRate&) = default;

private:
    double mFramesPerSecond = 0.0;
};

// Time display formats of the host.
enum TimeDisplay : int32_t {
    kTimeDisplay_24Timecode = 100,
    kTimeDisplay_25Timecode = 101,
    kTimeDisplay_2997DropTimecode = 102,
    kTimeDisplay_2997NonDropTimecode = 103,
    kTimeDisplay_30Timecode = 104,
    kTimeDisplay_50Timecode = 105,
    kTimeDisplay_5994DropTimecode = 106,
    kTimeDisplay_5994NonDropTimecode = 107,
    kTimeDisplay_60Timecode = 108,
    kTimeDisplay_Frames = 109,
    kTimeDisplay_23976Timecode = 110,
    kTimeDisplay_AudioSamplesTimecode = 200,
};

// The display for a rate: drop frame applies to 29.97 and 59.94 only. With inVideoOnly set, a rate
// above 99 frames per second (an audio rate) gives frames rather than audio samples.
TimeDisplay GetTimeDisplayForFrameRate(const FrameRate& rate, bool inDropFrame, bool inVideoOnly);
bool IsTimeDisplayDropFrame(int32_t display);

class PixelAspectRatio {
public:
    constexpr PixelAspectRatio(uint32_t num, uint32_t den) : mNum(num), mDen(den) {}
    constexpr uint32_t GetNumerator() const { return mNum; }
    constexpr uint32_t GetDenominator() const { return mDen; }
    friend constexpr bool operator==(const PixelAspectRatio&, const PixelAspectRatio&) = default;

private:
    uint32_t mNum;
    uint32_t mDen;
};

// The standard DV pixel aspect ratios (ITU-R BT.601 sampling): NTSC 10/11, NTSC wide 40/33,
// PAL 59/54, PAL wide 118/81. The _Incorrect variants are the rounded values that older
// applications used (0.9, 1.2, 16/15 and 1.422).
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSC{10, 11};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSCWide{40, 33};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPAL{59, 54};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPALWide{118, 81};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSC_Incorrect{9, 10};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSCWide_Incorrect{6, 5};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPAL_Incorrect{16, 15};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPALWide_Incorrect{711, 500};
inline constexpr PixelAspectRatio kPixelAspectRatio_Square{1, 1};

} // namespace kvomediatypes
