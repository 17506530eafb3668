// The export run: one host project file into one AAF file, on the export operation's worker.
#pragma once
#include <memory>

#include "Core/ExportSettings.h"
#include "Platform/kvoString.h"

class ProgressReporter;

namespace TessAAFExport {

class Exporter;

// True when the project was converted and written and the user did not cancel; a media source
// or composition that cannot be written is left out with a warning and does not change the
// result. The file is written beside the output path and replaces it only when complete: a
// failed or cancelled run leaves an existing file at the output path as it was. Never throws.
bool ExportAAFToFile(const kvocore::UTF16String& projectPath, const kvocore::UTF16String& aafPath,
                     const ExportSettings* settings, ProgressReporter* reporter);

// The same run with a converter made by the caller, for its output path (ExportAAFToFile makes
// the one of the form); the converter is destroyed before it returns. A failed save is logged.
bool RunExport(std::unique_ptr<Exporter> converter, const kvocore::UTF16String& projectPath,
               ProgressReporter* reporter);

} // namespace TessAAFExport
