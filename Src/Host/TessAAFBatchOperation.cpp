/*
 * Takes an operation from its starter to a worker thread and back. Start queues the object, and
 * the worker calls Run, which calls the derived RunWork, stores the result, sets the done flag and
 * posts completion to the object's own station. Cancel only raises a flag for the work to notice,
 * then polls the done flag, so it blocks until Run has finished the work.
 */
#include "Host/TessAAFBatchOperation.h"
#include "Core/ConversionResults.h"
#include "Host/AAFdialogs.h"
#include "Platform/KSLMessaging.h"
#include "Platform/WinCompat.h"
#include "Platform/kvoContract.h"

namespace TessAAF {

AAFBatchOperation::AAFBatchOperation() : mStation(KSL::StationRegistry::RegisterUniqueStation()) {}

AAFBatchOperation::~AAFBatchOperation()
{
    KSL::StationRegistry::DisposeStation(mStation);
}

uint32_t AAFBatchOperation::AddRef()
{
    return mRefs.fetch_add(1) + 1;
}

uint32_t AAFBatchOperation::Release()
{
    // Only the caller that takes the count from 1 to 0 sees 1 here. The return value uses the
    // local because the object may already be gone.
    uint32_t before = mRefs.fetch_sub(1);
    if (before == 1)
        delete this;
    return before - 1;
}

int32_t AAFBatchOperation::QueryInterface(const KSL::InterfaceID& iid, void** out)
{
    if (!out)
        return KSL::kResult_NoInterface;
    // Each cast selects the matching base subobject, since a void pointer can't be adjusted
    // afterwards.
    if (iid == IID_IAAFBatchOperation || iid == KSL::IID_KSLUnknown)
        *out = static_cast<IAAFBatchOperation*>(this);
    else if (iid == KSL::IID_IBatchOperation)
        *out = static_cast<KSL::IBatchOperation*>(this);
    else if (iid == KSL::IID_IThreadedQueueRequest)
        *out = static_cast<KSL::IThreadedQueueRequest*>(this);
    else {
        *out = nullptr;
        return KSL::kResult_NoInterface;
    }
    AddRef();
    return KSL::kResult_OK;
}

IAAFBatchOperation* AAFBatchOperation::GetSelfRef()
{
    AddRef();
    return this;
}

bool AAFBatchOperation::Start()
{
    if (mThreadedWorkQueue)
        kvocore::debug::InputContractViolation("mThreadedWorkQueue == NULL", "TessAAFBatchOperation", 86);
    mThreadedWorkQueue = KSL::SharedThreadedWorkQueue::Instance()->RetrieveOrCreate(3);
    if (!mThreadedWorkQueue)
        return false;
    bool queued = mThreadedWorkQueue->QueueRequest(static_cast<KSL::IThreadedQueueRequest*>(this));
    mQueued.store(queued);
    return queued;
}

int32_t AAFBatchOperation::Cancel()
{
    mCancel.exchange(1);
    // Without a queued run nothing would set mDone, and the loop below would never end.
    if (!mQueued.load())
        return mDone.load();
    while (mDone.load() == 0)
        win::Sleep(1);
    return mDone.load();
}

int32_t AAFBatchOperation::RunWork(ProgressReporter&)
{
    return kConversionFailed;
}

void AAFBatchOperation::Run()
{
    // An exception from the work ends as a failure, so the done flag is still set and a waiting
    // Cancel returns.
    int32_t result = kConversionFailed;
    {
        // This block closes the scope and the reporter, which both use mCancel, before mDone lets
        // a waiting thread go on.
        Dialogs::WorkerCancelScope scope(&mCancel);
        ProgressReporter reporter(mStation, &mCancel);
        try {
            result = RunWork(reporter);
        } catch (...) {
            result = kConversionFailed;
        }
    }
    // Stored before the atomic mDone, so a thread that sees the flag set also sees this result.
    mResult = result;
    mDone.exchange(1);
    KSL::StationUtils::PostMessageToUIThread(mStation, KSL::OperationCompleteMessage(), false);
}

} // namespace TessAAF
