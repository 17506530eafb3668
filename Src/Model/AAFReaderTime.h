// Edit-unit arithmetic of the reader: positions on a track kept in the slot's edit units and
// converted to the project rate exactly, so that lengths never drift.
#pragma once
#include <cstdint>

#include "Model/AAFTypes.h"

namespace AAF {

// Maps positions counted at one edit rate onto another: floor(pos x to / from), computed exactly
// in 128-bit integers. A rate with a zero or negative part maps positions unchanged.
class EditRateMap {
public:
    EditRateMap() = default;
    EditRateMap(Rational from, Rational to);

    int64_t Position(int64_t pos) const;
    // The length of [pos, pos + length) after the mapping: the difference of the two mapped ends.
    int64_t Length(int64_t pos, int64_t length) const;
    bool IsIdentity() const { return mNum == mDen; }

private:
    // pos x mNum / mDen.
    int64_t mNum = 1;
    int64_t mDen = 1;
};

// The project rate as the track walk uses it: lowest terms, 239760239/10000000 taken as 24000/1001.
Rational NormalizeProjectRate(Rational rate);
// Lowest terms with a positive denominator; 0/0 stays.
Rational ReduceRational(Rational rate);

} // namespace AAF
