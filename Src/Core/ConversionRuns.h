// The conversion runs that the import and export operations start on the worker thread.
//
// The import side (Src/Import) and the export side (Src/Export) install their runs with
// RegisterImportRun / RegisterExportRun, for example from a namespace-scope initialiser:
//
//     namespace { const bool kRunRegistered = TessAAF::RegisterImportRun(&TessAAFImport::RunImport); }
//
// Until a run is installed, a default run stands in (it writes a minimal result).
#pragma once
#include "Core/ExportSettings.h"
#include "Core/ProgressReporter.h"
#include "Platform/kvoString.h"
#include <cstdint>

namespace TessAAF {

// RunImport(AAF path, project path, module path, reporter): 0 imported, 1 cancelled, -100 failed.
// Writes the host project XML at the project path.
using ImportRunFn = int32_t (*)(const kvocore::UTF16String& aafPath, const kvocore::UTF16String& projectPath,
                                const kvocore::UTF16String& modulePath, ProgressReporter* reporter);
// ExportAAFToFile(project XML path, AAF output path, settings, reporter): true when the project was
// converted and written and the user did not cancel.
using ExportRunFn = bool (*)(const kvocore::UTF16String& projectXmlPath, const kvocore::UTF16String& aafPath,
                             const ExportSettings* settings, ProgressReporter* reporter);

// Install a run; null restores the default. They return the run they replace.
ImportRunFn SetImportRun(ImportRunFn run);
ExportRunFn SetExportRun(ExportRunFn run);
// The same, for namespace-scope registration; always true.
bool RegisterImportRun(ImportRunFn run);
bool RegisterExportRun(ExportRunFn run);

// Calls the installed run (or the default).
int32_t CallImportRun(const kvocore::UTF16String& aafPath, const kvocore::UTF16String& projectPath,
                      const kvocore::UTF16String& modulePath, ProgressReporter* reporter);
bool CallExportRun(const kvocore::UTF16String& projectXmlPath, const kvocore::UTF16String& aafPath,
                   const ExportSettings* settings, ProgressReporter* reporter);

// The stand-in runs. Import: progress 0.1, cancel test, a minimal project XML at the project path,
// progress 0.9. Export: progress 0.1, then false (cancelled when the flag is up, else failed); it
// writes nothing.
int32_t DefaultImportRun(const kvocore::UTF16String& aafPath, const kvocore::UTF16String& projectPath,
                         const kvocore::UTF16String& modulePath, ProgressReporter* reporter);
bool DefaultExportRun(const kvocore::UTF16String& projectXmlPath, const kvocore::UTF16String& aafPath,
                      const ExportSettings* settings, ProgressReporter* reporter);

} // namespace TessAAF
