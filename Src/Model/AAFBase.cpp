/*
 * Keeps the project format of an open file as numbers with their rationals. The two rate setters
 * check their input before the first store, so a rejected rate leaves the value, its rational and
 * the set flag as they were.
 */
#include "Model/AAFBase.h"

#include "AAFStore/AAF.h"
#include "Model/AAFLibrary.h"
#include "Model/TimeConversion.h"

namespace AAF {

AAFBase::AAFBase(kvocore::UTF16String path) : mPath(std::move(path)) {}

AAFBase::~AAFBase() = default;

bool AAFBase::SetFrameRate(double frameRate)
{
    if (!IsUsableFrameRate(frameRate))
        return false;
    mFrameRate = frameRate;
    mFrameRateRational = FrameRateToRational(frameRate);
    mFrameRateSet = true;
    return true;
}

bool AAFBase::SetAudioSampleRate(Rational rate)
{
    if (rate.denominator == 0)
        return false;
    mAudioSampleRateRational = rate;
    // The zero check above keeps this division finite; 48000/1 gives 48000.0.
    mAudioSampleRate = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
    mAudioSampleRateSet = true;
    return true;
}

void AAFBase::SetFrameSize(uint32_t width, uint32_t height, Ratio pixelAspect)
{
    mFrameWidth = width;
    mFrameHeight = height;
    mPixelAspectRatio = pixelAspect;
    mFrameSizeSet = true;
}

int32_t AAFBase::RegisterSDKPlugins()
{
    // Only a thrown int32_t becomes a return value; an exception of another type still reaches the
    // caller.
    try {
        return GetAAFLibraryLoader().RegisterSharedPlugins();
    } catch (int32_t result) {
        return result;
    }
}

} // namespace AAF
