/*
 * Plays the host for the entry tests within the same process. A record from MakeRecord leads to
 * the host table, from there to the basic suite, and that hands out the callbacks for project
 * bytes and dialogs. The callbacks share one global Host, whose fields script refusals and answers
 * and record what arrived. The progress dialog starts the operation and serves the user-interface
 * queue on the calling thread until completion is reported, so the worker's own dialogs run nested
 * inside it. Reset comes before MakeRecord, because a record points to the current Host.
 */
#include "FakeHost.h"
#include "Platform/KSLMessaging.h"
#include "Platform/KSLThreads.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace fakehost {

namespace {

Host* gHost = nullptr;

// The call is counted before the refusal check, so a refused call shows in writeCalls while its
// bytes are not kept.
int WriteProjectBytes(void*, uint32_t count, const void* buffer)
{
    Host& h = TheHost();
    int call = h.writeCalls++;
    if (call == h.failWriteAtCall)
        return 1;
    auto* p = static_cast<const unsigned char*>(buffer);
    h.received.insert(h.received.end(), p, p + count);
    return 0;
}

// Capacity of the latest record's buffer, kept here because the read callback is not told it.
uint32_t gBufferSize = 0;

int ReadProjectBytes(void*, uint8_t* more, uint32_t* count, void* buffer)
{
    Host& h = TheHost();
    int call = h.readCalls++;
    *count = 0;
    if (call == h.failReadAtCall) {
        *more = 0;
        return -1;
    }
    // A chunk of 0 means as much as fits. The amount is then cut to what is left and to the
    // buffer: chunk 100 with a buffer of 64 gives 64.
    uint32_t n = h.chunk ? h.chunk : gBufferSize;
    n = static_cast<uint32_t>(std::min<size_t>(n, h.project.size() - h.readPos));
    n = std::min(n, gBufferSize);
    std::memcpy(buffer, h.project.data() + h.readPos, n);
    // Advances by the bytes copied; overdeliver raises only the reported count, to try a caller
    // with a count that is too large.
    h.readPos += n;
    *count = n + h.overdeliver;
    *more = h.readPos < h.project.size() ? 1 : 0;
    return 0;
}

class ProgressListener : public KSL::Listener {
public:
    void HandleMessage(const KSL::Message& m) override
    {
        if (m.GetType() == KSL::OperationCompleteMessage::Type())
            done = true;
        else if (m.GetType() == KSL::UpdateOperationProgressMessage::Type()) {
            progress.push_back(static_cast<const KSL::UpdateOperationProgressMessage&>(m).GetProgress());
            // Tested after the value is stored, so the hook runs once, inside message handling.
            if (progress.size() == 1 && onFirstProgress)
                onFirstProgress();
        }
    }
    std::function<void()> onFirstProgress;
    bool done = false;
    std::vector<float> progress;
};

int RunProgress(Host& h, IAAFProgressDialogDataExchange* d, DialogRecord& rec)
{
    auto op = KSL::RefPtr<KSL::IBatchOperation>::Adopt(d->GetOperation());
    if (!op)
        return -1;
    h.progressTitle = d->GetTitle();
    h.operationTitle = op->GetTitle();
    rec.title = h.progressTitle;
    if (!h.startOperation)
        return 0;
    ProgressListener listener;
    const auto station = op->GetStationID();
    // Registered before Start so that no message is missed. The listener lives on the stack, so
    // both exits below remove it.
    KSL::StationUtils::AddListener(station, &listener);
    std::thread canceller;
    auto cancel = [&] {
        // A blocking cancel holds up this thread; the other kind gets its own thread, which keeps
        // its own reference to the operation, so the queue is still served.
        if (h.cancelBlocksLoop)
            (void)op->Cancel();
        else if (!canceller.joinable())
            canceller = std::thread([op] { (void)op->Cancel(); });
    };
    if (h.cancelBeforeStart)
        cancel();
    if (h.cancelOnFirstProgress && h.cancelBlocksLoop)
        listener.onFirstProgress = cancel; // blocks in the handler: nothing else is served meanwhile
    if (!op->Start()) {
        KSL::StationUtils::RemoveListener(station, &listener);
        // Destroying a joinable std::thread would end the process.
        if (canceller.joinable())
            canceller.join();
        return -1;
    }
    bool cancelled = false;
    // A cancel does not end the loop; the operation must still report completion.
    while (!listener.done) {
        KSL::UIMessageQueue::ServeMessages(5);
        if (h.cancelOnFirstProgress && !h.cancelBlocksLoop && !cancelled && !listener.progress.empty()) {
            cancelled = true;
            cancel();
        }
    }
    if (canceller.joinable())
        canceller.join();
    KSL::StationUtils::RemoveListener(station, &listener);
    h.progress = listener.progress;
    return 0;
}

// Picks the dialog by the interface the object supports, not by its id. An object with none of
// them is recorded and gives -1.
int RunDialog(const char* id, KSL::KSLUnknown* object)
{
    Host& h = TheHost();
    DialogRecord rec;
    rec.id = id;
    int r = 0;
    if (auto d = KSL::QueryAs<IAAFProgressDialogDataExchange>(object, IID_IAAFProgressDialogDataExchange)) {
        h.dialogs.push_back(rec);
        // An index, not a reference: nested dialogs may be added during the run and move the
        // vector's elements.
        size_t at = h.dialogs.size() - 1;
        r = RunProgress(h, d.Get(), rec);
        h.dialogs[at] = rec;
        return r;
    }
    if (auto d = KSL::QueryAs<IAAFMessageBoxDataExchange>(object, IID_IAAFMessageBoxDataExchange)) {
        rec.title = d->GetTitle();
        rec.text = d->GetText();
        rec.kind = d->GetKind();
        h.dialogs.push_back(rec);
        if (h.throwInDialog)
            throw std::runtime_error("dialog failed");
        // 0 leaves the object's result as it was.
        if (h.questionAnswer)
            d->SetResult(h.questionAnswer > 0 ? kMessageBoxResult_Yes : 3);
    } else if (auto d = KSL::QueryAs<IAAFLogDialogDataExchange>(object, IID_IAAFLogDialogDataExchange)) {
        rec.title = d->GetTitle();
        rec.text = d->GetMessage();
        rec.log = d->GetLogText();
        rec.path = d->GetFilePath();
        h.dialogs.push_back(rec);
        if (h.throwInDialog)
            throw std::runtime_error("dialog failed");
    } else if (auto d = KSL::QueryAs<IAAFExportSettingsDataExchange>(object, IID_IAAFExportSettingsDataExchange)) {
        h.dialogs.push_back(rec);
        d->SetLegacyFormat(h.legacy);
        d->SetEmbedAudio(h.embedAudio);
        d->SetCancelled(h.confirmSettings ? 0 : 1);
    } else if (auto d = KSL::QueryAs<IAAFSaveFileDialogDataExchange>(object, IID_IAAFSaveFileDialogDataExchange)) {
        rec.title = d->GetTitle();
        rec.path = d->GetPath();
        rec.filters = d->GetFilterList();
        rec.extension = d->GetDefaultExtension();
        h.dialogs.push_back(rec);
        // An empty path stands for a dialog closed without a choice.
        if (!h.savePath.empty())
            d->SetPath(h.savePath);
    } else {
        h.dialogs.push_back(rec);
        return -1;
    }
    return r;
}

const tess::ProjectConverterSuite kConverter{&WriteProjectBytes, &ReadProjectBytes};
const tess::PrivateDialogSuite kDialogSuite{&RunDialog};

int RequestSuite(const char* name, int version, const void** out)
{
    Host& h = TheHost();
    *out = nullptr;
    if (std::strcmp(name, tess::kProjectConverterSuiteName) == 0 && version == 1 && !h.refuseConverterSuite)
        *out = &kConverter;
    if (std::strcmp(name, tess::kPrivateDialogSuiteName) == 0 && version == 1 && !h.refuseDialogSuite)
        *out = &kDialogSuite;
    return *out ? 0 : -1;
}

const tess::BasicSuite kBasic{&RequestSuite};

const tess::BasicSuite* GetBasicSuite()
{
    return TheHost().nullBasicSuite ? nullptr : &kBasic;
}

const tess::HostTable kTable{&GetBasicSuite};

} // namespace

int Host::Count(const std::string& id) const
{
    return static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(), [&](auto& d) { return d.id == id; }));
}

// Returns the first match. The pointer is valid until another dialog is recorded or the host is
// reset.
const DialogRecord* Host::Find(const std::string& id) const
{
    for (auto& d : dialogs)
        if (d.id == id)
            return &d;
    return nullptr;
}

Host& TheHost()
{
    if (!gHost)
        gHost = new Host;
    return *gHost;
}

void Reset()
{
    delete gHost;
    gHost = new Host;
    // Makes the calling test thread the main thread, on which the progress loop then serves
    // messages.
    KSL::ThreadManager::SetMainThread();
}

// The record borrows the path and the buffer, so both must outlive it and the buffer must not be
// resized.
tess::ConverterImportRecord MakeRecord(const std::u16string& path, std::vector<unsigned char>& buffer)
{
    tess::ConverterImportRecord r{};
    r.hostHandle = &TheHost();
    r.path = path.c_str();
    r.buffer = buffer.data();
    r.bufferSize = static_cast<int32_t>(buffer.size());
    r.host = &kTable;
    gBufferSize = static_cast<uint32_t>(buffer.size());
    return r;
}

} // namespace fakehost
