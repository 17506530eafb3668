/*
 * Stores a control point's value as raw bytes, copied from the caller or encoded from a rational.
 */
#include "Model/AAFControlPoint.h"

#include "Model/ParamValueCodec.h"

namespace AAF {

void ControlPoint::SetValue(const uint8_t* bytes, uint32_t size)
{
    // Null bytes clear the value, whatever the size.
    if (!bytes)
        size = 0;
    mValue.assign(bytes, bytes + size);
}

void ControlPoint::SetRationalValue(int32_t numerator, int32_t denominator)
{
    mValue = EncodeRationalValueBytes(numerator, denominator);
}

} // namespace AAF
