/*
 * Converts rotation, speed and clip gain values between the host's scales and AAF's.
 */
#include "Model/EffectValueScales.h"

#include <limits>

#include "Model/ParamValueCodec.h"

namespace EffectDefs {

double RotationToAAF(double degrees, bool& wrapped)
{
    const double f = degrees / 360.0;
    const double whole = std::fabs(f) < 2147483647.0 ? double(static_cast<int32_t>(f)) : std::trunc(f);
    const double frac = f - whole;
    // Set here but never cleared, so the caller initialises it; -90 sets it and returns 0.75.
    if (degrees < 0.0 || degrees > 360.0)
        wrapped = true;
    if (frac == 0.0 && degrees != 0.0)
        return 1.0;
    return frac < 0.0 ? frac + 1.0 : frac;
}

Rational SpeedRatio(double speed)
{
    // Speed 3 gives 333333; speed 0 gives infinity, clamped below to the int32 maximum.
    const double q = 1000000.0 / speed;
    constexpr double kMax = 2147483647.0;
    const int32_t n = q > kMax ? std::numeric_limits<int32_t>::max()
                      : q < -kMax ? -std::numeric_limits<int32_t>::max()
                                  : static_cast<int32_t>(q);
    return Rational{n, 1000000};
}

double GainToLevel(double gain)
{
    return 0.5 * std::pow(10.0, GainToDecibels(gain) / 20.0);
}

Rational LevelToDecibelGain(double level)
{
    const double gain = 2.0 * level;
    // log10 has no finite result at zero or below, so those levels become -200 dB.
    return DecibelsToGain(gain > 0.0 ? 20.0 * std::log10(gain) : -200.0);
}

} // namespace EffectDefs
