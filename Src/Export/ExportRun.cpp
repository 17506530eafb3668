/*
 * Runs one export from start to finish: create the file, convert the project, finish the media
 * sources, write the compositions, close the file. Each step runs only if the ones before it
 * succeeded, and closing is what commits the output. ExportAAFToFile picks the converter for the
 * requested form and hands it to RunExport, which owns it and destroys it on the way out.
 * Exceptions are caught at both levels and become a false result.
 */
#include "Export/ExportRun.h"

#include <memory>

#include "AAFStore/AAFTypes.h"
#include "Export/LegacyExporter.h"
#include "Export/SourceWriter.h"
#include "Core/ConversionLog.h"
#include "Core/ConversionRuns.h"
#include "Core/ProgressReporter.h"
#include "Model/AAFLibrary.h"

namespace TessAAFExport {
namespace {

// The initialiser makes the registration during static initialization; the constant's value is not
// used for anything else.
const bool kRunRegistered = TessAAF::RegisterExportRun(&ExportAAFToFile);

// 0.01 progress at every step-th entry; false when the user cancelled there.
bool WriteStep(ProgressReporter* reporter, size_t i, size_t step)
{
    // With fewer than ten compositions the step is 0, so there is neither progress nor a check for
    // cancelling here. With 25 the step is 2.
    if (step == 0 || i % step != 0)
        return true;
    if (reporter)
        reporter->AddProgress(0.01f);
    return !(reporter && reporter->IsCancelled());
}

// A composition that cannot be written is logged and the loop goes on; only cancelling gives
// false.
bool WriteCompositions(Exporter& converter, ProgressReporter* reporter)
{
    bool ok = true;
    const auto& compositions = converter.GetCompositions();
    const size_t step = compositions.size() / 10;
    // Subclips are written in a first pass and the other compositions in a second. A composition
    // skipped in one pass does not reach WriteStep there, so each index is tested for progress at
    // most once.
    for (bool subclips : {true, false}) {
        for (size_t i = 0; ok && i < compositions.size(); ++i) {
            TessAAF::Composition& composition = *compositions[i];
            if (composition.IsSubclip() != subclips)
                continue;
            if (converter.WriteComposition(composition) < 0)
                TessAAF::AppendToConversionLog(TessAAF::Msg::CantWriteComposition, composition.GetSequenceName());
            ok = WriteStep(reporter, i, step);
        }
    }
    return ok;
}

} // namespace

bool RunExport(std::unique_ptr<Exporter> converter, const kvocore::UTF16String& projectPath,
               ProgressReporter* reporter)
{
    // These flags tell the exits below whether the library still has to be unloaded: only when a
    // file was created and CloseFile was never called.
    bool created = false;
    bool closed = false;
    try {
        aafstore::aafProductVersion_t version;
        version.major = 5;
        version.type = aafstore::aafProductReleaseType_e(0);
        aafstore::aafProductIdentification_t identification;
        identification.companyName = u"Quarn";
        identification.productName = u"Tessaron Pro";
        identification.productVersionString = u"5.0";
        identification.productID = aafstore::aafUID_t{};
        // The identification points at the local version, which must therefore live until
        // CreateFile returns.
        identification.productVersion = &version;
        if (!converter->CreateFile(identification))
            return false;
        created = true;

        (void)converter->RegisterSDKPlugins();
        bool ok = false;
        {
            // The media sources are written while the sequences are converted.
            SourceWriter sources(*converter, reporter);
            converter->SetSourceWriter(&sources);
            ok = converter->ConvertProjectFile(projectPath);
            // The writer is detached before it finishes and leaves scope, so the converter holds
            // no dangling pointer while the compositions are written.
            converter->SetSourceWriter(nullptr);
            ok = ok && sources.Finish();
        }
        ok = ok && WriteCompositions(*converter, reporter);
        // Only a complete file replaces the output; a failed save fails the export. A file that
        // is not closed is discarded with the converter, the output path as it was.
        if (ok) {
            // Set before the call, so that a CloseFile that throws also counts as closed and the
            // handler does not unload.
            closed = true;
            const int32_t result = converter->CloseFile();
            if (result < 0) {
                if (!converter->GetSaveError().empty())
                    TessAAF::AppendToConversionLog(TessAAF::Msg::CantSaveAAFFileBecause, converter->GetSaveError(),
                                                   TessAAF::NumberText(result));
                else
                    TessAAF::AppendToConversionLog(TessAAF::Msg::CantSaveAAFFile, TessAAF::NumberText(result));
                ok = false;
            }
        }
        // The converter is destroyed before the library is unloaded, here and in the handler.
        converter.reset();
        if (!closed)
            (void)AAF::GetAAFLibraryLoader().Unload();
        return ok;
    } catch (...) {
        converter.reset();
        if (created && !closed)
            (void)AAF::GetAAFLibraryLoader().Unload();
        return false;
    }
}

bool ExportAAFToFile(const kvocore::UTF16String& projectPath, const kvocore::UTF16String& aafPath,
                     const ExportSettings* settings, ProgressReporter* reporter)
{
    (void)kRunRegistered;
    // Covers the making of the converter, which happens outside RunExport's own handler. Null
    // settings select the current form.
    try {
        std::unique_ptr<Exporter> converter;
        if (settings && settings->GetLegacyFormat())
            converter = std::make_unique<LegacyExporter>(aafPath, settings, reporter);
        else
            converter = std::make_unique<Exporter>(aafPath, settings, reporter);
        return RunExport(std::move(converter), projectPath, reporter);
    } catch (...) {
        return false;
    }
}

} // namespace TessAAFExport
