/*
 * Stores each rate with its RateValue, so the fraction and its double change together.
 */
#include "Model/AAFSource.h"

#include "Model/TimeConversion.h"

namespace AAF {

void Source::SetFrameRate(Rational rate)
{
    mFrameRate = rate;
    mFrameRateValue = RateValue(rate);
}

void Source::SetSampleRate(Rational rate)
{
    mSampleRate = rate;
    mSampleRateValue = RateValue(rate);
}

} // namespace AAF
