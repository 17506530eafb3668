// The export run's writing of the media sources: WriteSource for each in turn, a warning for one
// that cannot be written, 0.01 progress at every tenth of the list and a cancel seen there. Once
// the sources are converted it runs on a helper thread while the worker converts the sequences;
// its messages are held back and join the log after the conversion's, and its progress is posted
// by the worker, so that the log and the progress read as when the sources are written after.
#pragma once
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>

#include "Platform/kvoString.h"

class ProgressReporter;

namespace TessAAFExport {

class Exporter;

class SourceWriter {
public:
    SourceWriter(Exporter& converter, ProgressReporter* reporter);
    // Stops the helper after the source it is writing and waits for it.
    ~SourceWriter();
    SourceWriter(const SourceWriter&) = delete;
    SourceWriter& operator=(const SourceWriter&) = delete;

    // Starts writing the converter's media sources, which must not change from now on; on the
    // calling thread at Finish when no helper thread can be started.
    void Start();
    // Posts the progress steps the helper has reached (on the worker, between its own steps).
    void PostProgress();
    // Writes what is left (all of it when not started), then appends the held messages to the log
    // and posts the remaining progress; false when the user cancelled.
    bool Finish();

private:
    // Writes the sources from next on; false at a cancel or a stop.
    bool WriteFrom(size_t next);

    Exporter& mConverter;
    ProgressReporter* mReporter;
    std::atomic<bool> mStop{false};
    std::atomic<size_t> mSteps{0};
    size_t mPosted = 0;
    bool mStarted = false;
    bool mOk = true;
    std::exception_ptr mError;
    kvocore::UTF16String mHeld;
    std::thread mHelper;
};

} // namespace TessAAFExport
