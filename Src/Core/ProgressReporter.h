// The running operation's progress handle: station, current progress, shared cancel flag.
#pragma once
#include "Platform/KSLString.h"
#include <atomic>
#include <cstdint>

class ProgressReporter {
public:
    // station: where the progress messages go (an empty station posts nothing).
    // cancelFlag: the operation's cancel flag, read atomically; null means never cancelled.
    ProgressReporter(KSL::ImmutableString station, const std::atomic<int32_t>* cancelFlag)
        : mStation(std::move(station)), mCancelFlag(cancelFlag) {}

    // True once the flag is above 0.
    bool IsCancelled() const;
    // Posts an UpdateOperationProgressMessage with value, then keeps it as the current progress.
    // Values are neither clamped nor ordered.
    void SetProgress(float value);
    void AddProgress(float step) { SetProgress(mProgress + step); }
    float GetProgress() const { return mProgress; }

private:
    KSL::ImmutableString mStation;
    float mProgress = 0.0f;
    const std::atomic<int32_t>* mCancelFlag;
};
