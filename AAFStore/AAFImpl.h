// Private to the interface layer: the handles behind the interfaces and the helpers that the
// implementation files share.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "AAFStore/AAF.h"
#include "AAFStore/ObjectStore.h"

namespace aafstore::detail {

// One open file. Every interface object keeps it alive.
struct FileHandle {
    std::unique_ptr<Store> store;
    std::u16string path;
    bool writable = false;
    bool closed = false;
    unsigned sectorSize = 4096;
    // The live interface object of each stored object (one per object, for identity).
    std::unordered_map<const Object*, IAAFObject*, std::hash<const Object*>, std::equal_to<const Object*>,
                       pool::Allocator<std::pair<const Object* const, IAAFObject*>>> live;
    // Objects made but never attached, kept until the file goes so that interfaces into them
    // stay valid.
    std::vector<std::unique_ptr<Object>> orphans;
    // Definition objects made for ids the file's Dictionary lacks (kept among the orphans), one
    // per set and id.
    std::unordered_map<std::string, Object*> transientDefs;
    std::unordered_map<AUID, uint32_t> defaultKinds; // per class: which defaults apply
    // The property definition of each pid as found (made on first use; a definition's pid
    // never changes once it has one).
    std::unique_ptr<const PropertyDef*[]> pidDefs;
    const PropertyDef* PropertyOfPid(uint16_t pid) {
        if (!pidDefs) pidDefs = std::make_unique<const PropertyDef*[]>(0x10000);
        const PropertyDef*& d = pidDefs[pid];
        if (!d || d->pid != pid) d = store->Meta().PropertyByPid(pid);
        return d;
    }
    ~FileHandle();
};

struct ObjectHandle {
    AAFSTORE_POOLED
    std::shared_ptr<FileHandle> file;
    Object* obj = nullptr;
    std::unique_ptr<Object> owned; // set while the object is not in the file's tree
    uint64_t position = 0;         // EssenceData read/write position
};

struct DefHandle {
    AAFSTORE_POOLED
    std::shared_ptr<FileHandle> file;
    const ClassDef* cls = nullptr;
    const PropertyDef* prop = nullptr;
    const TypeDef* type = nullptr;
    // A definition made by CreateMetaInstance and not yet registered.
    std::unique_ptr<TypeDef> pendingType;
    std::unique_ptr<ClassDef> pendingClass;
    const TypeDef* Type() const { return type ? type : pendingType.get(); }
    const ClassDef* Class() const { return cls ? cls : pendingClass.get(); }
};

// Value bytes in a pooled buffer (small values need no heap block); a copy as Bytes where one
// is wanted.
struct ValueBytes : std::vector<uint8_t, pool::Allocator<uint8_t>> {
    using std::vector<uint8_t, pool::Allocator<uint8_t>>::vector;
    operator Bytes() const { return Bytes(begin(), end()); }
};

// A typed value: data bytes as stored, or the objects of a reference, or a stream.
struct ValueHandle {
    AAFSTORE_POOLED
    std::shared_ptr<FileHandle> file;
    AUID type;
    const TypeDef* typeDef = nullptr; // the definition of type when known
    ValueBytes data;
    Ptr<IAAFObject> object;               // strong or weak reference
    std::vector<Ptr<IAAFObject>> objects; // strong-reference vector or set
    bool isObjects = false;
    // A collection read from the file: its elements are wrapped when asked for.
    Object* source = nullptr;
    uint16_t sourcePid = 0;
    bool sourceWeak = false;
    size_t sourceCount = 0;
    size_t ObjectCount() const { return source ? sourceCount : objects.size(); }
    Ptr<IAAFObject> ObjectAt(size_t i) const;
    void Materialize(); // takes every element into objects
    Object* streamOwner = nullptr;         // data stream
    uint16_t streamPid = 0;
};

// Text results.
AAFRESULT TextBufLen(const std::optional<std::u16string>& text, aafUInt32* pBufSize, bool absentIsEmpty);
// The same for a stored string property, measured in place.
AAFRESULT TextBufLen(const Object* o, uint16_t pid, aafUInt32* pBufSize, bool absentIsEmpty);
AAFRESULT TextGet(const std::optional<std::u16string>& text, aafCharacter* pBuf, aafUInt32 bufSize, bool absentIsEmpty);
std::u16string TextOf(const aafCharacter* p); // null gives empty

class Access {
public:
    static ObjectHandle& H(IAAFObject* w) { return *w->mH; }
    static Object* Obj(IAAFObject* w) { return w ? w->mH->obj : nullptr; }
    static FileHandle& File(IAAFObject* w) { return *w->mH->file; }
    static const std::shared_ptr<FileHandle>& FilePtr(IAAFObject* w) { return w->mH->file; }
    static DefHandle& D(IAAFMetaDefinition* d) { return *d->mH; }
    static ValueHandle& V(IAAFPropertyValue* v) { return *v->mH; }
    static const std::shared_ptr<FileHandle>& FileOf(IAAFFile* f) { return f->mFile; }

