/*
 * Copies the base composition's rate, length and name; later base changes show only after
 * UpdateDerived runs again.
 */
#include "Model/TessAAFComposition.h"

#include "Model/TimeConversion.h"

namespace TessAAF {

Composition::Composition()
    : mDurationTicks(GetLength()),
      mFrameRate(RateValue(GetEditRate()))
{
}

void Composition::UpdateDerived()
{
    mFrameRate = RateValue(GetEditRate());
    mDurationTicks = GetLength();
    mSequenceName = GetName();
}

} // namespace TessAAF
