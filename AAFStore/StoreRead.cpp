// Store: opening a file into the object tree, checked at every step; the metadictionary from
// the file's definitions; paths and weak-reference resolution.
#include "AAFStore/CfbFile.h"
#include "AAFStore/MetaDictTables.h"
#include "AAFStore/ObjectStore.h"
#include "AAFStore/ObjectStoreInternal.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace aafstore {

namespace {
// Limits the recursion of ReadObject. The root is at depth 0, so an object at depth 200 is still
// read and one at 201 makes the open fail with a message.
constexpr int kMaxDepth = 200;
// A collection of at least this many elements is read by helper threads, in runs of kRun.
constexpr uint32_t kParallelElements = 2048;
// A collection of 2048 elements makes 32 runs, enough to spread the work when some elements take
// longer than others.
constexpr uint32_t kRun = 64;
// Fail compares its argument with this very text, so the places that report big-endian data must
// use the constant.
const std::string kBigEndian = "big-endian AAF files are not supported";

// Four digits is the least width, not the greatest: 0x42 gives 0x0042, and larger values print in
// full.
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", v);
    return buf;
}

// Appends v in lower-case hex without leading zeros. The digits come out lowest first and are then
// pushed in reverse: 0x1a3 is buffered as 3, a, 1. The loop runs at least once, so 0 gives "0",
// and a 32-bit value has at most the 8 digits that buf holds.
void AppendHex(std::u16string& s, uint32_t v) {
    char16_t buf[8];
    int n = 0;
    do {
        buf[n++] = u"0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v);
    while (n) s.push_back(buf[--n]);
}

// A terminated UTF-16 name from a stored value; false when malformed.
bool NameOf(ByteView v, std::u16string& out) {
    // The size must be even and the last unit zero: a name of two characters takes 6 bytes.
    if (v.size() < 2 || v.size() % 2 || le::Get16(v.data() + v.size() - 2) != 0) return false;
    out.clear();
    for (size_t i = 0; i + 2 < v.size(); i += 2) {
        char16_t c = char16_t(le::Get16(v.data() + i));
        // A zero before the end would cut the name short, so it counts as malformed.
        if (c == 0) return false;
        out.push_back(c);
    }
    // A compound file entry name has room for 32 units with the terminator, so a longer name could
    // match no entry.
    return !out.empty() && out.size() <= 31;
}
} // namespace

Store::Store() : mMeta(std::make_unique<MetaDict>()) {}
Store::~Store() = default;

std::unique_ptr<Object> Store::NewObject(const AUID& classId) {
    return std::unique_ptr<Object>(new Object(this, classId));
}

// A store with nothing but a root object: it has no Header and no MetaDictionary, and the
// accessors for them return null.
std::unique_ptr<Store> Store::CreateBare() {
    std::unique_ptr<Store> s(new Store());
    s->mRoot = s->NewObject(ids::kRoot);
    return s;
}

