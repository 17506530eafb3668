#include "Model/TessAAFComposition.h"

#include "Model/TimeConversion.h"

namespace TessAAF {

namespace {
double RateValue(Rational r)
{
    return r.denominator == 0 ? 0.0
                              : static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}
} // namespace

Composition::Composition()
    : mDurationTicks(UnitsToTicks(GetLength(), GetEditRate())),
      mFrameRate(RateValue(GetEditRate()))
{
}

void Composition::UpdateDerived()
{
    mFrameRate = RateValue(GetEditRate());
    mDurationTicks = UnitsToTicks(GetLength(), GetEditRate());
    mSequenceName = GetName();
}

} // namespace TessAAF
