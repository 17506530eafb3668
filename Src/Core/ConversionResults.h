// The results of a conversion, as the runs, the operations, the dialog bridge and the drivers
// hand them up to the entry.
#pragma once
#include <cstdint>

namespace TessAAF {

inline constexpr int32_t kConversionDone = 0;        // converted (or nothing to do)
inline constexpr int32_t kConversionCancelled = 1;   // the user cancelled
inline constexpr int32_t kConversionFailed = -100;   // failed; the log says why
inline constexpr int32_t kConversionNoHostModule = -1; // the host module object is missing: nothing ran

} // namespace TessAAF