// Builds an empty but complete tree: the MetaDictionary with its two sets, the Header with its
// content storage and dictionary, and the built-in definitions from the table.
std::unique_ptr<Store> Store::Create() {
    auto s = CreateBare();
    Object* md = s->mRoot->SetChild(pids::kRootMetaDictionary, s->NewObject(ids::kMetaDictionary));
    md->CreateSet(pids::kClassDefinitions, pids::kMetaIdentification, 16);
    md->CreateSet(pids::kTypeDefinitions, pids::kMetaIdentification, 16);
    // PathIndex appends new paths at the end, so the indexes given to these two do not move when
    // others follow.
    s->PathIndex({pids::kRootMetaDictionary, pids::kClassDefinitions});
    s->PathIndex({pids::kRootMetaDictionary, pids::kTypeDefinitions});
    Object* h = s->mRoot->SetChild(pids::kRootHeader, s->NewObject(ids::kHeader));
    // The little-endian mark; OpenReader turns away its counterpart 0x4D4D.
    h->SetUInt16(pids::kHeaderByteOrder, 0x4949);
    h->SetTime(pids::kHeaderLastModified, TimeStamp::Now());
    Object* content = h->SetChild(pids::kHeaderContent, s->NewObject(ids::kContentStorage));
    // Mobs have keys of 32 bytes, unlike the 16-byte AUID keys of the definition sets.
    content->CreateSet(pids::kContentMobs, 0x4401, 32);
    Object* dict = h->SetChild(pids::kHeaderDictionary, s->NewObject(ids::kDictionary));
    h->SetData(pids::kHeaderVersion, Encode(VersionType{1, 1}));
    h->CreateVector(pids::kHeaderIdentificationList);
    h->SetUInt32(pids::kHeaderObjectModelVersion, 1);
    for (size_t i = 0; i < tables::kDefinitionCount; ++i) {
        const auto& row = tables::kDefinitions[i];
        // Two kinds of row are told apart, and whatever is not a data definition is made a
        // container definition. A table row for a third dictionary needs its class chosen here.
        const AUID& cls = row.dictionaryPid == pids::kDictDataDefinitions ? ids::kDataDefinition : ids::kContainerDefinition;
        // The set is created by the first row that needs it. A later row with an id that is
        // already present is skipped, so the ids in a set stay unique.
        if (!dict->Has(row.dictionaryPid)) dict->CreateSet(row.dictionaryPid, pids::kDefIdentification, 16);
        if (dict->FindInSet(row.dictionaryPid, row.id)) continue;
        auto def = s->NewObject(cls);
        def->SetAuid(pids::kDefIdentification, row.id);
        def->SetString(pids::kDefName, row.name);
        def->SetString(pids::kDefDescription, row.description ? row.description : u"");
        dict->Append(row.dictionaryPid, std::move(def));
    }
    return s;
}

// Null when the child is absent, as in a bare store. Content and Dictionary pass that null on.
Object* Store::Header() const { return mRoot->Child(pids::kRootHeader); }
Object* Store::MetaDictionaryObject() const { return mRoot->Child(pids::kRootMetaDictionary); }
Object* Store::Content() const {
    Object* h = Header();
    return h ? h->Child(pids::kHeaderContent) : nullptr;
}
Object* Store::Dictionary() const {
    Object* h = Header();
    return h ? h->Child(pids::kHeaderDictionary) : nullptr;
}

// Returns the position of path in mPaths, adding it if it is new. Stored weak references hold this
// position in place of the path, so entries must not be reordered or removed while such references
// exist. When a file is opened, mPaths is filled in file order and its indexes remain valid.
uint16_t Store::PathIndex(const std::vector<uint16_t>& path) {
    for (size_t i = 0; i < mPaths.size(); ++i)
        if (mPaths[i] == path) return uint16_t(i);
    mPaths.push_back(path);
    return uint16_t(mPaths.size() - 1);
}

// Every pid but the last must lead to a single strong child; the last names a set that is searched
// by key. For the class definitions this means one Child step to the MetaDictionary and then
// FindInSet. An empty path or a missing step gives null.
Object* Store::ResolvePath(const std::vector<uint16_t>& path, ByteView key) const {
    if (path.empty()) return nullptr;
    const Object* o = mRoot.get();
    for (size_t i = 0; i + 1 < path.size() && o; ++i) o = o->Child(path[i]);
    return o ? o->FindInSet(path.back(), key) : nullptr;
}

// The reverse of ResolvePath: finds the path of the set that holds obj. The object must be a
// member of a strong reference set, and the owner of that set must be reached from the root by
// single strong references. An owner that sits inside a collection has no such path. On false,
// path may hold a part of the climb and must not be used.
bool Store::PathOf(const Object& obj, std::vector<uint16_t>& path) const {
    path.clear();
    const Object* set = obj.Parent();
    if (!set || !set->SlotOf(obj.ParentPid(), uint16_t(StoredForm::StrongRefSet))) return false;
    path.push_back(obj.ParentPid());
    for (const Object* o = set; o != mRoot.get(); o = o->Parent()) {
        // Also ends the climb for an object that is not attached to the root.
        if (!o->Parent() || !o->Parent()->Child(o->ParentPid())) return false; // not through strong refs
        path.push_back(o->ParentPid());
    }
    std::reverse(path.begin(), path.end());
    return true;
}

