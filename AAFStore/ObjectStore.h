// The object store: a file's object tree in memory, read from and written to a compound file.
//
//   Store                 one file: the Root object, the metadictionary, the weak-reference
//                         path table ("referenced properties"); Open / Create / Save.
//   Object                one stored object: class id and properties by pid, each in its
//                         stored form (data, strong reference, strong-reference vector or set,
//                         weak reference, weak-reference vector or set, data stream).
//   DataStream            the bytes of a data-stream property (essence).
//
// Reading checks every size, count, index stream, key and child storage and fails with a
// message; it never crashes on a damaged file. Properties whose pid or type the code does not
// know are kept as read and written back as they are. The store writes what it is given:
// it makes no semantic checks (those belong to the interface layer above).
//
// Ownership: a Store owns its Root; an Object owns the objects of its strong references.
// Object pointers stay valid until the object is removed from its parent or the Store dies.
// A ByteView returned by an accessor is valid until that object's next change.
//
// Usage (reading):
//   std::string err;
//   auto store = aafstore::Store::Open(u"file.aaf", &err);      // nullptr + err on failure
//   aafstore::Object* header = store->Header();
//   aafstore::Object* content = header->Child(pids::kHeaderContent);
//   for (size_t i = 0; i < content->Count(pids::kContentMobs); ++i) {
//       aafstore::Object* mob = content->ElementAt(pids::kContentMobs, i);
//       auto name = mob->String(0x4402);                          // nullopt when absent
//   }
//   aafstore::Object* dataDef = component->Resolve(0x0201);      // weak reference target
// Usage (writing):
//   auto store = aafstore::Store::Create();                      // Header, Content, Dictionary
//   auto mob = store->NewObject(classId);                        // any class id
//   mob->SetMobID(0x4401, id);
//   content->Append(pids::kContentMobs, std::move(mob));       // sets keyed as the type says
//   store->Save(u"out.aaf", &err);
#pragma once
#include "AAFStore/MetaDict.h"
#include "AAFStore/SmallPool.h"
#include "AAFStore/StoreTypes.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aafstore {

namespace cfb { class Reader; class Writer; }
class Store;

// The bytes of a data-stream property. Read from a file, it reads lazily from that file;
// once written to, it holds its bytes in memory, or, past kSpillSize, in a temporary file of its
// own (removed when the stream goes), so that large essence is never whole in memory.
class DataStream {
public:
    static constexpr uint64_t kSpillSize = uint64_t(8) << 20;
    DataStream();
    ~DataStream();
    DataStream(const DataStream& o);
    DataStream& operator=(const DataStream& o);
    uint64_t Size() const;
    // Reads up to size bytes at offset; *got = bytes read (0 at or past the end). False on a
    // damaged stream.
    bool Read(uint64_t offset, void* buffer, size_t size, size_t* got) const;
    bool ReadAll(Bytes& out) const;
    // Writes at offset, growing the stream as needed (a gap is zero-filled).
    void Write(uint64_t offset, const void* data, size_t size);
    void SetBytes(Bytes bytes);
    void Truncate(uint64_t size);
    uint8_t byteOrder = 0x55; // the stored byte-order code before the name

private:
    friend class Store;
    bool Materialize() const;
    void Unspill();
    std::shared_ptr<const cfb::Reader> mSource; // reading from a file
    int mSpill = -1;                            // the temporary file, when spilled
    uint64_t mSpillSize = 0;
    uint32_t mEntry = 0;
    uint64_t mSourceSize = 0;
    mutable Bytes mBytes;
    mutable bool mInMemory = true;
};

// A decoded weak reference: the target set's pid path from Root, the key pid and the key.
struct WeakRef {
    std::vector<uint16_t> path;
    uint16_t keyPid = 0;
    Bytes key;
    friend bool operator==(const WeakRef&, const WeakRef&) = default;
};

// A decoded weak-reference vector or set.
struct WeakRefArray {
    std::vector<uint16_t> path;
    uint16_t keyPid = 0;
    uint8_t keySize = 0;
    std::vector<Bytes> keys;
    friend bool operator==(const WeakRefArray&, const WeakRefArray&) = default;
};

