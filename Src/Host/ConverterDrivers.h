// The three converter drivers behind xProjectConverterEntry.
#pragma once
#include "Platform/TessaronSuites.h"
#include <cstdint>

namespace TessAAF {

// Fills the describe record; 0.
int32_t ConverterDescribe(tess::ConverterInfoRecord* record);
// 0 imported, 1 cancelled, -100 failure, -1 no host module object, 0 without a basic suite.
int32_t ConverterImport(tess::ConverterImportRecord* record);
// 0 exported (or settings cancelled), 1 cancelled, -100 failure, 0 without a basic suite.
int32_t ConverterExport(tess::ConverterExportRecord* record);

// The entry itself: selector 0, 2 or 4; other selectors return 0. Never throws.
int32_t ProjectConverterEntry(int selector, void* record);

} // namespace TessAAF
