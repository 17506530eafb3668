// Rational arithmetic of the reader.
#pragma once
#include <cstdint>

#include "Model/AAFTypes.h"

namespace AAF {

// Lowest terms with a positive denominator; 0/0 stays.
Rational ReduceRational(Rational rate);

} // namespace AAF