// An indirect (or opaque) value: byte-order code, actual type, value bytes as stored.
struct IndirectValue {
    uint8_t byteOrder = 0x4C;
    AUID type;
    Bytes data;
    friend bool operator==(const IndirectValue&, const IndirectValue&) = default;
};
// Stored form: u8 byte order, 16-byte type AUID, data. nullopt when shorter than 17 bytes.
std::optional<IndirectValue> DecodeIndirect(ByteView stored);
Bytes EncodeIndirect(const IndirectValue& v);

class Object {
public:
    AAFSTORE_POOLED
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const AUID& ClassId() const { return mClass; }
    void SetClassId(const AUID& id) { mClass = id; }
    Store& GetStore() const { return *mStore; }
    // The class definition in the store's metadictionary (nullptr for an undeclared class).
    const ClassDef* Class() const;
    bool IsA(const AUID& classId) const;   // through the metadictionary's class ancestry

    // Where the object sits: its parent and the pid of the parent's property holding it.
    Object* Parent() const { return mParent; }
    uint16_t ParentPid() const { return mParentPid; }

    // --- properties, in ascending pid order
    size_t PropertyCount() const { return mProps.size(); }
    uint16_t PidAt(size_t i) const { return mProps[i].pid; }
    StoredForm FormAt(size_t i) const { return StoredForm(mProps[i].form); }
    std::vector<uint16_t> Pids() const;
    bool Has(uint16_t pid) const { return Find(pid) != nullptr; }
    std::optional<StoredForm> FormOf(uint16_t pid) const;
    bool Remove(uint16_t pid);             // drops the property (and what it owns)

    // --- data (0x82). Data() is empty/nullopt unless the property is present as data.
    std::optional<ByteView> Data(uint16_t pid) const;
    void SetData(uint16_t pid, ByteView bytes);
    void SetData(uint16_t pid, const Bytes& bytes) { SetData(pid, ByteView(bytes)); }
    // Raw stored value of any form as it is kept (data bytes, weak reference payload; for other
    // forms nothing). SetRaw stores any form code with its bytes as they are (damage tests).
    std::optional<ByteView> Raw(uint16_t pid) const;
    void SetRaw(uint16_t pid, uint16_t form, ByteView bytes);

    // Typed data accessors: nullopt when absent, not data, or of the wrong size.
    std::optional<uint64_t> UInt(uint16_t pid) const;  // 1, 2, 4 or 8 bytes, zero-extended
    std::optional<int64_t> Int(uint16_t pid) const;    // 1, 2, 4 or 8 bytes, sign-extended
    std::optional<bool> Bool(uint16_t pid) const;      // 1 byte
    std::optional<AUID> Auid(uint16_t pid) const;
    std::optional<MobID> MobId(uint16_t pid) const;
    std::optional<Rational> Rat(uint16_t pid) const;
    std::optional<TimeStamp> Time(uint16_t pid) const;
    std::optional<std::u16string> String(uint16_t pid) const;
    std::optional<IndirectValue> Indirect(uint16_t pid) const;
    void SetUInt8(uint16_t pid, uint8_t v);
    void SetUInt16(uint16_t pid, uint16_t v);
    void SetUInt32(uint16_t pid, uint32_t v);
    void SetUInt64(uint16_t pid, uint64_t v);
    void SetInt8(uint16_t pid, int8_t v) { SetUInt8(pid, uint8_t(v)); }
    void SetInt16(uint16_t pid, int16_t v) { SetUInt16(pid, uint16_t(v)); }
    void SetInt32(uint16_t pid, int32_t v) { SetUInt32(pid, uint32_t(v)); }
    void SetInt64(uint16_t pid, int64_t v) { SetUInt64(pid, uint64_t(v)); }
    void SetBool(uint16_t pid, bool v) { SetUInt8(pid, v ? 1 : 0); }
    void SetAuid(uint16_t pid, const AUID& v);
    void SetMobID(uint16_t pid, const MobID& v);
    void SetRational(uint16_t pid, const Rational& v);
    void SetTime(uint16_t pid, const TimeStamp& v);
    void SetString(uint16_t pid, std::u16string_view text); // adds the terminator
    void SetIndirect(uint16_t pid, const IndirectValue& v);

    // --- strong reference (0x22)
    Object* Child(uint16_t pid) const;
    Object* SetChild(uint16_t pid, std::unique_ptr<Object> child); // replaces; returns child
    // Unhooks the child of a strong reference (the property goes); nullptr when there is none.
    std::unique_ptr<Object> TakeChild(uint16_t pid);

