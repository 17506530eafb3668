// The dialog bridge: the one way the module talks to the user.
//
// The drivers create the singleton for each import or export call and give it the basic suite;
// the reader and writer reach it, also from the worker thread, through Instance():
//
//     bool relink = TessAAF::Dialogs::Instance()->AskQuestion(title, text);
//     TessAAF::Dialogs::Instance()->ShowMessage(title, text);
//     kvocore::UTF16String path;
//     TessAAF::Dialogs::Instance()->ChooseAudioSaveFile(path, title, u"WAVE");
//
// A request from a worker thread is posted to the user-interface thread, and the worker waits until
// it was answered or until the running operation is cancelled, when the dialog's default answer
// stands (a question: No; a save-file dialog: no path).
#pragma once
#include "Core/ExportSettings.h"
#include "Platform/KSLMessaging.h"
#include "Platform/KSLUnknown.h"
#include "Platform/TessaronSuites.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace TessAAF {

using kvocore::UTF16String;

class RunDialogOnMainThreadMessage;

class Dialogs : public KSL::Listener {
public:
    // The singleton, created on first use.
    static Dialogs* Instance();
    // Deletes the singleton (nothing when there is none).
    static void DestroyInstance();
    // The singleton when it exists, else null.
    static Dialogs* Existing();

    void SetBasicSuite(const tess::BasicSuite* suite) { mBasicSuite = suite; }
    const tess::BasicSuite* GetBasicSuite() const { return mBasicSuite; }
    const KSL::ImmutableString& GetStationID() const { return mStation; }

    // Returned by RunDialog when a worker stopped waiting because its operation was cancelled; the
    // dialog was not shown and the object keeps its initial values.
    static constexpr int kDialogAbandoned = -2;

    // Runs a dialog. On the user-interface thread through the private dialog suite (its result,
    // -1 when the suite is refused); on another thread by posting a request to station and waiting
    // until it was served (the counter, 1) or abandoned. A null basic suite violates
    // "inBasicSuite != NULL".
    static int RunDialog(const tess::BasicSuite* basicSuite, const char* dialogID, KSL::KSLUnknown* dataExchange,
                         const KSL::ImmutableString& station);

    uint32_t RunMessageBox(const tess::BasicSuite* basicSuite, uint32_t kind, const UTF16String& title,
                           const UTF16String& text, const KSL::ImmutableString& station);
    // A notice with one button.
    void ShowMessage(const UTF16String& title, const UTF16String& text);
    // A Yes/No question; true for Yes.
    bool AskQuestion(const UTF16String& title, const UTF16String& text);

    // The import under the progress dialog: the operation's result, -1 without the host module
    // object (no dialog), -100 when the operation could not be started.
    int32_t RunImportProgress(const UTF16String& projectPath, const UTF16String& aafPath);
    int32_t RunExportProgress(const UTF16String& displayName, const UTF16String& projectPath,
                              const UTF16String& aafPath, const ExportSettings& settings);
    // True when the settings dialog was confirmed; fills settings.
    bool RunExportSettings(ExportSettings& settings);
    void ShowImportLog(const UTF16String& aafPath, const UTF16String& log);
    void ShowExportLog(const UTF16String& destinationPath, const UTF16String& log);
    // The save-file dialog for extracted audio ("WAVE", "AIFC" or other); returns out, empty when
    // the user chose nothing.
    UTF16String& ChooseAudioSaveFile(UTF16String& out, const UTF16String& title, const UTF16String& formatText);

    void HandleMessage(const KSL::Message& message) override;

    // Marks the calling worker thread as running an operation with this cancel flag, so that its
    // dialog waits end when the flag is raised.
    class WorkerCancelScope {
    public:
        explicit WorkerCancelScope(const std::atomic<int32_t>* cancelFlag);
        ~WorkerCancelScope();
        WorkerCancelScope(const WorkerCancelScope&) = delete;
        WorkerCancelScope& operator=(const WorkerCancelScope&) = delete;

    private:
        const std::atomic<int32_t>* mPrevious;
    };

    // Test hook: while set, RunDialog calls the responder directly on the calling thread in place
    // of the host's dialog suite (readers and writers can be tested without a host).
    using Responder = void (*)(const char* dialogID, KSL::KSLUnknown* dataExchange);
    static void SetResponderForTesting(Responder responder);

private:
    Dialogs();
    ~Dialogs() override;
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    // Serves a worker's request on the user-interface thread; the request's counter is raised
    // even when the dialog throws. A null counter violates "ioDialogDone != NULL".
    void RunDialogOnMainThread(std::atomic<int32_t>* ioDialogDone, RunDialogOnMainThreadMessage& message);

    const tess::BasicSuite* mBasicSuite = nullptr;
    KSL::ImmutableString mStation;
};

// The message a worker posts to ask the user-interface thread for a dialog.
class RunDialogOnMainThreadMessage : public KSL::Message {
public:
    struct Request;
    static uint32_t Type();
    explicit RunDialogOnMainThreadMessage(std::shared_ptr<Request> request);
    KSL::Message* Clone() const override { return new RunDialogOnMainThreadMessage(*this); }
    const std::shared_ptr<Request>& GetRequest() const { return mRequest; }

private:
    std::shared_ptr<Request> mRequest;
};

} // namespace TessAAF
