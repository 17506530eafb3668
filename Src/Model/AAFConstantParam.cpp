/*
 * Stores a parameter's value as raw bytes, replacing the earlier value completely.
 */
#include "Model/AAFConstantParam.h"

#include <cstring>

namespace AAF {

void ConstantParam::SetValue(const uint8_t* bytes, uint32_t size)
{
    if (!bytes)
        size = 0;
    mValue.assign(bytes, bytes + size);
}

void ConstantParam::SetRationalValue(int32_t numerator, int32_t denominator)
{
    // Exactly 8 bytes remain: for 1/2, the 1 at offset 0 and the 2 at offset 4.
    mValue.resize(8);
    std::memcpy(mValue.data(), &numerator, 4);
    std::memcpy(mValue.data() + 4, &denominator, 4);
}

} // namespace AAF
