// The import run: one AAF file into one host project file, on the import operation's worker.
#pragma once
#include <cstdint>

#include "Platform/kvoString.h"

class ProgressReporter;

namespace TessAAFImport {

// 0 imported, 1 cancelled, -100 failed. Reads the AAF file, builds the project on the template
// beside the module and writes it as UTF-8 XML to the project path (only on success; a failed or
// cancelled run leaves no project file). Progress 0.1, 0.2, 0.4, 0.7, 0.9 with cancel tests in
// between. Never throws.
int32_t RunImport(const kvocore::UTF16String& aafPath, const kvocore::UTF16String& projectPath,
                  const kvocore::UTF16String& modulePath, ProgressReporter* reporter);

} // namespace TessAAFImport
