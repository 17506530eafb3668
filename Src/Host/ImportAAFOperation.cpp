/*
 * Runs one AAF import as a counted batch operation. The factory stores the three paths in a new
 * object before anyone can start it, and RunWork passes them to the import run once the base
 * class's Run calls it on the worker.
 */
#include "Core/ConversionLog.h"
#include "Core/ConversionRuns.h"
#include "Host/HostTestHooks.h"
#include "Host/TessAAFBatchOperation.h"
#include "Platform/KSLException.h"
#include <new>

namespace TessAAFImport {
namespace {

class ImportAAFOperation final : public TessAAF::AAFBatchOperation {
public:
    static ImportAAFOperation* CreateInstance()
    {
        if (TessAAF::TestHooks::CreateFails(TessAAF::TestHooks::kCreate_ImportOperation))
            return nullptr;
        // A failed allocation gives null here, just as the test hook does, so the factory raises
        // the same exception for both.
        auto* op = new (std::nothrow) ImportAAFOperation();
        if (op)
            op->AddRef();
        return op;
    }

    kvocore::UTF16String GetTitle() override { return TessAAF::LocalizedText(TessAAF::Msg::ImportingAAFFile); }

    kvocore::UTF16String mAAFPath;
    kvocore::UTF16String mProjectPath;
    kvocore::UTF16String mModulePath;

protected:
    int32_t RunWork(ProgressReporter& reporter) override
    {
        // The import run returns a result code itself, so it is passed on unchanged and the
        // reporter's cancel state isn't consulted.
        return TessAAF::CallImportRun(mAAFPath, mProjectPath, mModulePath, &reporter);
    }
};

} // namespace
} // namespace TessAAFImport

namespace TessAAF {

IAAFBatchOperation* CreateImportAAFOperation(const kvocore::UTF16String& aafPath,
                                             const kvocore::UTF16String& projectPath,
                                             const kvocore::UTF16String& modulePath)
{
    auto* op = TessAAFImport::ImportAAFOperation::CreateInstance();
    if (!op)
        throw KSL::NullInterfaceException();
    op->mAAFPath = aafPath;
    op->mProjectPath = projectPath;
    op->mModulePath = modulePath;
    // Query before releasing: the creation reference is the only one so far, and dropping it first
    // would delete the object.
    void* out = nullptr;
    (void)op->QueryInterface(IID_IAAFBatchOperation, &out);
    op->Release();
    return static_cast<IAAFBatchOperation*>(out);
}

} // namespace TessAAF