// ---------------------------------------------------------------- reading

struct Store::Reading {
    // The state of one reader. Helpers work on the same store, file and visited marks, but have
    // their own error, stack and buffers, so a Reading must not be used by two threads.
    Store& store;
    std::shared_ptr<cfb::Reader> file;
    std::string error;
    std::vector<uint8_t>& visited; // shared by the readers of one file; marked atomically
    std::vector<uint32_t> stack; // entry ids from the root, for messages
    bool usesStreams = false;
    std::u16string mName, mIndexName; // scratch names
    std::vector<std::unique_ptr<Bytes>> mScratch; // index stream buffers, one per depth
    std::vector<uint32_t> streams; // entries of data streams, read on demand after open
    Bytes mProperties;             // the "properties" stream being read
    bool helper = false;           // reads a part of a collection for another reader

    // The buffers are held by pointer so that a reference stays good when the list grows.
    // ReadCollection keeps reading its index while the elements below it ask for buffers at
    // greater depths.
    Bytes& Scratch(int depth) {
        while (mScratch.size() <= size_t(depth)) mScratch.push_back(std::make_unique<Bytes>());
        return *mScratch[size_t(depth)];
    }

    // Keeps the first error, which is the most exact one, as the callers further up may fail in
    // turn. It returns false so that a check can end with "return Fail(...)". The place is built
    // from the stack without the root at index 0: entries root, a, b give "/a/b: what".
    bool Fail(const std::string& what) {
        // Concerns the file as a whole, so no place is added.
        if (error.empty() && what == kBigEndian) {
            error = what;
        } else if (error.empty()) {
            std::string where;
            for (size_t i = 1; i < stack.size(); ++i) where += "/" + ToUtf8(file->NameOf(stack[i]));
            error = (where.empty() ? std::string("/") : where) + ": " + what;
        }
        return false;
    }

    // An entry of the wrong type is reported as missing, just like one that is not there.
    bool ReadStreamNamed(uint32_t storage, std::u16string_view name, Bytes& out) {
        auto id = file->Child(storage, name);
        if (!id || file->TypeOf(*id) != cfb::EntryType::Stream) return Fail("stream \"" + ToUtf8(name) + "\" is missing");
        std::string err;
        if (!file->ReadStream(*id, out, &err)) return Fail("stream \"" + ToUtf8(name) + "\" unreadable: " + err);
        return true;
    }

    // hint: see cfb::Reader::Child (collection elements are looked up in their name order).
    std::unique_ptr<Object> ReadChild(uint32_t storage, std::u16string_view name, int depth, uint32_t* hint = nullptr) {
        auto id = file->Child(storage, name, hint);
        if (!id) {
            Fail("child storage \"" + ToUtf8(name) + "\" is missing");
            return nullptr;
        }
        if (file->TypeOf(*id) != cfb::EntryType::Storage) {
            Fail("\"" + ToUtf8(name) + "\" is not a storage");
            return nullptr;
        }
        // Where null comes back, the reason has already been recorded by Fail.
        return ReadObject(*id, depth + 1);
    }

    std::unique_ptr<Object> ReadObject(uint32_t id, int depth) {
        if (depth > kMaxDepth) {
            Fail("objects nested too deeply");
            return nullptr;
        }
        // Marks the entry and fails if it was marked before, so a storage that is reached twice,
        // or that contains itself, cannot be read in a loop. With several threads, exchange lets
        // just one of them see the 0. Relaxed order is enough, because no other data is passed
        // through the mark.
        if (id >= visited.size() || std::atomic_ref<uint8_t>(visited[id]).exchange(1, std::memory_order_relaxed)) {
            Fail("storage referenced twice");
            return nullptr;
        }
        // Popped only on success. After a failure the message has already been made from the
        // stack.
        stack.push_back(id);
        AUID cls = *AUID::FromBytes(ByteView(file->ClassIdOf(id).data(), 16));
        // The root is given its fixed class, whatever class id its entry carries.
        if (id == file->RootId()) cls = ids::kRoot;
        auto obj = store.NewObject(cls);
        if (!ReadProperties(*obj, id, depth)) return nullptr;
        stack.pop_back();
        return obj;
    }