    // The interface object of a stored object (made on first use, then shared).
    static Ptr<IAAFObject> Wrap(const std::shared_ptr<FileHandle>& file, Object* obj);
    template <class T> static Ptr<T> WrapAs(const std::shared_ptr<FileHandle>& file, Object* obj) {
        if (!obj) return {};
        return Wrap(file, obj).template As<T>();
    }
    // A new object, not yet in the tree.
    static Ptr<IAAFObject> WrapNew(const std::shared_ptr<FileHandle>& file, std::unique_ptr<Object> obj);
    static Ptr<IAAFMetaDefinition> WrapClass(const std::shared_ptr<FileHandle>& file, const ClassDef* c);
    static Ptr<IAAFMetaDefinition> WrapProperty(const std::shared_ptr<FileHandle>& file, const PropertyDef* p);
    static Ptr<IAAFMetaDefinition> WrapType(const std::shared_ptr<FileHandle>& file, const TypeDef* t);
    static Ptr<IAAFMetaDefinition> WrapPendingType(const std::shared_ptr<FileHandle>& file, std::unique_ptr<TypeDef> t);
    static Ptr<IAAFMetaDefinition> WrapPendingClass(const std::shared_ptr<FileHandle>& file, std::unique_ptr<ClassDef> c);
    static Ptr<IAAFPropertyValue> NewValue(const std::shared_ptr<FileHandle>& file, const AUID& type, ByteView data);
    // The objects of a collection value (tests and dumps).
    static std::vector<Ptr<IAAFObject>> ObjectsOf(IAAFPropertyValue* v);

    // Takes the object of w for attaching under a new parent. A new object gives up its
    // ownership; an object already in the tree is taken out of its place (interfaces into it
    // follow). Fails for an object of another file, or for the new parent itself or one of its
    // ancestors.
    static std::unique_ptr<Object> TakeForAttach(IAAFObject* w, const Object* newParent, AAFRESULT* result);
    // Marks the object w as now owned by the tree.
    static void Attached(IAAFObject* w) { w->mH->owned.release(); }
    // Keeps interfaces into the subtree at old valid before the store drops it: they move to a
    // copy that no longer is in the tree.
    static void PreserveSubtree(FileHandle& file, Object* old);
    static std::unique_ptr<Object> CloneTree(Store& store, const Object& src,
                                             std::unordered_map<const Object*, Object*>& map);
};

// Shared checks.
#define AAF_CHECK_PTR(p) do { if (!(p)) return AAFRESULT_NULL_PARAM; } while (0)

// Built-in definition tables: data definitions and container definitions (added to a file
// on first look-up).
struct BuiltinDef {
    aafUID_t id;
    const char16_t* name;
    const char16_t* description;
};
const BuiltinDef* FindBuiltinDataDef(const AUID& id);
const BuiltinDef* FindBuiltinContainerDef(const AUID& id);

// The parameter definition's type (Type 0x1F01) of a definition AUID in the file's Dictionary.
std::optional<AUID> ParameterDefType(Store& store, const AUID& paramDefId);
// Converts indirect value data to native (little-endian) order for fixed-size types.
Bytes NativeIndirectData(const MetaDict& meta, const IndirectValue& v);

} // namespace aafstore::detail
