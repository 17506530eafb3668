#include "Model/AAFSource.h"

namespace AAF {

namespace {
double RateValue(Rational r)
{
    return r.denominator == 0 ? 0.0
                              : static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}
} // namespace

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
