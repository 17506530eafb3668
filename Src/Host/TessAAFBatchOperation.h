// Batch operations: an import or export run as a counted object that the host's progress dialog
// starts and cancels and that does its work once on a worker thread of the shared work queue.
#pragma once
#include "Core/ConversionResults.h"
#include "Core/ExportSettings.h"
#include "Core/ProgressReporter.h"
#include "Platform/KSLBatchOperation.h"
#include "Platform/KSLThreads.h"
#include <atomic>
#include <cstdint>

namespace TessAAF {

// {C673F417-125C-4FF6-8757-7FBAA779D513}
inline constexpr KSL::InterfaceID IID_IAAFBatchOperation{
    0xC673F417, 0x125C, 0x4FF6, {0x87, 0x57, 0x7F, 0xBA, 0xA7, 0x79, 0xD5, 0x13}};

class IAAFBatchOperation : public KSL::KSLUnknown {
public:
    // The run's result: 0 success, 1 cancelled, -100 failure (also before a run stored one).
    virtual int32_t GetResult() = 0;
    virtual IAAFBatchOperation* GetSelfRef() = 0;
};

class AAFBatchOperation : public IAAFBatchOperation,
                          public KSL::IBatchOperation,
                          public KSL::IThreadedQueueRequest {
public:
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t QueryInterface(const KSL::InterfaceID& iid, void** out) override;

    int32_t GetResult() override { return mResult; }
    IAAFBatchOperation* GetSelfRef() override;

    KSL::ImmutableString GetStationID() override { return mStation; }
    kvocore::UTF16String GetTitle() override { return {}; }
    // Queues the operation on the shared work queue (priority 3); a second Start violates
    // "mThreadedWorkQueue == NULL".
    bool Start() override;
    // Sets the cancel flag and waits until the work has ended; returns at once when the operation
    // was never queued. Returns the done flag.
    int32_t Cancel() override;
    // On the worker: runs RunWork with a reporter, stores its result, sets done, posts completion.
    void Run() override;

    bool IsDone() const { return mDone.load() != 0; }
    bool IsCancelRequested() const { return mCancel.load() != 0; }

protected:
    AAFBatchOperation();
    ~AAFBatchOperation() override;
    // The work; its value becomes the result. The base does nothing and leaves the failure result.
    virtual int32_t RunWork(ProgressReporter& reporter);

private:
    std::atomic<uint32_t> mRefs{0};
    KSL::ImmutableString mStation;
    int32_t mResult = kConversionFailed;
    std::atomic<int32_t> mDone{0};
    std::atomic<int32_t> mCancel{0};
    std::atomic<bool> mQueued{false};
    KSL::RefPtr<KSL::ThreadedWorkQueue> mThreadedWorkQueue;
};

// A counted reference to a new import operation, or null when the interface query fails. Raises
// KSL::NullInterfaceException when the object cannot be made.
IAAFBatchOperation* CreateImportAAFOperation(const kvocore::UTF16String& aafPath,
                                             const kvocore::UTF16String& projectPath,
                                             const kvocore::UTF16String& modulePath);
IAAFBatchOperation* CreateExportAAFOperation(const kvocore::UTF16String& projectXmlPath,
                                             const kvocore::UTF16String& aafPath, const ExportSettings& settings);

} // namespace TessAAF
