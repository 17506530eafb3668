/*
 * Provides five reference-counted value holders that carry data through host interfaces: export
 * settings and the contents of the progress, log, message box and save file dialogs. Setters store
 * a value and getters hand it back, with no other action. Each Create function goes through one
 * template, which allocates the object and returns it with a single reference that the caller must
 * release. Tests can make chosen kinds of creation return null by setting a process-wide mask.
 */
#include "Host/AAFDataExchange.h"
#include "Host/HostTestHooks.h"
#include <atomic>
#include <new>

using kvocore::UTF16String;

namespace TessAAF::TestHooks {
namespace {
// Holds one bit per kind of object; 0 lets every creation go ahead.
std::atomic<unsigned> gFailingCreates{0};
}
void SetFailingCreates(unsigned mask)
{
    // Replaces the whole mask rather than adding to it, so passing 0 ends the simulated failures.
    gFailingCreates.store(mask);
}
bool CreateFails(CreateKind kind)
{
    return (gFailingCreates.load() & kind) != 0;
}
} // namespace TessAAF::TestHooks

namespace {

// The counted part shared by the five classes: AddRef, Release, QueryInterface for the class's own
// interface and KSL::KSLUnknown.
template <class Interface, const KSL::InterfaceID& kIID>
class DataExchange : public Interface {
public:
    // The atomic add returns the count before it, hence the added 1.
    uint32_t AddRef() override { return mRefs.fetch_add(1) + 1; }
    uint32_t Release() override
    {
        // The decision rests on the value this call took the count down from. Reading the counter
        // again could let two threads both see zero, or none act.
        uint32_t before = mRefs.fetch_sub(1);
        if (before == 1)
            delete this;
        // Computed from the local copy, because the object may no longer exist here.
        return before - 1;
    }
    // Success adds a reference that the caller must release. An unknown id sets the output to
    // null, and a null output pointer is refused before anything is written.
    int32_t QueryInterface(const KSL::InterfaceID& iid, void** out) override
    {
        if (!out)
            return KSL::kResult_NoInterface;
        if (iid == kIID || iid == KSL::IID_KSLUnknown) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return KSL::kResult_OK;
        }
        *out = nullptr;
        return KSL::kResult_NoInterface;
    }
    // The returned pointer carries its own reference, to be released like one from QueryInterface.
    Interface* GetSelfRef() override
    {
        AddRef();
        return this;
    }

protected:
    // Overrides a virtual destructor, so the delete in Release also runs the derived class's
    // destructor; the progress holder needs that to let go of its operation. Being protected, it
    // keeps outside code from deleting through this class.
    ~DataExchange() override = default;

private:
    // Starts at 0: a new object belongs to nobody until CreateInstance adds the first reference.
    std::atomic<uint32_t> mRefs{0};
};

// Returns null both for a simulated failure and when memory runs out, so callers have one case to
// check.
template <class T, class Interface>
Interface* CreateInstance(TessAAF::TestHooks::CreateKind kind)
{
    if (TessAAF::TestHooks::CreateFails(kind))
        return nullptr;
    // The non-throwing form turns a failed allocation of the object into null instead of an
    // exception.
    T* object = new (std::nothrow) T();
    if (!object)
        return nullptr;
    object->AddRef();
    return object;
}

class AAFExportSettingsDataExchange final
    : public DataExchange<IAAFExportSettingsDataExchange, IID_IAAFExportSettingsDataExchange> {
public:
    void SetEmbedAudio(uint8_t v) override { mEmbedAudio = v; }
    uint8_t GetEmbedAudio() override { return mEmbedAudio; }
    void SetLegacyFormat(uint8_t v) override { mLegacyFormat = v; }
    uint8_t GetLegacyFormat() override { return mLegacyFormat; }
    void SetCancelled(uint8_t v) override { mCancelled = v; }
    uint8_t GetCancelled() override { return mCancelled; }

private:
    uint8_t mEmbedAudio = 0;
    uint8_t mLegacyFormat = 0;
    uint8_t mCancelled = 0;
};

