// AAF::ControlPoint: one point of a varying parameter: a value at a time given as a
// fraction of the clip's length.
#pragma once
#include <cstdint>
#include <vector>
#include "Model/AAFTypes.h"

namespace AAF {

class ControlPoint {
public:
    ControlPoint() = default;
    ControlPoint(const ControlPoint&) = default;  // copies the value bytes and the time
    ControlPoint& operator=(const ControlPoint&) = default;
    virtual ~ControlPoint() = default;

    void SetValue(const uint8_t* bytes, uint32_t size);
    void SetRationalValue(int32_t numerator, int32_t denominator);
    const uint8_t* GetValue() const { return mValue.empty() ? nullptr : mValue.data(); }
    uint32_t GetValueSize() const { return static_cast<uint32_t>(mValue.size()); }
    const std::vector<uint8_t>& GetValueBytes() const { return mValue; }

    Rational GetTime() const { return mTime; }
    void SetTime(int32_t numerator, int32_t denominator) { mTime = Rational{numerator, denominator}; }
    void SetTimeRational(Rational time) { mTime = time; }

private:
    std::vector<uint8_t> mValue;
    Rational mTime{0, 1};
};

} // namespace AAF
