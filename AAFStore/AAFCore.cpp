// The interface layer's core: results, ids, the loader, files, the type test, interface objects
// and the handles behind them.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <typeinfo>
#include "AAFStore/AAFImpl.h"

namespace aafstore {

using namespace detail;

// ---- results ----------------------------------------------------------------------------------
const char* ResultName(AAFRESULT r) {
    // Pairs a result code with the text that names it.
    struct Entry { AAFRESULT code; const char* name; };
    static const Entry kNames[] = {
        {AAFRESULT_SUCCESS, "AAFRESULT_SUCCESS"},
        {AAFRESULT_SMALLBUF, "AAFRESULT_SMALLBUF"},
        {AAFRESULT_PROP_NOT_PRESENT, "AAFRESULT_PROP_NOT_PRESENT"},
        {AAFRESULT_MOB_NOT_FOUND, "AAFRESULT_MOB_NOT_FOUND"},
        {AAFRESULT_NO_MORE_OBJECTS, "AAFRESULT_NO_MORE_OBJECTS"},
        {AAFRESULT_ABSTRACT_CLASS, "AAFRESULT_ABSTRACT_CLASS"},
        {AAFRESULT_E_NOINTERFACE, "AAFRESULT_E_NOINTERFACE"},
        {AAFRESULT_NULL_PARAM, "AAFRESULT_NULL_PARAM"},
        {AAFRESULT_BADINDEX, "AAFRESULT_BADINDEX"},
        {AAFRESULT_NOT_AAF_FILE, "AAFRESULT_NOT_AAF_FILE"},
        {AAFRESULT_BIG_ENDIAN, "AAFRESULT_BIG_ENDIAN"},
        {AAFRESULT_FILE_EXISTS, "AAFRESULT_FILE_EXISTS"},
        {AAFRESULT_NOT_OPEN, "AAFRESULT_NOT_OPEN"},
        {AAFRESULT_WRONG_OPENMODE, "AAFRESULT_WRONG_OPENMODE"},
        {AAFRESULT_OBJECT_NOT_FOUND, "AAFRESULT_OBJECT_NOT_FOUND"},
        {AAFRESULT_DUPLICATE_MOBID, "AAFRESULT_DUPLICATE_MOBID"},
        {AAFRESULT_DUPLICATE_ESSENCE, "AAFRESULT_DUPLICATE_ESSENCE"},
        {AAFRESULT_OBJECT_ALREADY_ATTACHED, "AAFRESULT_OBJECT_ALREADY_ATTACHED"},
        {AAFRESULT_INVALID_DATADEF, "AAFRESULT_INVALID_DATADEF"},
        {AAFRESULT_LEADING_TRAN, "AAFRESULT_LEADING_TRAN"},
        {AAFRESULT_ADJACENT_TRAN, "AAFRESULT_ADJACENT_TRAN"},
        {AAFRESULT_INSUFF_TRAN_MATERIAL, "AAFRESULT_INSUFF_TRAN_MATERIAL"},
        {AAFRESULT_EVENT_SEMANTICS, "AAFRESULT_EVENT_SEMANTICS"},
        {AAFRESULT_ILLEGAL_VALUE, "AAFRESULT_ILLEGAL_VALUE"},
        {AAFRESULT_TYPE_SEMANTIC, "AAFRESULT_TYPE_SEMANTIC"},
        {AAFRESULT_BAD_TYPE, "AAFRESULT_BAD_TYPE"},
        {AAFRESULT_BAD_SIZE, "AAFRESULT_BAD_SIZE"},
        {AAFRESULT_BAD_PROP, "AAFRESULT_BAD_PROP"},
        {AAFRESULT_NOT_INITIALIZED, "AAFRESULT_NOT_INITIALIZED"},
        {AAFRESULT_ALREADY_INITIALIZED, "AAFRESULT_ALREADY_INITIALIZED"},
        {AAFRESULT_INVALID_OBJ, "AAFRESULT_INVALID_OBJ"},
        {AAFRESULT_PROPERTY_DUPLICATE, "AAFRESULT_PROPERTY_DUPLICATE"},
        {AAFRESULT_NO_MORE_PIDS, "AAFRESULT_NO_MORE_PIDS"},
        {AAFRESULT_DATA_CORRUPT, "AAFRESULT_DATA_CORRUPT"},
        {AAFRESULT_WRITE_FAILED, "AAFRESULT_WRITE_FAILED"},
        {AAFRESULT_NOT_IN_FILE, "AAFRESULT_NOT_IN_FILE"},
        {AAFRESULT_NOT_SUPPORTED, "AAFRESULT_NOT_SUPPORTED"},
        {AAFRESULT_INVALID_PARAM, "AAFRESULT_INVALID_PARAM"},
        {AAFRESULT_EOF, "AAFRESULT_EOF"},
        {AAFRESULT_INTERNAL_ERROR, "AAFRESULT_INTERNAL_ERROR"},
    };
    // A linear search is enough for this short table. A code added to the enumeration without a
    // row here still gets a printable answer from the fallback below.
    for (const Entry& e : kNames)
        if (e.code == r) return e.name;
    // The buffer belongs to the thread, so the returned pointer stays readable, but the next
    // unknown code on the same thread overwrites its text. Copy the string to keep it. The longest
    // result is 10 characters of prefix, 2 of 0x and 8 digits, 21 bytes with the NUL, which fits
    // in 32.
    static thread_local char buf[32];
    std::snprintf(buf, sizeof buf, "AAFRESULT_0x%08X", static_cast<unsigned>(r));
    return buf;
}

// ---- ids ----------------------------------------------------------------------------------------
int CompareMobIDs(const aafMobID_t& a, const aafMobID_t& b) {
    // Both ids are compared in their 32-byte serialized form, as unsigned bytes, so the order is
    // that of the bytes and not of the struct's fields. Zero means equal; otherwise the sign gives
    // the order.
    uint8_t x[32], y[32];
    MobIDToBytes(a, x);
    MobIDToBytes(b, y);
    return std::memcmp(x, y, 32);
}
aafMobID_t MobIDFromBytes(const uint8_t bytes[32]) {
    // A failed conversion is not reported: the caller gets a default-constructed id instead.
    auto m = MobID::FromBytes(ByteView(bytes, 32));
    return m.value_or(MobID{});
}
// The caller's buffer must have room for 32 bytes; the array bound in the signature is not
// enforced by the language.
void MobIDToBytes(const aafMobID_t& id, uint8_t bytes[32]) {
    auto b = id.ToBytes();
    std::memcpy(bytes, b.data(), 32);
}
aafUID_t UIDFromBytes(const uint8_t bytes[16]) {
    return AUID::FromBytes(ByteView(bytes, 16)).value_or(AUID{});
}
void UIDToBytes(const aafUID_t& id, uint8_t bytes[16]) {
    auto b = id.ToBytes();
    std::memcpy(bytes, b.data(), 16);
}

namespace {
// One generator per thread, seeded on the thread's first use, so drawing numbers needs no lock.
std::mt19937_64& Rng() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return rng;
}
} // namespace

