/*
 * Routes imports and exports through two atomic function pointers, one for each direction, so that
 * a run can be installed on one thread and called on another. A call loads its pointer and uses
 * the default run below when it finds null. The default import writes an empty project element
 * without reading the AAF file, and the default export logs a message and fails.
 */
#include "Core/ConversionRuns.h"
#include "Core/ConversionResults.h"
#include "Core/ConversionLog.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include <atomic>
#include <memory>

namespace TessAAF {

using kvocore::UTF16String;

namespace {
// Both pointers are constant-initialised, so a registration from another source file's
// namespace-scope initialiser is not overwritten later by this one.
std::atomic<ImportRunFn> gImportRun{nullptr};
std::atomic<ExportRunFn> gExportRun{nullptr};

bool WriteWholeFile(const UTF16String& path, const std::string& bytes)
{
    std::unique_ptr<KSL::File> file;
    if (KSL::File::Create(path, KSL::File::kAccess_Write, KSL::File::kShare_Write, KSL::File::kCreateAlways,
                          KSL::File::kAttributes_Normal, 0, file) < 0)
        return false;
    uint32_t written = 0;
    if (file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), written) < 0 || file->Close() < 0) {
        // The file object goes first, so that the partial file is no longer held open when it is
        // deleted.
        file.reset();
        (void)KSL::File::Delete(path);
        return false;
    }
    return true;
}
} // namespace

ImportRunFn SetImportRun(ImportRunFn run)
{
    // The swap is one atomic step, so the caller gets exactly the run it displaced and can put it
    // back later.
    return gImportRun.exchange(run);
}

ExportRunFn SetExportRun(ExportRunFn run)
{
    return gExportRun.exchange(run);
}

bool RegisterImportRun(ImportRunFn run)
{
    SetImportRun(run);
    return true;
}

bool RegisterExportRun(ExportRunFn run)
{
    SetExportRun(run);
    return true;
}

int32_t CallImportRun(const UTF16String& aafPath, const UTF16String& projectPath, const UTF16String& modulePath,
                      ProgressReporter* reporter)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread swaps the run in between.
    ImportRunFn run = gImportRun.load();
    return (run ? run : &DefaultImportRun)(aafPath, projectPath, modulePath, reporter);
}

bool CallExportRun(const UTF16String& projectXmlPath, const UTF16String& aafPath, const ExportSettings* settings,
                   ProgressReporter* reporter)
{
    ExportRunFn run = gExportRun.load();
    return (run ? run : &DefaultExportRun)(projectXmlPath, aafPath, settings, reporter);
}

int32_t DefaultImportRun(const UTF16String& aafPath, const UTF16String& projectPath, const UTF16String&,
                         ProgressReporter* reporter)
{
    if (reporter)
        reporter->SetProgress(0.1f);
    // The one cancel test of this run: a cancel that arrives later does not stop the write.
    if (reporter && reporter->IsCancelled())
        return kConversionCancelled;
    if (!KSL::PathUtils::ExistsOnDisk(aafPath))
        return kConversionFailed;
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TessaronProject Version=\"1\"/>\n";
    if (!WriteWholeFile(projectPath, xml))
        return kConversionFailed;
    if (reporter)
        reporter->SetProgress(0.9f);
    return kConversionDone;
}

// Without an export conversion nothing is written, and the export fails rather than leaving
// something at the destination that is not an AAF file.
bool DefaultExportRun(const UTF16String&, const UTF16String&, const ExportSettings*, ProgressReporter* reporter)
{
    if (reporter)
        reporter->SetProgress(0.1f);
    // The false result carries no reason, so the log entry is what tells a missing conversion from
    // a cancel.
    AppendToConversionLog(Msg::ExportNotAvailable);
    return false;
}

} // namespace TessAAF
