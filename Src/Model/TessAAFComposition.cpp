#include "Model/TessAAFComposition.h"

#include "Model/TimeConversion.h"

namespace TessAAF {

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
