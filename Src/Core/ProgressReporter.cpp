/*
 * Reads the shared cancel flag and posts progress to the UI thread, keeping the last value for
 * AddProgress to build on.
 */
#include "Core/ProgressReporter.h"
#include "Platform/KSLMessaging.h"

bool ProgressReporter::IsCancelled() const
{
    return mCancelFlag && mCancelFlag->load() > 0;
}

void ProgressReporter::SetProgress(float value)
{
    if (!mStation.empty())
        KSL::StationUtils::PostMessageToUIThread(mStation, KSL::UpdateOperationProgressMessage(value), false);
    mProgress = value;
}