aafUID_t NewAUID() {
    aafUID_t u;
    // Two 64-bit draws supply the 128 bits: a fills Data1 to Data3 and b fills Data4. Six of those
    // bits are then overwritten by the version and variant marks.
    uint64_t a = Rng()(), b = Rng()();
    u.Data1 = uint32_t(a);
    u.Data2 = uint16_t(a >> 32);
    // The top four bits become 4 and the other twelve stay random: if a >> 48 is 0xABCD, Data3 is
    // 0x4BCD.
    u.Data3 = uint16_t(((a >> 48) & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i) u.Data4[i] = uint8_t(b >> (8 * i));
    // The top two bits become binary 10, the variant mark of a random UUID. A byte of 0xFF turns
    // into 0xBF.
    u.Data4[0] = uint8_t((u.Data4[0] & 0x3F) | 0x80);
    return u;
}

// Label, length and instance number are the same in each new id, so uniqueness rests on the
// material number alone.
aafMobID_t NewMobID() {
    static const uint8_t kLabel[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0f, 0x00};
    aafMobID_t m;
    std::memcpy(m.SMPTELabel, kLabel, 12);
    m.length = 0x13;
    m.instanceHigh = 0;
    m.instanceMid = 0;
    m.instanceLow = 0;
    m.material = NewAUID();
    return m;
}

namespace detail {
// The size is in bytes and includes the terminating NUL, the same sum that TextGet checks against:
// "abc" gives (3 + 1) * 2 = 8. With absentIsEmpty a missing text counts as empty and gives 2;
// without it the result is PROP_NOT_PRESENT and the size is left untouched.
AAFRESULT TextBufLen(const std::optional<std::u16string>& text, aafUInt32* pBufSize, bool absentIsEmpty) {
    AAF_CHECK_PTR(pBufSize);
    if (!text && !absentIsEmpty) return AAFRESULT_PROP_NOT_PRESENT;
    size_t n = text ? text->size() : 0;
    *pBufSize = aafUInt32((n + 1) * sizeof(aafCharacter));
    return AAFRESULT_SUCCESS;
}

// Measures the stored bytes without building a string. The text ends at the first NUL or at the
// end of the data, whichever comes first, and an odd last byte is ignored by the division. Stored
// units A, B, 0, C give n = 2 and a size of 6 bytes. The object pointer must not be null.
AAFRESULT TextBufLen(const Object* o, uint16_t pid, aafUInt32* pBufSize, bool absentIsEmpty) {
    AAF_CHECK_PTR(pBufSize);
    auto d = o->Data(pid);
    if (!d && !absentIsEmpty) return AAFRESULT_PROP_NOT_PRESENT;
    size_t n = 0; // code units before the first NUL, as the decoded text has
    if (d)
        for (const size_t units = d->size() / 2; n < units && le::Get16(d->data() + 2 * n) != 0;) ++n;
    *pBufSize = aafUInt32((n + 1) * sizeof(aafCharacter));
    return AAFRESULT_SUCCESS;
}

AAFRESULT TextGet(const std::optional<std::u16string>& text, aafCharacter* pBuf, aafUInt32 bufSize, bool absentIsEmpty) {
    AAF_CHECK_PTR(pBuf);
    if (!text && !absentIsEmpty) return AAFRESULT_PROP_NOT_PRESENT;
    size_t n = text ? text->size() : 0;
    // bufSize is in bytes. "abc" fits exactly in 8; with 7 the call fails before anything is
    // written, so the caller's buffer never holds a cut-off text.
    if ((n + 1) * sizeof(aafCharacter) > bufSize) return AAFRESULT_SMALLBUF;
    // An absent text has n = 0, so this test also keeps the empty optional from being
    // dereferenced.
    if (n) std::memcpy(pBuf, text->data(), n * sizeof(aafCharacter));
    pBuf[n] = 0;
    return AAFRESULT_SUCCESS;
}

// The null test is needed because building a string from a null pointer is undefined behaviour.
std::u16string TextOf(const aafCharacter* p) { return p ? std::u16string(p) : std::u16string(); }

// Runs when the last shared pointer to the file goes. Interface objects hold such pointers through
// their handles, so none of them can still be using the store at this point.
FileHandle::~FileHandle() {
    // These are plain pointers to objects that the orphans list owns, so they are dropped before
    // the objects are.
    transientDefs.clear();
    // Swapping with an empty map gives back the bucket array as well as the entries, which clear()
    // alone need not do.
    decltype(live)().swap(live);
    if (writable) {
        // A file written: its objects are freed off this thread, which goes on meanwhile.
        struct Objects {
            // The store and the orphans travel together, so that both leave this handle in one
            // step.
            std::vector<std::unique_ptr<Object>> orphans;
            std::unique_ptr<Store> store;
        };
        try {
            // A shared pointer keeps the lambda below copyable, which capturing the unique
            // pointers themselves would not. If this allocation fails, the objects already moved
            // out are destroyed during unwinding and the clean-up below finds empty members.
            auto doomed = std::make_shared<Objects>(Objects{std::move(orphans), std::move(store)});
            pool::FreeLater([doomed]() mutable { doomed.reset(); });
            return;
        } catch (const std::bad_alloc&) {
            // freed here
        }
    }
    // Reached for a file opened for reading, or when the hand-over ran out of memory.
    orphans.clear();
    store.reset();
    // The file's objects are free now: their memory goes back to the system, off this thread.
    pool::ReleaseFreeChunksLater();
}
} // namespace detail

// ---- loader -----------------------------------------------------------------------------------
namespace {
std::atomic<aafUInt32> gLoadCount{0};
}
// The library name is ignored and nothing is loaded; the call just raises the count.
AAFRESULT AAFLoad(const char*) {
    ++gLoadCount;
    return AAFRESULT_SUCCESS;
}
AAFRESULT AAFUnload() {
    // The loop takes one away without ever going below zero. A failed exchange reloads n and tries
    // again, so on leaving n holds the count before this call: 2 becomes 1 and n = 2 gives
    // success, while a count of 0 skips the loop and gives NOT_INITIALIZED.
    aafUInt32 n = gLoadCount.load();
    while (n > 0 && !gLoadCount.compare_exchange_weak(n, n - 1)) {}
    return n > 0 ? AAFRESULT_SUCCESS : AAFRESULT_NOT_INITIALIZED;
}
aafUInt32 AAFLoadCount() { return gLoadCount.load(); }

// Each call makes a new manager object; no instance is shared between callers.
AAFRESULT AAFGetPluginManager(IAAFPluginManager** ppPluginManager) {
    AAF_CHECK_PTR(ppPluginManager);
    *ppPluginManager = new IAAFPluginManager();
    return AAFRESULT_SUCCESS;
}

// ---- files --------------------------------------------------------------------------------------
namespace {
// The result code is picked from the wording of the store's message. A change to the text
// "big-endian" there would silently turn BIG_ENDIAN into NOT_AAF_FILE. An empty message also gives
// NOT_AAF_FILE.
AAFRESULT OpenResult(const std::string& err) {
    if (err.find("big-endian") != std::string::npos) return AAFRESULT_BIG_ENDIAN;
    return AAFRESULT_NOT_AAF_FILE;
}

// The common end of both ways of opening. It takes over the store, and if it fails the local
// handle frees the store again, leaving the caller's file pointer at the null set earlier.
AAFRESULT FinishOpen(std::unique_ptr<Store> store, std::u16string path, IAAFFile** ppFile, std::string* pMessage) {
    auto fh = std::make_shared<FileHandle>();
    // The size must be read before the store is moved on the next line. A store that reports 0 is
    // given 4096.
    fh->sectorSize = store->SourceSectorSize() ? store->SourceSectorSize() : 4096;
    fh->store = std::move(store);
    fh->path = std::move(path);
    fh->writable = false;
    // A store can open well and still have no header. Refusing it here means later calls start
    // from a file that had one.
    if (!fh->store->Header()) {
        if (pMessage) *pMessage = "the file holds no AAF header";
        return AAFRESULT_NOT_AAF_FILE;
    }
    *ppFile = new IAAFFile(fh);
    return AAFRESULT_SUCCESS;
}
} // namespace

AAFRESULT AAFFileOpenExistingRead(const aafCharacter* pFileName, aafFileMode_t, IAAFFile** ppFile, std::string* pMessage) {
    AAF_CHECK_PTR(pFileName);
    AAF_CHECK_PTR(ppFile);
    *ppFile = nullptr;
    std::string err;
    std::unique_ptr<Store> store;
    // No exception from the store leaves this function. After a throw the store pointer is still
    // null, so the failure takes the same path as an ordinary refusal, with this general message.
    try {
        store = Store::Open(pFileName, &err);
    } catch (...) {
        err = "the file cannot be read";
    }
    if (!store) {
        if (pMessage) *pMessage = err;
        return OpenResult(err);
    }
    return FinishOpen(std::move(store), pFileName, ppFile, pMessage);
}

AAFRESULT AAFFileOpenMemoryRead(const void* pData, size_t size, IAAFFile** ppFile, std::string* pMessage) {
    AAF_CHECK_PTR(ppFile);
    *ppFile = nullptr;
    // A null pointer is accepted together with size 0; it then goes to the store as an empty
    // buffer and not as a parameter error.
    if (!pData && size) return AAFRESULT_NULL_PARAM;
    std::string err;
    std::unique_ptr<Store> store;
    try {
        const uint8_t* p = static_cast<const uint8_t*>(pData);
        // The bytes are copied into a buffer of the store's own, so the caller may free or reuse
        // its memory once the call returns.
        store = Store::OpenMemory(Bytes(p, p + size), &err);
    } catch (...) {
        err = "the file cannot be read";
    }
    if (!store) {
        if (pMessage) *pMessage = err;
        return OpenResult(err);
    }
    return FinishOpen(std::move(store), u"", ppFile, pMessage);
}

AAFRESULT AAFFileOpenNewModify(const aafCharacter* pFileName, aafFileMode_t modeFlags,
                               const aafProductIdentification_t* pIdent, IAAFFile** ppFile) {
    AAF_CHECK_PTR(pFileName);
    AAF_CHECK_PTR(pIdent);
    AAF_CHECK_PTR(ppFile);
    *ppFile = nullptr;
    std::error_code ec;
    std::filesystem::path p(ToUtf8(pFileName));
    // The form with an error code does not throw. If the test itself fails it answers false and
    // creation goes on; a real problem with the path then shows when Save writes.
    if (std::filesystem::exists(p, ec)) return AAFRESULT_FILE_EXISTS;

    auto fh = std::make_shared<FileHandle>();
    fh->store = Store::Create();
    fh->path = pFileName;
    fh->writable = true;
    // Other mode flags have no effect here.
    fh->sectorSize = (modeFlags & kAAFFileModeSectors512) ? 512 : 4096;

    Store& s = *fh->store;
    auto ident = s.NewObject(kAAFClassID_Identification);
    // Null names are stored as empty strings, so these properties are present in any case. Product
    // version and platform differ: when null, they are left out altogether.
    ident->SetString(kAAFPid_Identification_CompanyName, TextOf(pIdent->companyName));
    ident->SetString(kAAFPid_Identification_ProductName, TextOf(pIdent->productName));
    if (pIdent->productVersion) {
        ProductVersion v;
        v.major = pIdent->productVersion->major;
        v.minor = pIdent->productVersion->minor;
        v.tertiary = pIdent->productVersion->tertiary;
        v.patchLevel = pIdent->productVersion->patchLevel;
        v.type = uint8_t(pIdent->productVersion->type);
        ident->SetData(kAAFPid_Identification_ProductVersion, Encode(v));
    }
    ident->SetString(kAAFPid_Identification_ProductVersionString, TextOf(pIdent->productVersionString));
    ident->SetAuid(kAAFPid_Identification_ProductID, pIdent->productID);
    ident->SetTime(kAAFPid_Identification_Date, TimeStamp::Now());
    if (pIdent->platform) ident->SetString(kAAFPid_Identification_Platform, pIdent->platform);
    ident->SetAuid(kAAFPid_Identification_GenerationAUID, NewAUID());
    // The identification is filled in first because the move hands it to the header's list and
    // leaves ident null.
    s.Header()->Append(pids::kHeaderIdentificationList, std::move(ident));
    *ppFile = new IAAFFile(fh);
    return AAFRESULT_SUCCESS;
}

IAAFFile::IAAFFile(std::shared_ptr<FileHandle> f) : mFile(std::move(f)) {}
IAAFFile::~IAAFFile() = default;

// After Close this answers NOT_OPEN, though the store is still in memory. Repeated calls give the
// same interface object while one is alive, since Wrap looks it up by stored object.
AAFRESULT IAAFFile::GetHeader(IAAFHeader** ppHeader) {
    AAF_CHECK_PTR(ppHeader);
    *ppHeader = nullptr;
    if (mFile->closed) return AAFRESULT_NOT_OPEN;
    Object* h = mFile->store->Header();
    if (!h) return AAFRESULT_NOT_AAF_FILE;
    return GiveOut(Access::WrapAs<IAAFHeader>(mFile, h), ppHeader);
}

// Can be called more than once, as it does not close the file. The closed test comes first, so a
// closed read-only file answers NOT_OPEN and not WRONG_OPENMODE.
AAFRESULT IAAFFile::Save() {
    if (mFile->closed) return AAFRESULT_NOT_OPEN;
    if (!mFile->writable) return AAFRESULT_WRONG_OPENMODE;
    Object* h = mFile->store->Header();
    // The time is set before writing so that it is part of the saved file. It stays changed in
    // memory even if the save then fails.
    if (h) h->SetTime(pids::kHeaderLastModified, TimeStamp::Now());
    SaveOptions opt;
    opt.sectorSize = mFile->sectorSize;
    std::string err;
    bool ok = false;
    try {
        ok = mFile->store->Save(mFile->path, &err, opt);
    } catch (const std::exception& e) {
        ok = false;
        err = e.what();
    } catch (...) {
        ok = false;
    }
    // Holds the reason of the latest attempt: success clears it, and a failure without a message
    // gets a general one, so after a failed save it is not empty.
    mSaveError = ok ? std::string() : (err.empty() ? std::string("the file could not be written") : err);
    return ok ? AAFRESULT_SUCCESS : AAFRESULT_WRITE_FAILED;
}

// Just marks the file as closed. It does not save, and the store stays in memory until the last
// interface object that holds the handle is released. A second call answers NOT_OPEN.
AAFRESULT IAAFFile::Close() {
    if (mFile->closed) return AAFRESULT_NOT_OPEN;
    mFile->closed = true;
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFFile::GetSectorSize(aafUInt32* pSize) {
    AAF_CHECK_PTR(pSize);
    *pSize = mFile->sectorSize;
    return AAFRESULT_SUCCESS;
}

// ---- the type test ----------------------------------------------------------------------------------
namespace {
// Links an interface id to the function that casts an object to that interface.
struct Caster {
    const aafIID_t* iid;
    void* (*cast)(IUnknown*);
};
// The void pointer holds the address of the T part, which may differ from the address of u, so it
// must be turned back into T* and into no other type. An object of another class gives null.
template <class T> void* CastFn(IUnknown* u) { return dynamic_cast<T*>(u); }
#define CASTER(I) {&IID_##I, &CastFn<I>}
// QueryInterface can reach just the interfaces listed here, besides IUnknown, so a new interface
// needs a row. Ids ending in 2 lead to the same C++ class as the plain id, and the opaque type
// shares the class of the indirect type.
const Caster kCasters[] = {
    CASTER(IAAFFile), CASTER(IAAFPluginManager), CASTER(IAAFObject), CASTER(IAAFHeader),
    {&IID_IAAFHeader2, &CastFn<IAAFHeader>}, CASTER(IAAFIdentification), CASTER(IAAFDefObject),
    CASTER(IAAFDataDef), {&IID_IAAFDataDef2, &CastFn<IAAFDataDef>}, CASTER(IAAFParameterDef),
    CASTER(IAAFOperationDef), CASTER(IAAFCodecDef), CASTER(IAAFContainerDef),
    CASTER(IAAFInterpolationDef), CASTER(IAAFDictionary), CASTER(IAAFMetaDefinition),
    CASTER(IAAFClassDef), CASTER(IAAFPropertyDef), CASTER(IAAFTypeDef), CASTER(IAAFTypeDefInt),
    CASTER(IAAFTypeDefCharacter), CASTER(IAAFTypeDefString), CASTER(IAAFTypeDefIndirect),
    {&IID_IAAFTypeDefOpaque, &CastFn<IAAFTypeDefIndirect>}, CASTER(IAAFTypeDefVariableArray),
    CASTER(IAAFTypeDefFixedArray), CASTER(IAAFTypeDefSet), CASTER(IAAFTypeDefRecord),
    CASTER(IAAFTypeDefRename), CASTER(IAAFTypeDefEnum), CASTER(IAAFTypeDefExtEnum),
    CASTER(IAAFTypeDefStream), CASTER(IAAFTypeDefObjectRef), CASTER(IAAFTypeDefStrongObjRef),
    CASTER(IAAFTypeDefWeakObjRef), CASTER(IAAFPropertyValue), CASTER(IAAFProperty), CASTER(IAAFMob),
    {&IID_IAAFMob2, &CastFn<IAAFMob>}, CASTER(IAAFCompositionMob), CASTER(IAAFMasterMob),
    CASTER(IAAFSourceMob), CASTER(IAAFMobSlot), CASTER(IAAFTimelineMobSlot),
    {&IID_IAAFTimelineMobSlot2, &CastFn<IAAFTimelineMobSlot>}, CASTER(IAAFEventMobSlot),
    CASTER(IAAFStaticMobSlot), CASTER(IAAFComponent), CASTER(IAAFSegment), CASTER(IAAFTransition),
    CASTER(IAAFSequence), CASTER(IAAFFiller), CASTER(IAAFSourceReference),
    {&IID_IAAFSourceReference2, &CastFn<IAAFSourceReference>}, CASTER(IAAFSourceClip),
    CASTER(IAAFTimecode), CASTER(IAAFPulldown), CASTER(IAAFEssenceGroup), CASTER(IAAFOperationGroup),
    CASTER(IAAFNestedScope), CASTER(IAAFScopeReference), CASTER(IAAFSelector), CASTER(IAAFEvent),
    CASTER(IAAFCommentMarker), CASTER(IAAFDescriptiveMarker), CASTER(IAAFParameter),
    CASTER(IAAFConstantValue), CASTER(IAAFVaryingValue), CASTER(IAAFControlPoint),
    CASTER(IAAFTaggedValue), CASTER(IAAFEssenceDescriptor), CASTER(IAAFFileDescriptor),
    CASTER(IAAFDigitalImageDescriptor), CASTER(IAAFCDCIDescriptor), CASTER(IAAFRGBADescriptor),
    CASTER(IAAFSoundDescriptor), CASTER(IAAFPCMDescriptor), CASTER(IAAFWAVEDescriptor),
    CASTER(IAAFAIFCDescriptor), CASTER(IAAFMultipleDescriptor), CASTER(IAAFTapeDescriptor),
    CASTER(IAAFPhysicalDescriptor), CASTER(IAAFImportDescriptor), CASTER(IAAFLocator),
    CASTER(IAAFNetworkLocator), CASTER(IAAFTextLocator), CASTER(IAAFEssenceData),
    CASTER(IAAFContentStorage),
};
#undef CASTER
} // namespace

AAFRESULT IUnknown::QueryInterface(const aafIID_t& iid, void** ppv) {
    AAF_CHECK_PTR(ppv);
    *ppv = nullptr;
    void* p = CastTo(iid);
    if (!p) return AAFRESULT_E_NOINTERFACE;
    // The reference is added once the cast has succeeded, so the caller owes a Release for a
    // success and nothing for a failure.
    AddRef();
    *ppv = p;
    return AAFRESULT_SUCCESS;
}

namespace {
void* CastByTable(IUnknown* self, const aafIID_t& iid) {
    // Callers mostly pass the id constants themselves: found by address first, then by value.
    static const std::unordered_map<const aafIID_t*, void* (*)(IUnknown*)> kByAddress = [] {
        std::unordered_map<const aafIID_t*, void* (*)(IUnknown*)> m;
        for (const Caster& c : kCasters) m.emplace(c.iid, c.cast);
        return m;
    }();
    // A miss here proves nothing: the id may be a copy in a caller's variable, so the search goes
    // on by value.
    if (auto it = kByAddress.find(&iid); it != kByAddress.end()) return it->second(self);
    // IUnknown has no row in the table. Answering with self gives one fixed address per object, by
    // which callers can tell whether two interfaces belong to the same object.
    if (iid == IID_IUnknown) return self;
    static const std::unordered_map<AUID, void* (*)(IUnknown*)> kByIID = [] {
        std::unordered_map<AUID, void* (*)(IUnknown*)> m;
        for (const Caster& c : kCasters) m.emplace(*c.iid, c.cast);
        return m;
    }();
    auto it = kByIID.find(iid);
    return it == kByIID.end() ? nullptr : it->second(self);
}

// The outcome of a cast depends only on the object's C++ class and the id: a thread's recent
// outcomes, as the offset of the interface from the object (or none), by class and id. The slot
// is chosen by the id's address; its value is kept too, since an id in a caller's variable may
// hold another value at the same address next time.
struct CastMemo {
    const std::type_info* type = nullptr;
    const aafIID_t* iid = nullptr;
    aafIID_t value{};
    ptrdiff_t offset = 0;
    // Tells a failed cast from one with offset 0, since both store 0 in offset. Failures are
    // remembered too.
    bool found = false;
};
constexpr size_t kCastMemos = 256;
thread_local CastMemo tCastMemos[kCastMemos];
} // namespace

void* IUnknown::CastTo(const aafIID_t& iid) {
    // The dynamic class of the object, whichever override made the call. It is the right key
    // because the offset of a base is the same in all complete objects of one class.
    const std::type_info* type = &typeid(*this);
    // The shifts drop low address bits that alignment tends to leave equal. With the type at
    // 0x1230 and the id at 0x4568 this is 0x123 ^ 0x8AD = 0x98E, and modulo 256 it is slot 0x8E.
    // Two pairs that share a slot just replace each other, which costs time and not correctness.
    const size_t slot = ((reinterpret_cast<uintptr_t>(type) >> 4) ^ (reinterpret_cast<uintptr_t>(&iid) >> 3)) % kCastMemos;
    CastMemo& memo = tCastMemos[slot];
    char* self = reinterpret_cast<char*>(this);
    // All three must match: class, address and value of the id. An empty slot has a null type and
    // so never matches.
    if (memo.type == type && memo.iid == &iid && memo.value == iid) return memo.found ? self + memo.offset : nullptr;
    void* p = CastByTable(this, iid);
    memo = CastMemo{type, &iid, iid, p ? static_cast<char*>(p) - self : 0, p != nullptr};
    return p;
}
// These overrides add nothing of their own; the shared table serves the whole hierarchy.
void* IAAFFile::CastTo(const aafIID_t& iid) { return IUnknown::CastTo(iid); }
void* IAAFPluginManager::CastTo(const aafIID_t& iid) { return IUnknown::CastTo(iid); }
void* IAAFObject::CastTo(const aafIID_t& iid) { return IUnknown::CastTo(iid); }
void* IAAFMetaDefinition::CastTo(const aafIID_t& iid) { return IUnknown::CastTo(iid); }
void* IAAFPropertyValue::CastTo(const aafIID_t& iid) { return IUnknown::CastTo(iid); }
void* IAAFProperty::CastTo(const aafIID_t& iid) { return IUnknown::CastTo(iid); }

// ---- interface objects of stored objects -----------------------------------------------------------
IAAFObject::IAAFObject(ObjectHandle* h) : mH(h) {}
IAAFObject::~IAAFObject() {
    if (mH->obj) {
        auto it = mH->file->live.find(mH->obj);
        // The entry is removed only if it is this very interface object, so that one registered by
        // another for the same stored object is not lost. Without the removal, Wrap would later
        // hand out a dangling pointer.
        if (it != mH->file->live.end() && it->second == this) mH->file->live.erase(it);
    }
    // A new object that never reached the tree stays with the file: interfaces into its
    // children may still be held.
    if (mH->owned) mH->file->orphans.push_back(std::move(mH->owned));
    // Must come last: the handle may hold the last reference to the file, and deleting it then
    // runs ~FileHandle, after which neither the live map nor the orphans list exists.
    delete mH;
}

namespace {
using Factory = IAAFObject* (*)(ObjectHandle*);
template <class T> IAAFObject* Make(ObjectHandle* h) { return new T(h); }

// Links a stored class id to the function that makes its interface object.
struct ClassFactory {
    const aafUID_t* id;
    Factory make;
};
#define FACT(C, I) {&kAAFClassID_##C, &Make<I>}
// Decides which C++ class wraps each stored class. A class without a row is still usable through
// the row of an ancestor, but just with that ancestor's methods.
const ClassFactory kFactories[] = {
    FACT(Header, IAAFHeader), FACT(Identification, IAAFIdentification),
    FACT(ContentStorage, IAAFContentStorage), FACT(Dictionary, IAAFDictionary),
    FACT(DefinitionObject, IAAFDefObject), FACT(DataDefinition, IAAFDataDef),
    FACT(ParameterDefinition, IAAFParameterDef), FACT(OperationDefinition, IAAFOperationDef),
    FACT(CodecDefinition, IAAFCodecDef), FACT(ContainerDefinition, IAAFContainerDef),
    FACT(InterpolationDefinition, IAAFInterpolationDef), FACT(Mob, IAAFMob),
    FACT(CompositionMob, IAAFCompositionMob), FACT(MasterMob, IAAFMasterMob),
    FACT(SourceMob, IAAFSourceMob), FACT(MobSlot, IAAFMobSlot),
    FACT(TimelineMobSlot, IAAFTimelineMobSlot), FACT(EventMobSlot, IAAFEventMobSlot),
    FACT(StaticMobSlot, IAAFStaticMobSlot), FACT(Component, IAAFComponent),
    FACT(Segment, IAAFSegment), FACT(Transition, IAAFTransition), FACT(Sequence, IAAFSequence),
    FACT(Filler, IAAFFiller), FACT(SourceReference, IAAFSourceReference),
    FACT(SourceClip, IAAFSourceClip), FACT(Timecode, IAAFTimecode), FACT(Pulldown, IAAFPulldown),
    FACT(EssenceGroup, IAAFEssenceGroup), FACT(OperationGroup, IAAFOperationGroup),
    FACT(NestedScope, IAAFNestedScope), FACT(ScopeReference, IAAFScopeReference),
    FACT(Selector, IAAFSelector), FACT(Event, IAAFEvent), FACT(CommentMarker, IAAFCommentMarker),
    FACT(DescriptiveMarker, IAAFDescriptiveMarker), FACT(Parameter, IAAFParameter),
    FACT(ConstantValue, IAAFConstantValue), FACT(VaryingValue, IAAFVaryingValue),
    FACT(ControlPoint, IAAFControlPoint), FACT(TaggedValue, IAAFTaggedValue),
    FACT(EssenceDescriptor, IAAFEssenceDescriptor), FACT(FileDescriptor, IAAFFileDescriptor),
    FACT(DigitalImageDescriptor, IAAFDigitalImageDescriptor), FACT(CDCIDescriptor, IAAFCDCIDescriptor),
    FACT(RGBADescriptor, IAAFRGBADescriptor), FACT(SoundDescriptor, IAAFSoundDescriptor),
    FACT(PCMDescriptor, IAAFPCMDescriptor), FACT(WAVEDescriptor, IAAFWAVEDescriptor),
    FACT(AIFCDescriptor, IAAFAIFCDescriptor), FACT(MultipleDescriptor, IAAFMultipleDescriptor),
    FACT(TapeDescriptor, IAAFTapeDescriptor), FACT(PhysicalDescriptor, IAAFPhysicalDescriptor),
    FACT(ImportDescriptor, IAAFImportDescriptor), FACT(Locator, IAAFLocator),
    FACT(NetworkLocator, IAAFNetworkLocator), FACT(TextLocator, IAAFTextLocator),
    FACT(EssenceData, IAAFEssenceData),
};
#undef FACT

const std::unordered_map<AUID, Factory>& FactoryMap() {
    static const std::unordered_map<AUID, Factory> m = [] {
        std::unordered_map<AUID, Factory> r;
        for (const ClassFactory& f : kFactories) r.emplace(*f.id, f.make);
        return r;
    }();
    return m;
}

// The factory of the class or of its nearest ancestor that has an interface.
Factory FactoryFor(const MetaDict& meta, const AUID& classId) {
    const auto& m = FactoryMap();
    AUID id = classId;
    // A class derived from MasterMob that has no row misses at depth 0, and its parent then gives
    // IAAFMasterMob at depth 1. The walk ends at an unknown class or at a root that is its own
    // parent; the limit of 64 stops a parent chain that runs in a circle.
    for (int depth = 0; depth < 64; ++depth) {
        auto it = m.find(id);
        if (it != m.end()) return it->second;
        const ClassDef* c = meta.Class(id);
        if (!c || c->parent == c->id) break;
        id = c->parent;
    }
    // Nothing on the way up had a row, so the object gets the plain object interface.
    return &Make<IAAFObject>;
}
} // namespace

Ptr<IAAFObject> Access::Wrap(const std::shared_ptr<FileHandle>& file, Object* obj) {
    if (!obj) return {};
    // One look-up both finds an existing interface object and reserves the place for a new one.
    // The map holds plain pointers and does not keep the interfaces alive; ~IAAFObject takes the
    // entry out.
    auto [it, made] = file->live.try_emplace(obj, nullptr);
    if (!made) return Ptr<IAAFObject>(it->second);
    try {
        auto* h = new ObjectHandle;
        h->file = file;
        h->obj = obj;
        it->second = FactoryFor(file->store->Meta(), obj->ClassId())(h);
    } catch (...) {
        // The reserved entry still holds null. Left in place, it would make the next Wrap of this
        // object return a null interface.
        file->live.erase(it);
        throw;
    }
    return Ptr<IAAFObject>::Adopt(it->second);
}

// Ownership passes to the handle after Wrap has succeeded; if Wrap throws, the parameter still
// owns the object and frees it. The object must not be null, because the handle is used without a
// test.
Ptr<IAAFObject> Access::WrapNew(const std::shared_ptr<FileHandle>& file, std::unique_ptr<Object> obj) {
    Object* raw = obj.get();
    Ptr<IAAFObject> w = Wrap(file, raw);
    w->mH->owned = std::move(obj);
    return w;
}

// Copies an object and all it owns, depth first, and records each source object with its copy in
// map, the root included. Retarget needs that record to move interfaces. The source is left
// unchanged and the copy has no parent yet.
std::unique_ptr<Object> Access::CloneTree(Store& store, const Object& src,
                                          std::unordered_map<const Object*, Object*>& map) {
    auto dst = store.NewObject(src.ClassId());
    for (size_t i = 0; i < src.PropertyCount(); ++i) {
        uint16_t pid = src.PidAt(i);
        StoredForm form = src.FormAt(i);
        switch (form) {
        case StoredForm::StrongRef:
            if (Object* c = src.Child(pid)) dst->SetChild(pid, CloneTree(store, *c, map));
            break;
        case StoredForm::StrongRefVector:
            // The vector is created before its elements are added, so an empty one is also present
            // in the copy. The set below is handled likewise, with its key property and key size
            // taken over first.
            dst->CreateVector(pid);
            for (size_t k = 0; k < src.Count(pid); ++k)
                dst->Append(pid, CloneTree(store, *src.ElementAt(pid, k), map));
            break;
        case StoredForm::StrongRefSet:
            dst->CreateSet(pid, src.SetKeyPid(pid), src.SetKeySize(pid));
            for (size_t k = 0; k < src.Count(pid); ++k)
                dst->Append(pid, CloneTree(store, *src.ElementAt(pid, k), map));
            break;
        case StoredForm::WeakRefVector:
        case StoredForm::WeakRefSet:
            // Weak references are copied as they are and not followed, so the copy refers to the
            // same targets as the source.
            if (auto a = src.WeakArray(pid)) dst->SetWeakArray(pid, form, *a);
            break;
        case StoredForm::DataStream:
            if (DataStream* s = src.Stream(pid)) {
                // The whole stream is read into memory, so copying a subtree with large essence
                // needs room for all of it.
                Bytes b;
                s->ReadAll(b);
                DataStream* d = dst->CreateStream(pid);
                d->byteOrder = s->byteOrder;
                d->SetBytes(std::move(b));
            }
            break;
        default:
            if (auto raw = src.Raw(pid)) dst->SetRaw(pid, uint16_t(form), *raw);
            break;
        }
    }
    map[&src] = dst.get();
    return dst;
}

namespace {
// The root counts as part of its own subtree. The depth limit ends the walk if the parent links
// should form a circle.
bool InSubtree(const Object* o, const Object* root) {
    for (int depth = 0; o && depth < 10000; ++depth, o = o->Parent())
        if (o == root) return true;
    return false;
}

// Moves the live interfaces of a subtree to its copy.
void Retarget(FileHandle& file, const std::unordered_map<const Object*, Object*>& map) {
    // The entries are collected first because erasing and inserting while walking the live map
    // would invalidate the iterators. The handles receive plain pointers to the copies, so the
    // caller must keep the copy alive.
    std::vector<std::pair<const Object*, IAAFObject*>> moved;
    for (auto& [o, w] : file.live)
        if (map.count(o)) moved.emplace_back(o, w);
    for (auto& [o, w] : moved) {
        file.live.erase(o);
        Object* n = map.at(o);
        Access::H(w).obj = n;
        file.live.emplace(n, w);
    }
}
} // namespace

// Must run before the old subtree is dropped, as it still reads it for the copy and for the parent
// links.
void Access::PreserveSubtree(FileHandle& file, Object* old) {
    if (!old) return;
    bool any = false;
    for (auto& [o, w] : file.live)
        if (InSubtree(o, old)) { any = true; break; }
    // The copy is made only if some interface points into the subtree; otherwise the scan over the
    // live map is the whole cost.
    if (!any) return;
    std::unordered_map<const Object*, Object*> map;
    auto copy = CloneTree(*file.store, *old, map);
    Retarget(file, map);
    file.orphans.push_back(std::move(copy));
}

std::unique_ptr<Object> Access::TakeForAttach(IAAFObject* w, const Object* newParent, AAFRESULT* result) {
    *result = AAFRESULT_SUCCESS;
    if (!w || !w->mH->obj) { *result = AAFRESULT_NULL_PARAM; return nullptr; }
    ObjectHandle& h = *w->mH;
    // An object that is still owned by its handle gives that ownership up here, so the caller must
    // attach or keep what is returned.
    if (h.owned) {
        // Putting an object under itself or under one of its own descendants would close a circle
        // of ownership. The test comes before anything is moved, so a refusal changes nothing.
        if (newParent && InSubtree(newParent, h.obj)) { *result = AAFRESULT_INVALID_OBJ; return nullptr; }
        return std::move(h.owned);
    }
    if (newParent && InSubtree(newParent, h.obj)) { *result = AAFRESULT_INVALID_OBJ; return nullptr; }
    Object* parent = h.obj->Parent();
    if (!parent) {
        // In a list of orphans: take it from there.
        auto& orph = h.file->orphans;
        // The object may have landed here when an earlier interface to it was released, or as a
        // copy made by PreserveSubtree. Taking the pointer out before the erase keeps the object
        // from being destroyed with its list entry.
        for (auto it = orph.begin(); it != orph.end(); ++it)
            if (it->get() == h.obj) {
                auto r = std::move(*it);
                orph.erase(it);
                return r;
            }
        *result = AAFRESULT_OBJECT_ALREADY_ATTACHED;
        return nullptr;
    }
    // In the tree: out of a vector or set it moves as it is; out of a single reference it moves
    // as a copy (the store has no way to unhook a child), which the live interfaces follow.
    uint16_t pid = h.obj->ParentPid();
    auto form = parent->FormOf(pid);
    if (form && (*form == StoredForm::StrongRefVector || *form == StoredForm::StrongRefSet)) {
        // The element is found by address, and since the object itself is moved, interfaces into
        // it stay valid without any retargeting.
        for (size_t i = 0; i < parent->Count(pid); ++i)
            if (parent->ElementAt(pid, i) == h.obj) return parent->RemoveAt(pid, i);
    }
    // The order matters: copy, move the interfaces, then remove the original, which the removal
    // drops from the tree. Retarget also changes h.obj to the copy, which is why parent and pid
    // were read beforehand.
    std::unordered_map<const Object*, Object*> map;
    auto copy = CloneTree(*h.file->store, *h.obj, map);
    Retarget(*h.file, map);
    parent->Remove(pid);
    return copy;
}

// The value gets its own copy of the bytes, so the view need not outlive the call. The type is
// recorded by id alone; the handle's typeDef stays null here.
Ptr<IAAFPropertyValue> Access::NewValue(const std::shared_ptr<FileHandle>& file, const AUID& type, ByteView data) {
    auto* vh = new ValueHandle;
    vh->file = file;
    vh->type = type;
    pool::AssignBytes(vh->data, data.data(), data.size());
    return Ptr<IAAFPropertyValue>::Adopt(new IAAFPropertyValue(vh));
}

} // namespace aafstore
