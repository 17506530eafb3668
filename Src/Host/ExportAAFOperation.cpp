/*
 * Runs one AAF export as a counted batch operation. The factory at the end creates the object,
 * fills in the two paths and the settings, and returns it as an IAAFBatchOperation. The export
 * itself happens later, when the base class's Run calls RunWork, so the inputs are kept in fields
 * until then.
 */
#include "Core/ConversionLog.h"
#include "Core/ConversionResults.h"
#include "Core/ConversionRuns.h"
#include "Host/HostTestHooks.h"
#include "Host/TessAAFBatchOperation.h"
#include "Platform/KSLException.h"
#include <new>

namespace TessAAFExport {
namespace {

class ExportAAFOperation final : public TessAAF::AAFBatchOperation {
public:
    static ExportAAFOperation* CreateInstance()
    {
        if (TessAAF::TestHooks::CreateFails(TessAAF::TestHooks::kCreate_ExportOperation))
            return nullptr;
        auto* op = new (std::nothrow) ExportAAFOperation();
        if (op)
            op->AddRef();
        return op;
    }

    kvocore::UTF16String GetTitle() override { return TessAAF::LocalizedText(TessAAF::Msg::ExportingAAF); }

    kvocore::UTF16String mProjectPath;
    kvocore::UTF16String mAAFPath;
    ExportSettings mSettings;

protected:
    int32_t RunWork(ProgressReporter& reporter) override
    {
        // The run gives only true or false, so the reporter tells a cancelled run from a failed
        // one. A run that returns true counts as done even if a cancel was requested meanwhile.
        if (TessAAF::CallExportRun(mProjectPath, mAAFPath, &mSettings, &reporter))
            return TessAAF::kConversionDone;
        return reporter.IsCancelled() ? TessAAF::kConversionCancelled : TessAAF::kConversionFailed;
    }
};

} // namespace
} // namespace TessAAFExport

namespace TessAAF {

IAAFBatchOperation* CreateExportAAFOperation(const kvocore::UTF16String& projectXmlPath,
                                             const kvocore::UTF16String& aafPath, const ExportSettings& settings)
{
    auto* op = TessAAFExport::ExportAAFOperation::CreateInstance();
    if (!op)
        throw KSL::NullInterfaceException();
    op->mProjectPath = projectXmlPath;
    op->mAAFPath = aafPath;
    op->mSettings.SetEmbedAudio(settings.GetEmbedAudio());
    op->mSettings.SetLegacyFormat(settings.GetLegacyFormat());
    // The count is 1 after CreateInstance, 2 after a successful query and 1 again after Release,
    // which is the caller's reference. If the query failed, Release would delete the object and
    // the result would be null.
    void* out = nullptr;
    (void)op->QueryInterface(IID_IAAFBatchOperation, &out);
    op->Release();
    return static_cast<IAAFBatchOperation*>(out);
}

} // namespace TessAAF
