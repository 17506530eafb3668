// Private to the object interfaces (AAFStore*.cpp): the property, child, collection, definition
// and indirect-value helpers they share.
#pragma once
#include <algorithm>
#include <cstring>
#include "AAFStore/AAFImpl.h"

namespace aafstore::detail {

#define OBJ_OR_FAIL Object* o = mH->obj; if (!o) return AAFRESULT_INVALID_OBJ
#define WRITABLE_OR_FAIL do { if (!mH->file->writable) return AAFRESULT_WRONG_OPENMODE; } while (0)
#define TEXT_GETTERS(Cls, Name, Pid, AbsentEmpty)                                                       \
    AAFRESULT Cls::Get##Name##BufLen(aafUInt32* p) { OBJ_OR_FAIL; return TextBufLen(o, Pid, p, AbsentEmpty); } \
    AAFRESULT Cls::Get##Name(aafCharacter* b, aafUInt32 n) { OBJ_OR_FAIL; return TextGet(o->String(Pid), b, n, AbsentEmpty); }

inline MetaDict& Meta(FileHandle& f) { return f.store->Meta(); }

inline AAFRESULT Missing(Object* o, uint16_t pid) { return o->Has(pid) ? AAFRESULT_DATA_CORRUPT : AAFRESULT_PROP_NOT_PRESENT; }

template <class T> AAFRESULT GetU(Object* o, uint16_t pid, T* out) {
    AAF_CHECK_PTR(out);
    auto v = o->UInt(pid);
    if (!v) return Missing(o, pid);
    *out = T(*v);
    return AAFRESULT_SUCCESS;
}
template <class T> AAFRESULT GetI(Object* o, uint16_t pid, T* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Int(pid);
    if (!v) return Missing(o, pid);
    *out = T(*v);
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT GetRat(Object* o, uint16_t pid, aafRational_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Rat(pid);
    if (!v) return Missing(o, pid);
    *out = *v;
    return AAFRESULT_SUCCESS;
}
inline void SetRat(Object* o, uint16_t pid, const aafRational_t& r) { o->SetRational(pid, r); }
inline AAFRESULT GetUid(Object* o, uint16_t pid, aafUID_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Auid(pid);
    if (!v) return Missing(o, pid);
    *out = *v;
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT GetMob(Object* o, uint16_t pid, aafMobID_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->MobId(pid);
    if (!v) return Missing(o, pid);
    *out = *v;
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT GetStamp(Object* o, uint16_t pid, aafTimeStamp_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Time(pid);
    if (!v) return Missing(o, pid);
    out->date = {v->year, v->month, v->day};
    out->time = {v->hour, v->minute, v->second, v->fraction};
    return AAFRESULT_SUCCESS;
}
// An enumeration value in the stored size of the property's type.
inline void SetEnum(FileHandle& f, Object* o, uint16_t pid, int64_t v) {
    size_t size = 1;
    if (const PropertyDef* pd = Meta(f).PropertyByPid(pid)) size = Meta(f).FixedSize(pd->type).value_or(1);
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(uint64_t(v) >> (8 * i));
    o->SetData(pid, b);
}

template <class T> AAFRESULT ChildAs(const std::shared_ptr<FileHandle>& f, Object* o, uint16_t pid, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    Object* c = o->Child(pid);
    if (!c) return o->Has(pid) ? AAFRESULT_DATA_CORRUPT : AAFRESULT_PROP_NOT_PRESENT;
    auto w = Access::WrapAs<T>(f, c);
    if (!w) return AAFRESULT_E_NOINTERFACE;
    return GiveOut(w, pp);
}
template <class T> AAFRESULT ElementAs(const std::shared_ptr<FileHandle>& f, Object* o, uint16_t pid, aafUInt32 i, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    if (i >= o->Count(pid)) return AAFRESULT_BADINDEX;
    auto w = Access::WrapAs<T>(f, o->ElementAt(pid, i));
    if (!w) return AAFRESULT_E_NOINTERFACE;
    return GiveOut(w, pp);
}
// An enumerator of the elements of o's vector or set pid that answer T. A file opened for
// reading does not change, so its elements are wrapped as the enumeration reaches them; a file
// being written gets a snapshot.
template <class T> IEnumAAF<T>* EnumOf(const std::shared_ptr<FileHandle>& f, Object* o, uint16_t pid) {
    size_t n = o->Count(pid);
    if (!f->writable)
        return new IEnumAAF<T>(n, [f, o, pid](size_t i) { return Access::WrapAs<T>(f, o->ElementAt(pid, i)); });
    std::vector<Ptr<T>> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (auto w = Access::WrapAs<T>(f, o->ElementAt(pid, i))) v.push_back(std::move(w));
    return new IEnumAAF<T>(std::move(v));
}
template <class T> AAFRESULT CountOf(Object* o, uint16_t pid, T* p) {
    AAF_CHECK_PTR(p);
    *p = T(o->Count(pid));
    return AAFRESULT_SUCCESS;
}

// Attaches child (a new object, or one moved from elsewhere) as the strong reference pid.
inline AAFRESULT AttachChild(FileHandle& f, Object* o, uint16_t pid, IAAFObject* child) {
    AAF_CHECK_PTR(child);
    if (Access::FilePtr(child).get() != &f) return AAFRESULT_NOT_IN_FILE;
    AAFRESULT r;
    auto c = Access::TakeForAttach(child, o, &r);
    if (!c) return r;
    Access::PreserveSubtree(f, o->Child(pid));
    o->SetChild(pid, std::move(c));
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT AppendChild(FileHandle& f, Object* o, uint16_t pid, IAAFObject* child) {
    AAF_CHECK_PTR(child);
    if (Access::FilePtr(child).get() != &f) return AAFRESULT_NOT_IN_FILE;
    AAFRESULT r;
    auto c = Access::TakeForAttach(child, o, &r);
    if (!c) return r;
    o->Append(pid, std::move(c));
    return AAFRESULT_SUCCESS;
}

inline std::optional<AUID> DefId(IAAFObject* def) {
    Object* o = Access::Obj(def);
    if (!o) return std::nullopt;
    return o->Auid(kAAFPid_DefinitionObject_Identification);
}

// A definition object that is not in the file (a built-in id the file lacks, or an id that
// nothing in the file defines), carrying its id and name.
inline Ptr<IAAFObject> TransientDef(const std::shared_ptr<FileHandle>& f, const aafUID_t& cls, const AUID& id, const char16_t* name) {
    std::string key = cls.ToString() + id.ToString();
    auto it = f->transientDefs.find(key);
    if (it != f->transientDefs.end()) return Access::Wrap(f, it->second);
    auto o = f->store->NewObject(cls);
    o->SetAuid(kAAFPid_DefinitionObject_Identification, id);
    o->SetString(kAAFPid_DefinitionObject_Name, name ? name : u""); // required: empty when unknown
    f->transientDefs.emplace(key, o.get());
    f->orphans.push_back(std::move(o));
    return Access::Wrap(f, f->orphans.back().get());
}

// The definition with id in the Dictionary set dictPid; built-in data and container
// definitions are added on first use (in a file being written) or given as transient objects.
inline Object* FindDef(FileHandle& f, uint16_t dictPid, const AUID& id) {
    Object* dict = f.store->Dictionary();
    return dict ? dict->FindInSet(dictPid, id) : nullptr;
}
inline const BuiltinDef* BuiltinFor(uint16_t dictPid, const AUID& id) {
    if (dictPid == kAAFPid_Dictionary_DataDefinitions) return FindBuiltinDataDef(id);
    if (dictPid == kAAFPid_Dictionary_ContainerDefinitions) return FindBuiltinContainerDef(id);
    return nullptr;
}
inline const aafUID_t& DefClassFor(uint16_t dictPid) {
    switch (dictPid) {
    case kAAFPid_Dictionary_DataDefinitions: return kAAFClassID_DataDefinition;
    case kAAFPid_Dictionary_ContainerDefinitions: return kAAFClassID_ContainerDefinition;
    case kAAFPid_Dictionary_OperationDefinitions: return kAAFClassID_OperationDefinition;
    case kAAFPid_Dictionary_ParameterDefinitions: return kAAFClassID_ParameterDefinition;
    case kAAFPid_Dictionary_CodecDefinitions: return kAAFClassID_CodecDefinition;
    case kAAFPid_Dictionary_InterpolationDefinitions: return kAAFClassID_InterpolationDefinition;
    default: return kAAFClassID_DefinitionObject;
    }
}
inline Object* EnsureDef(FileHandle& f, uint16_t dictPid, const AUID& id) {
    if (Object* d = FindDef(f, dictPid, id)) return d;
    const BuiltinDef* b = BuiltinFor(dictPid, id);
    Object* dict = f.store->Dictionary();
    if (!b || !f.writable || !dict) return nullptr;
    auto o = f.store->NewObject(DefClassFor(dictPid));
    o->SetAuid(kAAFPid_DefinitionObject_Identification, id);
    o->SetString(kAAFPid_DefinitionObject_Name, b->name);
    if (b->description) o->SetString(kAAFPid_DefinitionObject_Description, b->description);
    return dict->Append(dictPid, std::move(o));
}

// Looks a definition up for an interface: in the file, else built in.
template <class T> AAFRESULT LookupDefAs(const std::shared_ptr<FileHandle>& f, uint16_t dictPid, const aafUID_t& id, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    AUID a = id;
    if (Object* d = EnsureDef(*f, dictPid, a)) return GiveOut(Access::WrapAs<T>(f, d), pp);
    if (const BuiltinDef* b = BuiltinFor(dictPid, a))
        return GiveOut(TransientDef(f, DefClassFor(dictPid), a, b->name).template As<T>(), pp);
    return AAFRESULT_OBJECT_NOT_FOUND;
}

// Registers a new definition object in the Dictionary set dictPid.
inline AAFRESULT RegisterDef(FileHandle& f, uint16_t dictPid, IAAFObject* def) {
    AAF_CHECK_PTR(def);
    if (!f.writable) return AAFRESULT_WRONG_OPENMODE;
    auto id = DefId(def);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    if (FindDef(f, dictPid, *id)) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    Object* dict = f.store->Dictionary();
    if (!dict) return AAFRESULT_INTERNAL_ERROR;
    return AppendChild(f, dict, dictPid, def);
}

// A weak reference from o's pid to def (which must be, or become, a Dictionary entry).
inline AAFRESULT WeakToDef(FileHandle& f, Object* o, uint16_t pid, uint16_t dictPid, IAAFObject* def) {
    AAF_CHECK_PTR(def);
    // A definition that is an entry of the set itself (the common case) is its own target.
    Object* d = Access::Obj(def);
    if (d && d->Parent() && d->ParentPid() == dictPid && d->Parent() == f.store->Dictionary()) {
        auto key = d->Data(kAAFPid_DefinitionObject_Identification);
        if (key && key->size() == 16)
            return o->SetWeakTo(pid, *d) ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ;
    }
    auto id = DefId(def);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    Object* target = EnsureDef(f, dictPid, *id);
    if (!target) {
        // A new definition that was never registered: register it now.
        if (Access::H(def).owned) {
            if (AAFRESULT r = RegisterDef(f, dictPid, def); r < 0) return r;
            target = FindDef(f, dictPid, *id);
        }
    }
    if (!target) return AAFRESULT_OBJECT_NOT_FOUND;
    return o->SetWeakTo(pid, *target) ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ;
}

// The definition a weak reference points to; an id that does not resolve still gives an
// object carrying that id.
template <class T> AAFRESULT ResolveDefAs(const std::shared_ptr<FileHandle>& f, Object* o, uint16_t pid, uint16_t dictPid, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    if (!o->Has(pid)) return AAFRESULT_PROP_NOT_PRESENT;
    if (Object* t = o->Resolve(pid)) {
        auto w = Access::WrapAs<T>(f, t);
        if (w) return GiveOut(w, pp);
    }
    auto key = o->WeakAuid(pid);
    if (!key) return AAFRESULT_DATA_CORRUPT;
    const BuiltinDef* b = BuiltinFor(dictPid, *key);
    return GiveOut(TransientDef(f, DefClassFor(dictPid), *key, b ? b->name : nullptr).template As<T>(), pp);
}

inline void MarkTypeDeclared(FileHandle& f, const AUID& type) {
    if (TypeDef* t = Meta(f).MutableType(type)) t->declared = true;
}

inline bool IsA(FileHandle& f, const Object* o, const aafUID_t& cls) { return o && Meta(f).IsA(o->ClassId(), cls); }

// Value of a parameter or control point (indirect), checked against a fixed-size type.
inline AAFRESULT MakeIndirect(FileHandle& f, const AUID& type, aafUInt32 size, const void* data, Bytes* out) {
    if (!data && size) return AAFRESULT_NULL_PARAM;
    if (auto fs = Meta(f).FixedSize(type); fs && *fs != size) return AAFRESULT_ILLEGAL_VALUE;
    IndirectValue iv;
    iv.type = type;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (size) iv.data.assign(b, b + size);
    *out = EncodeIndirect(iv);
    MarkTypeDeclared(f, type);
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT IndirectData(FileHandle& f, Object* o, uint16_t pid, Bytes* out, AUID* type = nullptr) {
    if (!o->Has(pid)) return AAFRESULT_PROP_NOT_PRESENT;
    auto iv = o->Indirect(pid);
    if (!iv) return AAFRESULT_DATA_CORRUPT;
    *out = NativeIndirectData(Meta(f), *iv);
    if (type) *type = iv->type;
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT GetIndirectValue(FileHandle& f, Object* o, uint16_t pid, aafUInt32 size, aafMemPtr_t buf, aafUInt32* bytesRead) {
    AAF_CHECK_PTR(buf);
    AAF_CHECK_PTR(bytesRead);
    Bytes d;
    if (AAFRESULT r = IndirectData(f, o, pid, &d); r < 0) return r;
    if (d.size() > size) return AAFRESULT_SMALLBUF;
    if (!d.empty()) std::memcpy(buf, d.data(), d.size());
    *bytesRead = aafUInt32(d.size());
    return AAFRESULT_SUCCESS;
}
inline AAFRESULT GetIndirectLen(FileHandle& f, Object* o, uint16_t pid, aafUInt32* p) {
    AAF_CHECK_PTR(p);
    Bytes d;
    if (AAFRESULT r = IndirectData(f, o, pid, &d); r < 0) return r;
    *p = aafUInt32(d.size());
    return AAFRESULT_SUCCESS;
}
// The family of a data kind: legacy and current forms are one.
inline int Family(const AUID& id) {
    if (id == kAAFDataDef_Picture || id == kAAFDataDef_LegacyPicture) return 1;
    if (id == kAAFDataDef_Sound || id == kAAFDataDef_LegacySound) return 2;
    if (id == kAAFDataDef_Timecode || id == kAAFDataDef_LegacyTimecode) return 3;
    return 0;
}
inline bool Converts(const AUID& from, const AUID& to) {
    if (from == to) return true;
    int a = Family(from), b = Family(to);
    if (a && a == b) return true;
    // Picture with matte holds a picture and a matte.
    if (from == kAAFDataDef_PictureWithMatte)
        return b == 1 || to == kAAFDataDef_Matte;
    return false;
}

} // namespace aafstore::detail
