// AAF::ConstantParam: a parameter with one value for the whole effect.
#pragma once
#include <cstdint>
#include <vector>
#include "Model/AAFParam.h"

namespace AAF {

class ConstantParam : public Param {
public:
    ConstantParam() = default;
    ~ConstantParam() override = default;

    // The value becomes a copy of the given bytes (null with size 0 clears it).
    void SetValue(const uint8_t* bytes, uint32_t size);
    // The 8 bytes of the two 32-bit values, numerator first, in machine byte order.
    void SetRationalValue(int32_t numerator, int32_t denominator);
    // The value bytes, null when there is none.
    const uint8_t* GetValue() const { return mValue.empty() ? nullptr : mValue.data(); }
    uint32_t GetValueSize() const { return static_cast<uint32_t>(mValue.size()); }
    const std::vector<uint8_t>& GetValueBytes() const { return mValue; }

private:
    std::vector<uint8_t> mValue;
};

} // namespace AAF