    // The stream starts with a byte order byte; the entry count is at offset 2 and the entries of
    // 6 bytes (pid, form, length) at offset 4. The values follow without gaps, in entry order. The
    // whole table is checked and the values copied before any child is read, since children use
    // the same mProperties buffer.
    bool ReadProperties(Object& obj, uint32_t id, int depth) {
        Bytes& s = mProperties; // read here, then only the values are kept with the object
        if (!ReadStreamNamed(id, std::u16string_view(u"properties"), s)) return false;
        if (s.size() < 4) return Fail("\"properties\" stream too short");
        if (s[0] == 0x42) return Fail(kBigEndian);
        if (s[0] != 0x4C) return Fail("\"properties\" stream has an unknown byte order " + Hex(s[0]));
        uint32_t n = le::Get16(s.data() + 2);
        // With 3 entries the values start at 4 + 18 = 22.
        uint64_t head = 4 + 6ull * n;
        if (head > s.size()) return Fail("\"properties\" stream shorter than its " + std::to_string(n) + " entries");
        uint64_t offset = head;
        obj.mProps.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = s.data() + 4 + 6 * i;
            uint16_t pid = le::Get16(e), form = le::Get16(e + 2), len = le::Get16(e + 4);
            if (offset + len > s.size()) return Fail("property " + Hex(pid) + " runs past the \"properties\" stream");
            // The offset is made relative to the first value, because only the values are copied
            // to mBytes. The slot stays unset until an owning form gets one below.
            obj.mProps.push_back(Object::Prop{pid, form, uint32_t(offset - head), len, kNoSlot});
            offset += len;
        }
        // Bytes left over after the last value are an error too, not just missing ones.
        if (offset != s.size()) return Fail("\"properties\" stream size does not match its entries");
        // Counts the forms that call NewSlot below, so that room for the slots is reserved once.
        size_t owning = 0;
        for (const auto& p : obj.mProps)
            owning += p.form == uint16_t(StoredForm::StrongRef) || p.form == uint16_t(StoredForm::StrongRefVector) ||
                      p.form == uint16_t(StoredForm::StrongRefSet) || p.form == uint16_t(StoredForm::DataStream);
        obj.mSlots.reserve(owning);
        auto byPid = [](const Object::Prop& a, const Object::Prop& b) { return a.pid < b.pid; };
        // Each entry carries its own offset, so sorting by pid leaves the values where they are.
        // It also puts equal pids side by side for the duplicate test that follows.
        if (!std::is_sorted(obj.mProps.begin(), obj.mProps.end(), byPid)) std::sort(obj.mProps.begin(), obj.mProps.end(), byPid);
        for (size_t i = 1; i < obj.mProps.size(); ++i)
            if (obj.mProps[i].pid == obj.mProps[i - 1].pid) return Fail("property " + Hex(obj.mProps[i].pid) + " appears twice");
        // Has to come before the loop: reading the first child overwrites s.
        pool::AssignBytes(obj.mBytes, s.data() + head, size_t(s.size() - head));