    // --- strong-reference vector (0x32) and set (0x3A). Elements in stored order.
    // Count is 0 for an absent property. ElementAt bounds-checks (nullptr).
    size_t Count(uint16_t pid) const;
    Object* ElementAt(uint16_t pid, size_t i) const;
    // Make the property present as an empty vector / a set keyed by keyPid of keySize bytes.
    void CreateVector(uint16_t pid);
    void CreateSet(uint16_t pid, uint16_t keyPid, uint8_t keySize);
    // Appends (to a vector or set). An absent property is created in the form its type asks
    // (OperationGroup::Parameters: a set keyed 0x1B01 by Parameter::Definition, as real files
    // store it); sets are keyed by the element class's unique property.
    Object* Append(uint16_t pid, std::unique_ptr<Object> element);
    Object* Insert(uint16_t pid, size_t i, std::unique_ptr<Object> element); // vectors too
    std::unique_ptr<Object> RemoveAt(uint16_t pid, size_t i);
    // Set look-up by key bytes (hashed; rebuilt after changes). nullptr when not there.
    Object* FindInSet(uint16_t pid, ByteView key) const;
    Object* FindInSet(uint16_t pid, const AUID& key) const;
    Object* FindInSet(uint16_t pid, const MobID& key) const;
    // A set's key pid and size (0 when not a set); the key an element is stored under.
    uint16_t SetKeyPid(uint16_t pid) const;
    uint8_t SetKeySize(uint16_t pid) const;
    Bytes ElementKey(uint16_t pid, size_t i) const;

    // --- weak reference (0x02)
    std::optional<WeakRef> Weak(uint16_t pid) const;
    std::optional<AUID> WeakAuid(uint16_t pid) const;  // the key when it is 16 bytes
    void SetWeak(uint16_t pid, const WeakRef& ref);
    // The target's key and set path taken from the target (an element of a set).
    bool SetWeakTo(uint16_t pid, const Object& target);
    // The path and key pid from the property's weak-reference type in the metadictionary (its
    // target set, and the unique property of the referenced class: 0x0005 for class and type
    // definitions, 0x1B01 for dictionary definitions). False when the pid has no such type.
    bool SetWeakKey(uint16_t pid, const AUID& key);
    // The target object, or nullptr when the reference does not resolve.
    Object* Resolve(uint16_t pid) const;

    // --- weak-reference vector (0x12) and set (0x1A)
    std::optional<WeakRefArray> WeakArray(uint16_t pid) const;
    void SetWeakArray(uint16_t pid, StoredForm form, const WeakRefArray& refs);
    // Appends a key, creating the property from its type (path, key pid, vector or set).
    bool AppendWeakKey(uint16_t pid, const AUID& key);
    Object* ResolveAt(uint16_t pid, size_t i) const;

    // --- data stream (0x42)
    DataStream* Stream(uint16_t pid) const;
    DataStream* CreateStream(uint16_t pid); // replaces whatever the property held

private:
    friend class Store;
    struct Prop {
        uint16_t pid;
        uint16_t form;
        uint32_t offset; // into mBytes (data, weak payloads)
        uint32_t size;
        uint32_t slot;   // into mSlots (strong references, collections, streams)
    };
    struct Slot;
    explicit Object(Store* store, const AUID& classId);
    const Prop* Find(uint16_t pid) const;
    Prop* Find(uint16_t pid);
    Prop& Upsert(uint16_t pid, uint16_t form);
    void StoreBytes(Prop& p, ByteView bytes);
    Slot* SlotOf(uint16_t pid, uint16_t form) const;
    Slot& NewSlot(Prop& p);
    void Adopt(Object& child, uint16_t pid);
    Bytes KeyOf(const Slot& s, size_t i) const;
    static ByteView KeyView(const Slot& s, size_t i); // KeyOf without a copy
    static void IndexAdd(const Slot& s, uint32_t i);   // into a valid index

    // Buffers from the small-block pool: a file's objects are freed without heap churn.
    template <class T> using PoolVector = std::vector<T, pool::Allocator<T>>;
    Store* mStore;
    Object* mParent = nullptr;
    uint16_t mParentPid = 0;
    AUID mClass;
    PoolVector<Prop> mProps;    // sorted by pid
    using ByteBuffer = std::vector<uint8_t, pool::RawAllocator<uint8_t>>;
    ByteBuffer mBytes; // value bytes of data and weak-reference properties
    PoolVector<std::unique_ptr<Slot>> mSlots;
};

