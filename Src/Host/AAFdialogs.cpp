/*
 * Puts up the module's dialogs on the user-interface thread, whichever thread asks. The typed
 * helpers fill a data-exchange object, pass it to RunDialog and read the answer back from that
 * object. RunDialog calls the host's dialog suite directly on the user-interface thread; elsewhere
 * it posts a shared request to the station and polls until HandleMessage has served it or the
 * thread's cancel flag lets it give up. The basic suite must be set before a helper is used,
 * unless a test responder stands in.
 */
#include "Host/AAFdialogs.h"
#include "Core/ConversionResults.h"
#include "Host/AAFDataExchange.h"
#include "Core/ConversionLog.h"
#include "Core/UserQuestions.h"
#include "Host/ModuleGlobals.h"
#include "Host/TessAAFBatchOperation.h"
#include "Platform/KSLException.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/KSLThreads.h"
#include "Platform/WinCompat.h"
#include "Platform/kvoContract.h"

namespace TessAAF {

namespace {

// Owned here: created by Instance() and deleted by DestroyInstance(). It is a plain pointer
// without a lock, so creation and destruction must not overlap with its use on a worker.
Dialogs* gInstance = nullptr;

// The reader's and the writer's questions and notices, answered by the bridge while it exists.
class BridgeQuestions final : public UserQuestions {
public:
    bool AskQuestion(const UTF16String& title, const UTF16String& text) override
    {
        // Existing() rather than Instance(), so that a late question cannot create a new bridge
        // that has no basic suite.
        if (Dialogs* dialogs = Dialogs::Existing())
            return dialogs->AskQuestion(title, text);
        return false;
    }

    UTF16String ChooseAudioSaveFile(const UTF16String& title, const UTF16String& format) override
    {
        UTF16String path;
        if (Dialogs* dialogs = Dialogs::Existing())
            dialogs->ChooseAudioSaveFile(path, title, format);
        return path;
    }

    void ShowMessage(const UTF16String& title, const UTF16String& text) override
    {
        if (Dialogs* dialogs = Dialogs::Existing())
            dialogs->ShowMessage(title, text);
    }
};

BridgeQuestions gBridgeQuestions;
// Atomic because RunDialog reads it on whichever thread asks for a dialog.
std::atomic<Dialogs::Responder> gResponder{nullptr};
// Kept per thread, so a flag set by one worker does not end another thread's waits. Null means
// that a wait cannot be cancelled.
thread_local const std::atomic<int32_t>* tWorkerCancelFlag = nullptr;

// States of a worker's request.
enum : int32_t { kPending = 0, kServing = 1, kAbandoned = 2, kServed = 3 };

// Takes over the one reference a factory hands out, so the object is released on each way out,
// exceptions included. A null from the factory becomes an exception here, and callers need no
// check.
template <class T>
KSL::RefPtr<T> Own(T* created)
{
    if (!created)
        throw KSL::NullInterfaceException();
    return KSL::RefPtr<T>::Adopt(created);
}

} // namespace

// What a worker's request carries. It is shared by the worker and the posted message, so a worker
// that stops waiting (cancel) leaves nothing dangling; the data-exchange object is held counted.
struct RunDialogOnMainThreadMessage::Request {
    // Raised once, after serving. The waiting worker returns this value, hence the 1 for a served
    // request.
    std::atomic<int32_t> done{0};
    // Leaves kPending by compare-exchange: to kServing on the user-interface thread or to
    // kAbandoned on the worker. One side wins, so an abandoned dialog is not shown and a dialog
    // being shown is not abandoned.
    std::atomic<int32_t> state{kPending};
    // A copy, since the caller's string may be gone when an abandoned message is finally handled.
    std::string dialogID;
    // Carries a reference of its own, taken in RunDialog and given back by the destructor, on
    // whichever thread drops the request last.
    KSL::KSLUnknown* dataExchange = nullptr;

