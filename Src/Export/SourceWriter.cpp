/*
 * Writes the media sources one by one, on a helper thread or, if none was started, inside Finish.
 * While the helper runs, the two threads share only atomics: mSteps carries progress out and mStop
 * asks for an end. The result, error and held messages are plain members, read only after the
 * join.
 */
#include "Export/SourceWriter.h"

#include <system_error>
#include <utility>

#include "Core/ConversionLog.h"
#include "Core/ProgressReporter.h"
#include "Export/TessAAFExporter.h"

namespace TessAAFExport {

SourceWriter::SourceWriter(Exporter& converter, ProgressReporter* reporter)
    : mConverter(converter), mReporter(reporter)
{
}

SourceWriter::~SourceWriter()
{
    // Set before the join, so the wait lasts for one source at most; destroying a joinable
    // std::thread would terminate the program.
    mStop = true;
    if (mHelper.joinable())
        mHelper.join();
}

void SourceWriter::Start()
{
    if (mStarted)
        return;
    mStarted = true;
    try {
        mHelper = std::thread([this] {
            try {
                TessAAF::ConversionLogHold hold(mHeld);
                mOk = WriteFrom(0);
            } catch (...) {
                // An exception leaving a thread function would terminate the program, so it is
                // kept for Finish to rethrow.
                mError = std::current_exception();
                mOk = false;
            }
        });
    } catch (const std::system_error&) {
        mStarted = false; // written by Finish
    }
}

bool SourceWriter::WriteFrom(size_t next)
{
    const auto& sources = mConverter.GetMediaSources();
    const size_t step = sources.size() / 10;
    for (size_t i = next; i < sources.size(); ++i) {
        if (mStop)
            return false;
        if (mConverter.WriteSource(*sources[i]) < 0)
            TessAAF::AppendToConversionLog(TessAAF::Msg::CantWriteMediaSource, sources[i]->GetName());
        if (step > 0 && i % step == 0) {
            ++mSteps;
            if (mReporter && mReporter->IsCancelled())
                return false;
        }
    }
    return true;
}

void SourceWriter::PostProgress()
{
    for (const size_t reached = mSteps; mPosted < reached; ++mPosted)
        if (mReporter)
            mReporter->AddProgress(0.01f);
}

bool SourceWriter::Finish()
{
    if (mHelper.joinable())
        mHelper.join();
    else if (!mStarted)
        mOk = WriteFrom(0);
    // A second Finish then writes nothing again.
    mStarted = true;
    if (mError)
        std::rethrow_exception(std::exchange(mError, nullptr));
    TessAAF::ConversionLog() += mHeld;
    mHeld.clear();
    PostProgress();
    return mOk;
}

} // namespace TessAAFExport