        for (size_t i = 0; i < obj.mProps.size(); ++i) {
            // A copy, as the weak collection case changes the stored entry.
            Object::Prop p = obj.mProps[i];
            // Made anew for each property, because appending an index to mBytes can move the
            // buffer.
            ByteView v(obj.mBytes.data() + p.offset, p.size);
            std::u16string& name = mName; // reused: only needed until the child is read
            switch (StoredForm(p.form)) {
            case StoredForm::Data:
                break;
            case StoredForm::StrongRef: {
                if (!NameOf(v, name)) return Fail("property " + Hex(p.pid) + ": bad child name");
                auto child = ReadChild(id, name, depth);
                if (!child) return false;
                Object::Slot& slot = obj.NewSlot(obj.mProps[i]);
                // A plain back pointer. The parent already lives on the heap, so its address stays
                // the same when the pointer that owns it is moved.
                child->mParent = &obj;
                child->mParentPid = p.pid;
                slot.items.push_back(std::move(child));
                break;
            }
            case StoredForm::StrongRefVector:
            case StoredForm::StrongRefSet:
                if (!NameOf(v, name)) return Fail("property " + Hex(p.pid) + ": bad collection name");
                if (!ReadCollection(obj, i, id, name, depth)) return false;
                break;
            case StoredForm::WeakRef: {
                // Byte 4 holds the key size and the key follows, so a reference with a 16-byte key
                // is exactly 21 bytes long. The size is tested for 5 first, so that v[4] exists.
                if (p.size < 5 || p.size != 5u + v[4]) return Fail("property " + Hex(p.pid) + ": bad weak reference");
                // The path index must already be known, which is why the referenced properties are
                // read before any object.
                if (le::Get16(v.data()) >= store.mPaths.size())
                    return Fail("property " + Hex(p.pid) + ": weak reference to an unknown referenced property");
                break;
            }
            case StoredForm::WeakRefVector:
            case StoredForm::WeakRefSet: {
                if (!NameOf(v, name)) return Fail("property " + Hex(p.pid) + ": bad weak collection name");
                // The keys are in a separate stream: the count at 0, the path index at 4, the key
                // size at 8, then the keys. Three keys of 16 bytes need 9 + 48 = 57 bytes.
                Bytes& index = Scratch(depth);
                mIndexName.assign(name).append(u" index");
                if (!ReadStreamNamed(id, mIndexName, index)) return false;
                if (index.size() < 9) return Fail("index of " + Hex(p.pid) + " too short");
                uint32_t count = le::Get32(index.data());
                if (9 + uint64_t(count) * index[8] != index.size()) return Fail("index of " + Hex(p.pid) + " has the wrong size");
                if (le::Get16(index.data() + 4) >= store.mPaths.size())
                    return Fail("property " + Hex(p.pid) + ": weak references to an unknown referenced property");
                // Offsets into mBytes are 32 bits wide, so the block must not grow past them.
                if (obj.mBytes.size() + index.size() > 0xFFFFFFFFull) return Fail("index of " + Hex(p.pid) + " too large");
                // The property now points at the index instead of the stream name. Later readers
                // of the object find the keys there without the file, and the bytes of the name
                // stay in the block unused.
                obj.mProps[i].offset = uint32_t(obj.mBytes.size());
                obj.mProps[i].size = uint32_t(index.size());
                pool::AppendBytes(obj.mBytes, index.data(), index.size());
                break;
            }
            case StoredForm::DataStream: {
                // The first byte is the stream's byte order and the name follows it, so 3 bytes
                // are the least that NameOf can look at.
                if (p.size < 3 || !NameOf(v.subspan(1), name)) return Fail("property " + Hex(p.pid) + ": bad stream name");
                auto sid = file->Child(id, name);
                if (!sid || file->TypeOf(*sid) != cfb::EntryType::Stream)
                    return Fail("data stream \"" + ToUtf8(name) + "\" is missing");
                Object::Slot& slot = obj.NewSlot(obj.mProps[i]);
                slot.stream = std::make_unique<DataStream>();
                slot.stream->byteOrder = v[0];
                // The content is not read here. The stream shares ownership of the file and
                // remembers its entry, and OpenReader exempts the entries in streams when it
                // releases the rest.
                slot.stream->mSource = file;
                slot.stream->mEntry = *sid;
                slot.stream->mSourceSize = file->SizeOf(*sid);
                streams.push_back(*sid);
                slot.stream->mInMemory = false;
                usesStreams = true;
                break;
            }
            default:
                break; // kept as read
            }
        }
        return true;
    }

    // Reads a strong collection by way of its index stream, which begins with the count. A set's
    // header is 15 bytes, with the key pid at 12 and the key size at 14; a vector's is 12. The
    // objects themselves are child storages named after the collection and the local key of each
    // entry.
    bool ReadCollection(Object& obj, size_t propIndex, uint32_t id, const std::u16string& name, int depth) {
        Object::Prop p = obj.mProps[propIndex];
        bool isSet = p.form == uint16_t(StoredForm::StrongRefSet);
        Bytes& index = Scratch(depth); // one buffer per depth: elements below use deeper ones
        mIndexName.assign(name).append(u" index");
        if (!ReadStreamNamed(id, mIndexName, index)) return false;
        size_t headSize = isSet ? 15 : 12;
        if (index.size() < headSize) return Fail("index of " + Hex(p.pid) + " too short");
        uint32_t count = le::Get32(index.data());
        uint16_t keyPid = isSet ? le::Get16(index.data() + 12) : 0;
        uint8_t keySize = isSet ? index[14] : 0;
        uint64_t entrySize = isSet ? 8 + keySize : 4;
        // A set of 10 elements with 16-byte keys has entries of 24 bytes and an index of 15 + 240
        // = 255. The test stands before the reserves below, so a false count cannot claim more
        // memory than the index accounts for. The product is taken in 64 bits to avoid wrapping.
        if (headSize + uint64_t(count) * entrySize != index.size())
            return Fail("index of " + Hex(p.pid) + " does not match its count " + std::to_string(count));
        Object::Slot& slot = obj.NewSlot(obj.mProps[propIndex]);
        slot.keyPid = keyPid;
        slot.keySize = keySize;
        slot.items.reserve(count);
        if (isSet) slot.fileKeys.reserve(size_t(count) * keySize);
        const uint8_t* entries = index.data() + headSize;
        // A helper reads nested collections alone, otherwise each one could start threads of its
        // own.
        if (count >= kParallelElements && !helper) {
            // The marks as they were, for a second, single pass after a failure: its message
            // is then the one that a single pass gives.
            std::vector<uint8_t> marks(visited);
            if (ReadElementsInParallel(obj, slot, id, name, entries, count, entrySize, isSet, keyPid, keySize, p.pid, depth))
                return true;
            // Without this the second pass would find the elements marked and report them as
            // referenced twice. The helpers have been joined by now, so nobody else uses the
            // marks.
            visited.swap(marks);
            slot.items.clear();
            slot.fileKeys.clear();
        }
        return ReadElements(obj, id, name, entries, 0, count, entrySize, isSet, keyPid, keySize, p.pid, depth, slot.items,
                            slot.fileKeys);
    }

    // Elements [from, to) of a collection: appended to items, their keys to keys.
    template <class Items, class Keys>
    bool ReadElements(Object& obj, uint32_t id, const std::u16string& name, const uint8_t* entries, uint32_t from, uint32_t to,
                      uint64_t entrySize, bool isSet, uint16_t keyPid, uint8_t keySize, uint16_t pid, int depth,
                      Items& items, Keys& keys) {
        // A copy, since name may refer to mName, which is overwritten when a child is read.
        std::u16string elementName = name + u"{";
        const size_t baseLength = elementName.size();
        uint32_t hint = 0;
        for (uint32_t k = from; k < to; ++k) {
            // An entry holds the local key in its first 4 bytes and, in a set, the key at offset
            // 8.
            const uint8_t* e = entries + k * entrySize;
            uint32_t localKey = le::Get32(e);
            elementName.resize(baseLength);
            // For collection name "x" and local key 0x1f the storage is "x{1f}". Cutting back to
            // the base length lets one string serve for all elements.
            AppendHex(elementName, localKey);
            elementName.push_back(u'}');
            auto child = ReadChild(id, elementName, depth, &hint);
            if (!child) return false;
            if (isSet) {
                ByteView key(e + 8, keySize);
                auto own = child->Data(keyPid);
                // The keys are compared only if the element has the key property with the size
                // given in the index. An element without it is accepted, and the key from the
                // index is kept in either case.
                if (own && own->size() == keySize && !std::equal(own->begin(), own->end(), key.begin()))
                    return Fail("key of element " + std::to_string(k) + " of " + Hex(pid) + " does not match the element");
                pool::AppendBytes(keys, key.data(), key.size());
            }
            child->mParent = &obj;
            child->mParentPid = pid;
            items.push_back(std::move(child));
        }
        return true;
    }

    // The elements read by this thread and helpers, in runs taken in turn; the runs are joined in
    // order. False when any run fails (the caller then reads the collection again alone).
    bool ReadElementsInParallel(Object& obj, Object::Slot& slot, uint32_t id, const std::u16string& name,
                                const uint8_t* entries, uint32_t count, uint64_t entrySize, bool isSet,
                                uint16_t keyPid, uint8_t keySize, uint16_t pid, int depth) {
        const unsigned hardware = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 when the number is unknown; that counts as one. With
        // fewer than two readers false is returned, and the caller reads the collection in a
        // single pass.
        const unsigned readers = std::min(hardware ? hardware : 1u, 6u);
        if (readers < 2) return false;
        struct Run {
            std::vector<std::unique_ptr<Object>> items;
            Bytes keys;
        };
        // Rounded up: 2050 elements make 33 runs, the last with 2 elements.
        const uint32_t runs = (count + kRun - 1) / kRun;
        // One result per run. Since next hands out each index once, a run is written by a single
        // thread and needs no lock.
        std::vector<Run> parts(runs);
        std::atomic<uint32_t> next{0};
        std::atomic<bool> failed{false};
        struct Reader {
            std::vector<uint32_t> streams;
            bool usesStreams = false;
        };
        std::vector<Reader> results(readers);
        auto work = [&](unsigned w) {
            // The calling thread works through a separate Reading as well. The outer one's mName
            // and index buffer, which name and entries may refer to, thus stay untouched and can
            // be used again for a second pass. The copied stack keeps the path, and the final true
            // marks a helper.
            Reading r{store, file, {}, visited, stack, false, {}, {}, {}, {}, {}, true};
            try {
                // Runs are taken until none are left or any reader has failed; a run that has
                // begun is finished or fails by itself.
                for (uint32_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < runs;) {
                    Run& part = parts[i];
                    const uint32_t from = i * kRun, to = std::min(count, from + kRun);
                    part.items.reserve(to - from);
                    if (!r.ReadElements(obj, id, name, entries, from, to, entrySize, isSet, keyPid, keySize, pid, depth,
                                        part.items, part.keys))
                        failed = true;
                }
            } catch (...) {
                // An exception that left a thread's function would end the program, and one from
                // the calling thread would skip the joins. Here it becomes an ordinary failure.
                failed = true;
            }
            results[w].streams = std::move(r.streams);
            results[w].usesStreams = r.usesStreams;
        };
        std::vector<std::thread> helpers;
        try {
            for (unsigned w = 1; w < readers; ++w) helpers.emplace_back(work, w);
        } catch (...) {
            failed = true; // no more threads: the ones made stop at once
        }
        work(0);
        // The helpers use local variables of this function, so they must be joined on every way
        // out, failure included. Only after that are the results read.
        for (std::thread& t : helpers) t.join();
        if (failed) return false;
        // By run number, not by time of completion, so elements and keys end up in index order and
        // stay parallel.
        for (Run& part : parts) {
            for (auto& child : part.items) slot.items.push_back(std::move(child));
            if (isSet) pool::AppendBytes(slot.fileKeys, part.keys.data(), part.keys.size());
        }
        for (Reader& r : results) {
            streams.insert(streams.end(), r.streams.begin(), r.streams.end());
            usesStreams |= r.usesStreams;
        }
        return true;
    }

    // Fills mPaths: the path count is at offset 1, the pid count at 3, and the pids start at 7,
    // with a 0 closing each path. The pids a, b, 0, c, 0 give the paths {a, b} and {c}, with a pid
    // count of 5 and a size of 17. The order is kept, because weak references name a path by its
    // position.
    bool ReadReferencedProperties() {
        auto id = file->Child(file->RootId(), u"referenced properties");
        if (!id) return true; // a file without weak references
        Bytes s;
        if (!ReadStreamNamed(file->RootId(), u"referenced properties", s)) return false;
        if (s.size() < 7) return Fail("\"referenced properties\" too short");
        if (s[0] == 0x42) return Fail(kBigEndian);
        uint16_t paths = le::Get16(s.data() + 1);
        uint32_t pidCount = le::Get32(s.data() + 3);
        if (7 + uint64_t(pidCount) * 2 != s.size()) return Fail("\"referenced properties\" size does not match its count");
        std::vector<uint16_t> cur;
        for (uint32_t i = 0; i < pidCount; ++i) {
            uint16_t pid = le::Get16(s.data() + 7 + 2 * i);
            if (pid == 0) {
                // A moved-from vector has no specified content, so it is cleared before the next
                // path.
                store.mPaths.push_back(std::move(cur));
                cur.clear();
            } else {
                cur.push_back(pid);
            }
        }
        // A last path without its closing 0 is an error, as is a number of paths other than the
        // one stated.
        if (!cur.empty() || store.mPaths.size() != paths) return Fail("\"referenced properties\" paths are malformed");
        return true;
    }
};