    ~Request()
    {
        if (dataExchange)
            dataExchange->Release();
    }
};

uint32_t RunDialogOnMainThreadMessage::Type()
{
    // Zero stands for not yet computed. Two threads may both compute the value at first, which
    // does no harm as both hash the same name.
    static std::atomic<uint32_t> type{0};
    uint32_t t = type.load();
    if (t == 0) {
        t = KSL::HashMessageTypeNameToMessageID("TessAAF::RunDialogOnMainThreadMessage");
        type.store(t);
    }
    return t;
}

RunDialogOnMainThreadMessage::RunDialogOnMainThreadMessage(std::shared_ptr<Request> request)
    : KSL::Message(Type()), mRequest(std::move(request))
{
}

// Remembers the flag that was in force, so scopes can be nested. The scope must end on the thread
// that opened it, because the flag is thread-local.
Dialogs::WorkerCancelScope::WorkerCancelScope(const std::atomic<int32_t>* cancelFlag)
    : mPrevious(tWorkerCancelFlag)
{
    tWorkerCancelFlag = cancelFlag;
}

Dialogs::WorkerCancelScope::~WorkerCancelScope()
{
    tWorkerCancelFlag = mPrevious;
}

void Dialogs::SetResponderForTesting(Responder responder)
{
    gResponder.store(responder);
}

Dialogs::Dialogs() : mStation(KSL::StationRegistry::RegisterUniqueStation())
{
    KSL::StationUtils::AddListener(mStation, this);
}

Dialogs::~Dialogs()
{
    // Stops listening before the station is disposed of, the reverse of the constructor's order.
    KSL::StationUtils::RemoveListener(mStation, this);
    KSL::StationRegistry::DisposeStation(mStation);
}

Dialogs* Dialogs::Instance()
{
    if (!gInstance) {
        gInstance = new Dialogs();
        // From here on the questions of the reader and the writer reach this bridge through the
        // adapter.
        SetUserQuestions(&gBridgeQuestions);
    }
    return gInstance;
}

Dialogs* Dialogs::Existing()
{
    return gInstance;
}

void Dialogs::DestroyInstance()
{
    // Withdraws the adapter only while it is still the registered one; another handler installed
    // since then stays in place.
    if (GetUserQuestions() == &gBridgeQuestions)
        SetUserQuestions(nullptr);
    delete gInstance;
    gInstance = nullptr;
}

int Dialogs::RunDialog(const tess::BasicSuite* basicSuite, const char* dialogID, KSL::KSLUnknown* dataExchange,
                       const KSL::ImmutableString& station)
{
    // Comes before the checks and the thread test, so a responder needs neither a suite nor a
    // station. It returns 1, as a served request does.
    if (Responder responder = gResponder.load()) {
        responder(dialogID, dataExchange);
        return 1;
    }
    if (!basicSuite)
        kvocore::debug::InputContractViolation("inBasicSuite != NULL", "AAFdialogs", 81);
    if (!dataExchange)
        throw KSL::NullInterfaceException();

    // This branch also ends a worker's request, as RunDialogOnMainThread calls RunDialog again on
    // this thread. Posting from here would wait for a message that this same thread has to handle.
    if (KSL::ThreadManager::CurrentThreadIsMainThread()) {
        const void* suite = nullptr;
        if (!basicSuite->RequestSuite ||
            basicSuite->RequestSuite(tess::kPrivateDialogSuiteName, tess::kPrivateDialogSuiteVersion, &suite) != 0 ||
            !suite)
            return -1;
        auto* dialogs = static_cast<const tess::PrivateDialogSuite*>(suite);
        if (!dialogs->RunDialog)
            return -1;
        return dialogs->RunDialog(dialogID, dataExchange);
    }

    auto request = std::make_shared<RunDialogOnMainThreadMessage::Request>();
    request->dialogID = dialogID ? dialogID : "";
    // The request needs its own reference: after a cancel the caller may release the object while
    // the message is still queued.
    dataExchange->AddRef();
    request->dataExchange = dataExchange;
    const std::atomic<int32_t>* cancel = tWorkerCancelFlag;
    KSL::StationUtils::PostMessageToUIThread(station, RunDialogOnMainThreadMessage(request), false);
    while (request->done.load() == 0) {
        if (cancel && cancel->load() > 0) {
            // Set anew on each round, because a failed exchange overwrites it with the state it
            // found.
            int32_t expected = kPending;
            // If the exchange fails, the dialog is already being served, and the loop goes on
            // until done is raised, despite the cancel.
            if (request->state.compare_exchange_strong(expected, kAbandoned))
                return kDialogAbandoned; // never shown: the object keeps its defaults
            // Being served right now: the user's answer is on its way.
        }
        win::Sleep(3);
    }
    return request->done.load();
}

void Dialogs::RunDialogOnMainThread(std::atomic<int32_t>* ioDialogDone, RunDialogOnMainThreadMessage& message)
{
    if (!ioDialogDone)
        kvocore::debug::InputContractViolation("ioDialogDone != NULL", "AAFdialogs", 376);
    auto& request = *message.GetRequest();
    int32_t expected = kPending;
    if (!request.state.compare_exchange_strong(expected, kServing))
        return; // the worker stopped waiting
    // Raises the counter on each way out, an exception included; otherwise the worker would poll
    // on. The state is set first, so a worker that sees done also finds kServed.
    struct RaiseOnExit {
        RunDialogOnMainThreadMessage::Request& r;
        ~RaiseOnExit()
        {
            r.state.store(kServed);
            r.done.fetch_add(1);
        }
    } raise{request};
    // The suite's result is dropped here and the worker gets the counter instead, so answers have
    // to be read from the data-exchange object.
    RunDialog(mBasicSuite, request.dialogID.c_str(), request.dataExchange, mStation);
}

void Dialogs::HandleMessage(const KSL::Message& message)
{
    if (message.GetType() != RunDialogOnMainThreadMessage::Type())
        return;
    // The type check above makes the downcast valid. The cast removes const because the serving
    // method takes the message by plain reference.
    auto& m = const_cast<RunDialogOnMainThreadMessage&>(static_cast<const RunDialogOnMainThreadMessage&>(message));
    if (!m.GetRequest())
        return;
    try {
        RunDialogOnMainThread(&m.GetRequest()->done, m);
    } catch (...) {
        // The worker has its answer (the object's defaults); nothing may escape into the host's loop.
    }
}

uint32_t Dialogs::RunMessageBox(const tess::BasicSuite* basicSuite, uint32_t kind, const UTF16String& title,
                                const UTF16String& text, const KSL::ImmutableString& station)
{
    auto box = Own(CreateMessageBoxDataExchange());
    box->SetKind(kind);
    box->SetTitle(title);
    box->SetText(text);
    (void)RunDialog(basicSuite, kAAFMessageBoxDialogID, box.Get(), station);
    // The answer comes from the object, not from RunDialog, so an abandoned box yields the result
    // it was created with.
    return box->GetResult();
}

void Dialogs::ShowMessage(const UTF16String& title, const UTF16String& text)
{
    (void)RunMessageBox(mBasicSuite, kMessageBoxKind_Notice, title, text, mStation);
}

bool Dialogs::AskQuestion(const UTF16String& title, const UTF16String& text)
{
    // Any result other than Yes counts as No, including that of a box that was not shown.
    return RunMessageBox(mBasicSuite, kMessageBoxKind_Question, title, text, mStation) == kMessageBoxResult_Yes;
}

int32_t Dialogs::RunImportProgress(const UTF16String& projectPath, const UTF16String& aafPath)
{
    auto progress = Own(CreateProgressDialogDataExchange());
    const UTF16String text = LocalizedText(Msg::ImportingAAF);
    progress->SetFlag(0);
    UTF16String title;
    FormatWithFileName(title, text, aafPath);
    progress->SetTitle(title);

    // The import operation needs the module's path, so without a module the method ends before a
    // dialog appears.
    KSL::Module* module = HostModule();
    if (!module)
        return kConversionNoHostModule;

    auto operation = Own(CreateImportAAFOperation(aafPath, projectPath, module->GetPath()));
    auto batch = KSL::QueryAs<KSL::IBatchOperation>(operation.Get(), KSL::IID_IBatchOperation);
    if (!batch)
        throw KSL::NullInterfaceException();
    progress->SetOperation(batch.Get());
    // Drops the local reference; operation still keeps the object alive while the dialog runs.
    batch.Reset();
    RunDialog(mBasicSuite, kAAFProgressDialogID, progress.Get(), mStation);
    // Detaches the operation from the dialog object before the outcome is read from the operation
    // itself.
    progress->SetOperation(nullptr);
    return operation->GetResult();
}

int32_t Dialogs::RunExportProgress(const UTF16String& displayName, const UTF16String& projectPath,
                                   const UTF16String& aafPath, const ExportSettings& settings)
{
    auto progress = Own(CreateProgressDialogDataExchange());
    const UTF16String text = LocalizedText(Msg::ExportingProject);
    UTF16String title;
    // The title shows the display name, not aafPath, which the export driver points at a working
    // file.
    FormatWithFileName(title, text, displayName);
    progress->SetTitle(title);
    progress->SetFlag(0);

    auto operation = Own(CreateExportAAFOperation(projectPath, aafPath, settings));
    auto batch = KSL::QueryAs<KSL::IBatchOperation>(operation.Get(), KSL::IID_IBatchOperation);
    if (!batch)
        throw KSL::NullInterfaceException();
    progress->SetOperation(batch.Get());
    batch.Reset();
    RunDialog(mBasicSuite, kAAFProgressDialogID, progress.Get(), mStation);
    progress->SetOperation(nullptr);
    return operation->GetResult();
}

bool Dialogs::RunExportSettings(ExportSettings& settings)
{
    auto dialog = Own(CreateExportSettingsDataExchange());
    // An abandoned dialog leaves settings untouched. A cancelled one still fills them below, so
    // callers should use them only when the result is true.
    if (RunDialog(mBasicSuite, kAAFExportSettingsDialogID, dialog.Get(), mStation) == kDialogAbandoned)
        return false;
    settings.SetEmbedAudio(dialog->GetEmbedAudio() != 0);
    settings.SetLegacyFormat(dialog->GetLegacyFormat() != 0);
    return dialog->GetCancelled() == 0;
}

namespace {
void ShowLog(Dialogs& d, const char* textKey, const char* titleKey, const UTF16String& path, const UTF16String& log)
{
    const UTF16String message = FormatMessage(textKey, path);
    const UTF16String title = LocalizedText(titleKey);
    auto dialog = Own(CreateLogDialogDataExchange());
    dialog->SetFilePath(path);
    dialog->SetLogText(log);
    dialog->SetMessage(message);
    dialog->SetTitle(title);
    Dialogs::RunDialog(d.GetBasicSuite(), kAAFErrorLogDialogID, dialog.Get(), d.GetStationID());
}
} // namespace

void Dialogs::ShowImportLog(const UTF16String& aafPath, const UTF16String& log)
{
    ShowLog(*this, Msg::ImportLogText, Msg::ImportLogDialogTitle, aafPath, log);
}

void Dialogs::ShowExportLog(const UTF16String& destinationPath, const UTF16String& log)
{
    ShowLog(*this, Msg::ExportLogText, Msg::ExportLogDialogTitle, destinationPath, log);
}

UTF16String& Dialogs::ChooseAudioSaveFile(UTF16String& out, const UTF16String& title, const UTF16String& formatText)
{
    UTF16String label, pattern, extension;
    if (formatText == u"WAVE") {
        label = LocalizedText(Msg::ExportWAVFileFilter);
        pattern = u"*.wav";
        extension = u".wav";
    } else if (formatText == u"AIFC") {
        label = LocalizedText(Msg::ExportAIFFileFilter);
        pattern = u"*.aif";
        extension = u".aif";
    } else {
        // An unknown format lists all files but still proposes an .aif name.
        label = LocalizedText(Msg::ExportAllFileFilter);
        pattern = u"*.*";
        extension = u".aif";
    }
    // Builds a label and pattern pair, each ended by a null, with one more null to end the list:
    // for WAVE the label, \0, *.wav, \0, \0. The nulls are appended singly because a literal would
    // stop at the first one.
    UTF16String filters = label;
    filters.push_back(u'\0');
    filters += pattern;
    filters.push_back(u'\0');
    filters.push_back(u'\0');

    auto dialog = Own(CreateSaveFileDialogDataExchange());
    dialog->SetTitle(title);
    dialog->SetFilterList(filters);
    dialog->SetDefaultExtension(extension);
    // For WAVE this proposes Extracted_AAF_Audio.wav.
    dialog->SetPath(u"Extracted_AAF_Audio" + extension);
    if (RunDialog(mBasicSuite, kAAFSaveFileDialogID, dialog.Get(), mStation) == kDialogAbandoned)
        out.clear(); // the operation was cancelled: nothing is to be written
    else
        out = dialog->GetPath();
    return out;
}

} // namespace TessAAF