class AAFProgressDialogDataExchange final
    : public DataExchange<IAAFProgressDialogDataExchange, IID_IAAFProgressDialogDataExchange> {
public:
    // Gives up the reference taken in SetOperation.
    ~AAFProgressDialogDataExchange() override
    {
        if (mOperation)
            mOperation->Release();
    }
    void SetTitle(const UTF16String& t) override { mTitle = t; }
    UTF16String GetTitle() override { return mTitle; }
    // The new operation is referenced before the old one is released. In the other order, setting
    // the same operation again could destroy it while it is still being stored. Null clears the
    // slot.
    void SetOperation(KSL::IBatchOperation* op) override
    {
        if (op)
            op->AddRef();
        KSL::IBatchOperation* old = mOperation;
        mOperation = op;
        if (old)
            old->Release();
    }
    // Adds a reference for the caller, who must release it; gives null when no operation is set.
    KSL::IBatchOperation* GetOperation() override
    {
        if (mOperation)
            mOperation->AddRef();
        return mOperation;
    }
    void SetFlag(uint8_t v) override { mFlag = v; }
    uint8_t GetFlag() override { return mFlag; }

private:
    UTF16String mTitle;
    KSL::IBatchOperation* mOperation = nullptr;
    uint8_t mFlag = 0;
};

class AAFLogDialogDataExchange final
    : public DataExchange<IAAFLogDialogDataExchange, IID_IAAFLogDialogDataExchange> {
public:
    void SetFilePath(const UTF16String& v) override { mFilePath = v; }
    UTF16String GetFilePath() override { return mFilePath; }
    void SetLogText(const UTF16String& v) override { mLogText = v; }
    UTF16String GetLogText() override { return mLogText; }
    void SetMessage(const UTF16String& v) override { mMessage = v; }
    UTF16String GetMessage() override { return mMessage; }
    void SetTitle(const UTF16String& v) override { mTitle = v; }
    UTF16String GetTitle() override { return mTitle; }

private:
    UTF16String mFilePath, mLogText, mMessage, mTitle;
};

class AAFMessageBoxDataExchange final
    : public DataExchange<IAAFMessageBoxDataExchange, IID_IAAFMessageBoxDataExchange> {
public:
    void SetKind(uint32_t v) override { mKind = v; }
    uint32_t GetKind() override { return mKind; }
    void SetTitle(const UTF16String& v) override { mTitle = v; }
    UTF16String GetTitle() override { return mTitle; }
    void SetText(const UTF16String& v) override { mText = v; }
    UTF16String GetText() override { return mText; }
    void SetResult(uint32_t v) override { mResult = v; }
    uint32_t GetResult() override { return mResult; }

private:
    UTF16String mTitle, mText;
    uint32_t mKind = 1;
    // A result read before SetResult is called is 1, not 0.
    uint32_t mResult = 1;
};

class AAFSaveFileDialogDataExchange final
    : public DataExchange<IAAFSaveFileDialogDataExchange, IID_IAAFSaveFileDialogDataExchange> {
public:
    void SetTitle(const UTF16String& v) override { mTitle = v; }
    UTF16String GetTitle() override { return mTitle; }
    void SetPath(const UTF16String& v) override { mPath = v; }
    UTF16String GetPath() override { return mPath; }
    void SetDefaultExtension(const UTF16String& v) override { mDefaultExtension = v; }
    UTF16String GetDefaultExtension() override { return mDefaultExtension; }
    void SetFilterList(const UTF16String& v) override { mFilterList = v; }
    UTF16String GetFilterList() override { return mFilterList; }
    void SetFlag(uint8_t v) override { mFlag = v; }
    uint8_t GetFlag() override { return mFlag; }

private:
    UTF16String mTitle, mPath, mDefaultExtension, mFilterList;
    uint8_t mFlag = 0;
};

} // namespace

using namespace TessAAF::TestHooks;

// As with the other Create functions below, the kind passed on must match the class, since it
// selects the mask bit that tests use to make this one fail.
IAAFExportSettingsDataExchange* CreateExportSettingsDataExchange()
{
    return CreateInstance<AAFExportSettingsDataExchange, IAAFExportSettingsDataExchange>(kCreate_ExportSettings);
}

IAAFProgressDialogDataExchange* CreateProgressDialogDataExchange()
{
    return CreateInstance<AAFProgressDialogDataExchange, IAAFProgressDialogDataExchange>(kCreate_Progress);
}

IAAFLogDialogDataExchange* CreateLogDialogDataExchange()
{
    return CreateInstance<AAFLogDialogDataExchange, IAAFLogDialogDataExchange>(kCreate_Log);
}

IAAFMessageBoxDataExchange* CreateMessageBoxDataExchange()
{
    return CreateInstance<AAFMessageBoxDataExchange, IAAFMessageBoxDataExchange>(kCreate_MessageBox);
}

IAAFSaveFileDialogDataExchange* CreateSaveFileDialogDataExchange()
{
    return CreateInstance<AAFSaveFileDialogDataExchange, IAAFSaveFileDialogDataExchange>(kCreate_SaveFile);
}