// The referenced properties come first, since weak references are checked against them, then the
// object tree, then the definitions, which RefreshMeta takes from the tree. A failure at any step
// returns null and drops the partly read store.
std::unique_ptr<Store> Store::OpenReader(std::unique_ptr<cfb::Reader> reader, std::string* error) {
    std::shared_ptr<cfb::Reader> file(std::move(reader));
    const auto& sig = file->HeaderClassId();
    auto s4 = ids::kSignature4096.ToBytes(), s5 = ids::kSignature512.ToBytes();
    // The signature only decides the wording of the error. A file without it is still opened if
    // its root has properties.
    bool aafSigned = std::equal(sig.begin(), sig.end(), s4.begin()) || std::equal(sig.begin(), sig.end(), s5.begin());
    auto props = file->Child(file->RootId(), u"properties");
    if (!props) {
        if (error) *error = aafSigned ? "not an AAF file: the root has no properties"
                                      : "not an AAF file (a compound file without AAF content)";
        return nullptr;
    }
    std::unique_ptr<Store> store(new Store());
    store->mSourceSectorSize = file->SectorSize();
    // One mark for each directory entry, indexed by entry id.
    std::vector<uint8_t> visited(file->Count(), 0);
    Reading r{*store, file, {}, visited, {}, false, {}, {}, {}, {}, {}};
    r.stack.push_back(file->RootId());
    bool ok = r.ReadReferencedProperties();
    if (ok) {
        // ReadObject pushes the root itself. If it stayed here too, the paths in messages would
        // begin with the root's own name.
        r.stack.clear();
        store->mRoot = r.ReadObject(file->RootId(), 0);
        ok = store->mRoot != nullptr;
    }
    if (!ok) {
        if (error) *error = r.error.empty() ? "unreadable AAF file" : r.error;
        return nullptr;
    }
    // The lines below use the Header without a further test.
    if (!store->Header() || !store->MetaDictionaryObject()) {
        if (error) *error = "not an AAF file: no header or metadictionary";
        return nullptr;
    }
    // A second check of the byte order, this time on the value stored in the Header and not on the
    // first byte of a stream. A Header without the property passes.
    if (store->Header()->UInt(pids::kHeaderByteOrder) == 0x4D4D) {
        if (error) *error = kBigEndian;
        return nullptr;
    }
    if (!store->RefreshMeta(error)) return nullptr;
    // The file's bytes and directory go; data streams read from the file when asked.
    file->ReleaseExcept(r.streams);
    return store;
}

std::unique_ptr<Store> Store::Open(const std::u16string& path, std::string* error) {
    // Collected locally, because error may be null and an empty message is replaced by a general
    // one.
    std::string err;
    auto reader = cfb::Reader::Open(path, &err);
    if (!reader) {
        if (error) *error = err.empty() ? "cannot open file" : err;
        return nullptr;
    }
    return OpenReader(std::move(reader), error);
}

// The bytes are taken by value and moved on to the reader, so a caller that moves its buffer in
// avoids a copy.
std::unique_ptr<Store> Store::OpenMemory(Bytes bytes, std::string* error) {
    std::string err;
    auto reader = cfb::Reader::FromMemory(std::move(bytes), &err);
    if (!reader) {
        if (error) *error = err.empty() ? "not a compound file" : err;
        return nullptr;
    }
    return OpenReader(std::move(reader), error);
}

} // namespace aafstore