struct SaveOptions {
    unsigned sectorSize = 4096;          // 4096 (version 4) or 512 (version 3)
    // Before writing, add to the MetaDictionary every class, property and type the stored
    // objects need that it lacks, down to the built-in ones. Off only for damage tests.
    bool completeMetaDictionary = true;
    // Threads that lay out the objects of a large collection (a file's mobs) side by side:
    // 0 for a few, as the machine has cores; 1 for this thread alone. The bytes are the same.
    unsigned threads = 0;
};

class Store {
public:
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens a file (or bytes) into memory. nullptr with a one-line message on failure.
    static std::unique_ptr<Store> Open(const std::u16string& path, std::string* error);
    static std::unique_ptr<Store> OpenMemory(Bytes bytes, std::string* error);
    // A new file's objects: Root, MetaDictionary (empty sets; filled on save), Header
    // (ByteOrder 0x4949, LastModified, Version {1,1}, ObjectModelVersion 1, empty
    // IdentificationList), ContentStorage (empty Mobs set) and Dictionary with the standard
    // data and container definitions. No Identification: the caller adds it.
    static std::unique_ptr<Store> Create();
    // An empty store: a Root object only (tests that build files by hand).
    static std::unique_ptr<Store> CreateBare();

    // Writes the whole tree; the file is complete or the call fails (Save writes beside the
    // target and renames). Unless options say otherwise, CompleteMetaDictionary runs first and
    // adds what is missing to this store's MetaDictionary objects.
    bool Save(const std::u16string& path, std::string* error, const SaveOptions& options = {});
    bool SaveToMemory(Bytes& out, std::string* error, const SaveOptions& options = {});

    Object& Root() { return *mRoot; }
    const Object& Root() const { return *mRoot; }
    Object* Header() const;            // Root 0x0002
    Object* MetaDictionaryObject() const; // Root 0x0001
    Object* Content() const;           // Header 0x3B03
    Object* Dictionary() const;        // Header 0x3B04
    MetaDict& Meta() { return *mMeta; }
    const MetaDict& Meta() const { return *mMeta; }

    // A new object of any class (not yet in the tree).
    std::unique_ptr<Object> NewObject(const AUID& classId);

    // The weak-reference path table: index -> pid path from Root to a set.
    const std::vector<std::vector<uint16_t>>& ReferencedProperties() const { return mPaths; }
    uint16_t PathIndex(const std::vector<uint16_t>& path); // finds or appends
    // Resolves a path and key to the set element (nullptr when not found).
    Object* ResolvePath(const std::vector<uint16_t>& path, ByteView key) const;
    // The path from Root to the set holding obj, and the set pid's key; false if obj is not a
    // set element.
    bool PathOf(const Object& obj, std::vector<uint16_t>& path) const;

    // The sector size of the file read (0 for a new store).
    unsigned SourceSectorSize() const { return mSourceSectorSize; }

    // Updates the metadictionary's objects from the MetaDict, so that every class, property and
    // type that the stored objects use is declared; Save calls it. Returns the number of definitions added.
    size_t CompleteMetaDictionary();
    // Re-reads the metadictionary objects into the MetaDict (after hand edits in tests).
    bool RefreshMeta(std::string* error);

private:
    friend class Object;
    struct Reading;
    struct Writing;
    struct UsedDefinitions; // classes and pids of stored objects (ObjectStoreInternal.h)
    Store();
    // CompleteMetaDictionary from what the objects outside the MetaDictionary use, gathered
    // by the caller.
    size_t CompleteMetaDictionary(UsedDefinitions& used);
    static std::unique_ptr<Store> OpenReader(std::unique_ptr<cfb::Reader> reader, std::string* error);
    bool Build(cfb::Writer& w, std::string* error, const SaveOptions& options);
    std::unique_ptr<MetaDict> mMeta;
    std::unique_ptr<Object> mRoot;
    std::vector<std::vector<uint16_t>> mPaths;
    unsigned mSourceSectorSize = 0;
    uint64_t mChangeCount = 0;
};

} // namespace aafstore
