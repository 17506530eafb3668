// Class, property and type definitions, typed values and generic property access.
#include <algorithm>
#include "AAFStore/AAFImpl.h"

namespace aafstore {

using namespace detail;

namespace {
// Needs a file handle whose store is set. Definition lookups in this file go through the
// dictionary returned here, and it is a mutable reference even where callers only read.
MetaDict& MetaOf(const std::shared_ptr<FileHandle>& f) { return f->store->Meta(); }

// Follows elementType from rename to rename until a type of another category turns up. The limit
// of 16 steps ends the walk when renames form a cycle. A missing definition on the way gives null,
// and after the limit the result can still be a rename, so callers test both the pointer and the
// category.
const TypeDef* Resolved(const MetaDict& meta, const AUID& type) {
    const TypeDef* t = meta.Type(type);
    for (int i = 0; t && t->category == TypeCategory::Rename && i < 16; ++i) t = meta.Type(t->elementType);
    return t;
}

// An integer value (integer, enumeration, or a rename of one) widened to 64 bits; from the
// type's definition when the caller has it.
std::optional<int64_t> IntegerOf(const MetaDict& meta, const TypeDef* t, ByteView b, bool* isSigned) {
    // The same walk as Resolved, but starting from a definition already in hand, which saves the
    // first lookup by id.
    for (int i = 0; t && t->category == TypeCategory::Rename && i < 16; ++i) t = meta.Type(t->elementType);
    // An enumeration stores its values in the integer type named by elementType, so width and sign
    // come from there. That type may itself be a rename, hence Resolved.
    if (t && t->category == TypeCategory::Enum) t = Resolved(meta, t->elementType);
    if (!t || t->category != TypeCategory::Int) return std::nullopt;
    // The data must have exactly the width of the type; shorter or longer data gives nullopt
    // instead of a padded or cut number. Restricting the width to 1, 2, 4 or 8 also keeps the
    // shifts below 64 bits.
    if (b.size() != t->size || (t->size != 1 && t->size != 2 && t->size != 4 && t->size != 8)) return std::nullopt;
    uint64_t v = 0;
    // The first byte is the lowest: bytes 34 12 give 0x1234.
    for (size_t i = 0; i < b.size(); ++i) v |= uint64_t(b[i]) << (8 * i);
    // Sign extension. A signed one-byte FE has bit 7 set, so every bit from 8 upwards is set too
    // and the result is -2. Eight-byte values are left out because they need no extension and a
    // shift by 64 is undefined.
    if (t->isSigned && b.size() < 8 && (v >> (8 * b.size() - 1)) & 1) v |= ~uint64_t(0) << (8 * b.size());
    // Written only on success, and null is allowed for callers that do not need the sign.
    if (isSigned) *isSigned = t->isSigned;
    return int64_t(v);
}

// An unknown type id becomes a null definition here, which the overload above turns into nullopt.
std::optional<int64_t> IntegerOf(const MetaDict& meta, const AUID& type, ByteView b, bool* isSigned) {
    return IntegerOf(meta, meta.Type(type), b, isSigned);
}

// The inverse of the byte loop in IntegerOf: the low bytes of v, lowest first, with the bits above
// the requested size dropped. IntBytes(-2, 2) gives FE FF. The size must not exceed 8, or the
// shift would be undefined.
Bytes IntBytes(int64_t v, size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(uint64_t(v) >> (8 * i));
    return b;
}

// Looks through renames, so a renamed reference type counts as a reference. CreateEmptyValue uses
// the answer to decide whether an array value holds objects or bytes.
bool IsObjectRefType(const MetaDict& meta, const AUID& type) {
    const TypeDef* t = Resolved(meta, type);
    return t && (t->category == TypeCategory::StrongObjRef || t->category == TypeCategory::WeakObjRef);
}

// A value that refers to an object carries it in the object field and has no data bytes. A null
// object is accepted; IAAFTypeDefObjectRef::GetObject then answers that no object was found.
Ptr<IAAFPropertyValue> ObjectValue(const std::shared_ptr<FileHandle>& f, const AUID& type, Ptr<IAAFObject> o) {
    auto v = Access::NewValue(f, type, {});
    Access::V(v.get()).object = std::move(o);
    return v;
}

// The type definition of a property, through its cache.
const TypeDef* TypeOf(const MetaDict& meta, const PropertyDef& pd) {
    const TypeDef* t = pd.typeCache;
    // The cached pointer counts only while its id equals the type the property names; otherwise
    // the dictionary is asked again and its answer replaces the cache. A null answer is stored
    // too, which simply means that the next call looks again.
    if (t && t->id == pd.type) return t;
    t = meta.Type(pd.type);
    pd.typeCache = t;
    return t;
}

Ptr<IAAFPropertyValue> ValueOfStored(const std::shared_ptr<FileHandle>& f, Object* obj, const PropertyDef& pd);

// The value of one stored property.
Ptr<IAAFPropertyValue> ValueOf(const std::shared_ptr<FileHandle>& f, Object* obj, const PropertyDef& pd) {
    // The definition is attached after the value is made, so that GetInteger and GetType can use
    // it directly instead of looking the type up by id for each value.
    auto v = ValueOfStored(f, obj, pd);
    if (v) Access::V(v.get()).typeDef = TypeOf(MetaOf(f), pd);
    return v;
}

// Chooses by the form in which the object really holds the property, not by the form its declared
// type suggests. An absent pid gives an empty pointer, which GetProperties skips and
// GetPropertyValue reports as a property not present.
Ptr<IAAFPropertyValue> ValueOfStored(const std::shared_ptr<FileHandle>& f, Object* obj, const PropertyDef& pd) {
    uint16_t pid = pd.pid;
    auto form = obj->FormOf(pid);
    if (!form) return {};
    switch (*form) {
    case StoredForm::Data: {
        auto d = obj->Data(pid);
        // If the form says data but no bytes come back, the result is a value of zero length
        // rather than no value.
        return Access::NewValue(f, pd.type, d ? *d : ByteView());
    }
    case StoredForm::StrongRef:
        return ObjectValue(f, pd.type, Access::Wrap(f, obj->Child(pid)));
    case StoredForm::WeakRef: {
        auto v = ObjectValue(f, pd.type, Access::Wrap(f, obj->Resolve(pid)));
        // The stored bytes of the reference are kept beside the resolved object, so the value
        // still carries them whatever Resolve returned.
        if (auto raw = obj->Raw(pid)) pool::AssignBytes(Access::V(v.get()).data, raw->data(), raw->size());
        return v;
    }
    case StoredForm::StrongRefVector:
    case StoredForm::StrongRefSet: {
        auto v = Access::NewValue(f, pd.type, {});
        ValueHandle& vh = Access::V(v.get());
        // The elements are not wrapped here. The value notes the owning object, the pid and the
        // count, and ValueHandle::ObjectAt wraps an element when it is asked for. The source is a
        // plain pointer, so the owning object must outlive a value that has not been materialized.
        vh.isObjects = true;
        vh.source = obj;
        vh.sourcePid = pid;
        vh.sourceCount = obj->Count(pid);
        if (f->writable) vh.Materialize(); // a file being written may change under the value
        return v;
    }
    case StoredForm::WeakRefVector:
    case StoredForm::WeakRefSet: {
        auto v = Access::NewValue(f, pd.type, {});
        ValueHandle& vh = Access::V(v.get());
        vh.isObjects = true;
        auto arr = obj->WeakArray(pid);
        vh.source = obj;
        vh.sourcePid = pid;
        // Makes ObjectAt follow the stored reference with ResolveAt instead of reading an owned
        // child with ElementAt.
        vh.sourceWeak = true;
        // Counts the stored keys, not the targets found, so a reference that does not resolve
        // still occupies its index. No array at all counts as zero elements.
        vh.sourceCount = arr ? arr->keys.size() : 0;
        if (f->writable) vh.Materialize();
        return v;
    }
    case StoredForm::DataStream: {
        auto v = Access::NewValue(f, pd.type, {});
        // Only the owner and the pid are noted; no stream content is read until
        // IAAFTypeDefStream::GetSize or Read asks the owner for the stream.
        Access::V(v.get()).streamOwner = obj;
        Access::V(v.get()).streamPid = pid;
        return v;
    }
    }
    // A stored form outside the cases above gives no value, the same answer as an absent property.
    return {};
}

// The wrapper class is picked from the category, and a null definition gets the plain IAAFTypeDef.
// Each class returned here must derive from IAAFTypeDef, because TypeWrap and
// IAAFPropertyValue::GetType cast the result without a test. The new wrapper takes over the
// handle.
IAAFMetaDefinition* MakeTypeWrapper(DefHandle* h, const TypeDef* t) {
    switch (t ? t->category : TypeCategory::Unknown) {
    case TypeCategory::Int: return new IAAFTypeDefInt(h);
    case TypeCategory::Character: return new IAAFTypeDefCharacter(h);
    case TypeCategory::StrongObjRef: return new IAAFTypeDefStrongObjRef(h);
    case TypeCategory::WeakObjRef: return new IAAFTypeDefWeakObjRef(h);
    case TypeCategory::Rename: return new IAAFTypeDefRename(h);
    case TypeCategory::Enum: return new IAAFTypeDefEnum(h);
    case TypeCategory::FixedArray: return new IAAFTypeDefFixedArray(h);
    case TypeCategory::VariableArray: return new IAAFTypeDefVariableArray(h);
    case TypeCategory::Set: return new IAAFTypeDefSet(h);
    case TypeCategory::Record: return new IAAFTypeDefRecord(h);
    case TypeCategory::Stream: return new IAAFTypeDefStream(h);
    case TypeCategory::String: return new IAAFTypeDefString(h);
    case TypeCategory::ExtEnum: return new IAAFTypeDefExtEnum(h);
    // Both categories share one wrapper, so opaque values are decoded by the same code as indirect
    // ones.
    case TypeCategory::Indirect:
    case TypeCategory::Opaque: return new IAAFTypeDefIndirect(h);
    default: return new IAAFTypeDef(h);
    }
}
} // namespace

// ---- wrappers of definitions ------------------------------------------------------------------------
Ptr<IAAFMetaDefinition> Access::WrapClass(const std::shared_ptr<FileHandle>& file, const ClassDef* c) {
    // A null definition gives an empty pointer, so the result of a failed lookup can be passed
    // straight in. The same holds for WrapProperty and WrapType.
    if (!c) return {};
    auto* h = new DefHandle;
    // The handle only borrows the definition, which belongs to the dictionary. Holding the shared
    // file handle keeps the file open to the wrapper for as long as the wrapper lives.
    h->file = file;
    h->cls = c;
    return Ptr<IAAFMetaDefinition>::Adopt(new IAAFClassDef(h));
}
Ptr<IAAFMetaDefinition> Access::WrapProperty(const std::shared_ptr<FileHandle>& file, const PropertyDef* p) {
    if (!p) return {};
    auto* h = new DefHandle;
    h->file = file;
    // Only prop is set on this handle, and TextsOf relies on a handle carrying a single kind of
    // definition.
    h->prop = p;
    return Ptr<IAAFMetaDefinition>::Adopt(new IAAFPropertyDef(h));
}
Ptr<IAAFMetaDefinition> Access::WrapType(const std::shared_ptr<FileHandle>& file, const TypeDef* t) {
    if (!t) return {};
    auto* h = new DefHandle;
    h->file = file;
    h->type = t;
    return Ptr<IAAFMetaDefinition>::Adopt(MakeTypeWrapper(h, t));
}
// Wraps a definition that is not in the dictionary yet; the handle owns it until then. The
// category must be set before this call, since the wrapper class is chosen from it here and a
// later Initialize cannot change the class of an existing wrapper.
Ptr<IAAFMetaDefinition> Access::WrapPendingType(const std::shared_ptr<FileHandle>& file, std::unique_ptr<TypeDef> t) {
    auto* h = new DefHandle;
    h->file = file;
    // Taken before the move, because the unique pointer is empty afterwards and MakeTypeWrapper
    // still needs the definition.
    const TypeDef* raw = t.get();
    h->pendingType = std::move(t);
    return Ptr<IAAFMetaDefinition>::Adopt(MakeTypeWrapper(h, raw));
}
Ptr<IAAFMetaDefinition> Access::WrapPendingClass(const std::shared_ptr<FileHandle>& file, std::unique_ptr<ClassDef> c) {
    auto* h = new DefHandle;
    h->file = file;
    // Only the pending class is set, not cls. That lets Initialize fill it in, while
    // RegisterOptionalPropertyDef and CreateInstance, which read cls, answer that it is not
    // initialized.
    h->pendingClass = std::move(c);
    return Ptr<IAAFMetaDefinition>::Adopt(new IAAFClassDef(h));
}

IAAFMetaDefinition::IAAFMetaDefinition(DefHandle* h) : mH(h) {}
// The wrapper owns its handle, so a handle must never be shared between two wrappers.
IAAFMetaDefinition::~IAAFMetaDefinition() { delete mH; }

namespace {
// Borrowed pointers into whichever definition the handle holds. They stay null if it holds none,
// and they must not be kept beyond that definition or across a change to it.
struct DefText {
    const AUID* id = nullptr;
    const std::u16string* name = nullptr;
    const std::u16string* description = nullptr;
};
// Lets the id, name and description getters serve classes, properties and types alike. The order
// of the tests has no effect as long as a handle holds one definition, which is how the wrap
// functions fill it.
DefText TextsOf(const DefHandle& h) {
    DefText t;
    if (const ClassDef* c = h.Class()) { t.id = &c->id; t.name = &c->name; t.description = &c->description; }
    else if (h.prop) { t.id = &h.prop->id; t.name = &h.prop->name; t.description = &h.prop->description; }
    else if (const TypeDef* ty = h.Type()) { t.id = &ty->id; t.name = &ty->name; t.description = &ty->description; }
    return t;
}
// Keeps the case of no definition, which becomes nullopt, apart from that of an empty text, which
// becomes an engaged optional holding an empty string.
std::optional<std::u16string> Opt(const std::u16string* s) { return s ? std::optional<std::u16string>(*s) : std::nullopt; }
} // namespace

AAFRESULT IAAFMetaDefinition::GetAUID(aafUID_t* pAuid) {
    AAF_CHECK_PTR(pAuid);
    DefText t = TextsOf(*mH);
    // A handle without any definition has no id to give; the output is left untouched then.
    if (!t.id) return AAFRESULT_NOT_INITIALIZED;
    *pAuid = *t.id;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMetaDefinition::GetNameBufLen(aafUInt32* p) { return TextBufLen(Opt(TextsOf(*mH).name), p, true); }
AAFRESULT IAAFMetaDefinition::GetName(aafCharacter* p, aafUInt32 n) { return TextGet(Opt(TextsOf(*mH).name), p, n, true); }
AAFRESULT IAAFMetaDefinition::GetDescriptionBufLen(aafUInt32* p) { return TextBufLen(Opt(TextsOf(*mH).description), p, true); }
AAFRESULT IAAFMetaDefinition::GetDescription(aafCharacter* p, aafUInt32 n) { return TextGet(Opt(TextsOf(*mH).description), p, n, true); }
AAFRESULT IAAFMetaDefinition::SetDescription(const aafCharacter* pDescription) {
    AAF_CHECK_PTR(pDescription);
    MetaDict& m = MetaOf(mH->file);
    // Pending definitions belong to the handle and are edited in place, so they are tried first.
    // The handle sees registered ones as const, so the editable definition is fetched from the
    // dictionary by id.
    if (mH->pendingClass) mH->pendingClass->description = pDescription;
    else if (mH->pendingType) mH->pendingType->description = pDescription;
    else if (mH->cls) { if (auto* c = m.MutableClass(mH->cls->id)) c->description = pDescription; }
    else if (mH->prop) { if (auto* p = m.MutableProperty(mH->prop->id)) p->description = pDescription; }
    else if (mH->type) { if (auto* t = m.MutableType(mH->type->id)) t->description = pDescription; }
    return AAFRESULT_SUCCESS;
}

// ---- class definitions -----------------------------------------------------------------------------------
AAFRESULT IAAFClassDef::Initialize(const aafUID_t& classId, IAAFClassDef* pParentClass, const aafCharacter* pName, aafBoolean_t isConcrete) {
    AAF_CHECK_PTR(pName);
    // A class can be initialized only while the handle still owns it as pending; for a class that
    // is already in the dictionary the call is refused and nothing changes.
    if (!mH->pendingClass) return AAFRESULT_ALREADY_INITIALIZED;
    ClassDef& c = *mH->pendingClass;
    c.id = classId;
    c.name = pName;
    c.concrete = isConcrete != 0;
    // A class that names itself as parent is a root, which is the test IsRoot and GetParent use.
    // Setting this first means that a null parent argument leaves a root class.
    c.parent = c.id;
    if (pParentClass) {
        aafUID_t pid;
        if (pParentClass->GetAUID(&pid) == AAFRESULT_SUCCESS) c.parent = pid;
    }
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFClassDef::GetParent(IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const ClassDef* c = mH->Class();
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    MetaDict& m = MetaOf(mH->file);
    // A root class answers itself as its parent instead of failing, so a caller walking upwards
    // must stop on IsRoot, not on an error or a null result.
    const ClassDef* p = (c->parent == c->id) ? c : m.Class(c->parent);
    if (!p) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapClass(mH->file, p).As<IAAFClassDef>(), pp);
}
AAFRESULT IAAFClassDef::IsConcrete(aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    const ClassDef* c = mH->Class();
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    *p = c->concrete ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFClassDef::IsRoot(aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    const ClassDef* c = mH->Class();
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    *p = c->parent == c->id ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFClassDef::CountPropertyDefs(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    const ClassDef* c = mH->Class();
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    *p = aafUInt32(c->properties.size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFClassDef::GetPropertyDefs(IEnumAAFPropertyDefs** pp) {
    AAF_CHECK_PTR(pp);
    const ClassDef* c = mH->Class();
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    std::vector<Ptr<IAAFPropertyDef>> v;
    // The wrappers are built now, so a property registered later does not show up in an enumerator
    // already handed out.
    for (const PropertyDef* p : c->properties) v.push_back(Access::WrapProperty(mH->file, p).As<IAAFPropertyDef>());
    *pp = new IEnumAAFPropertyDefs(std::move(v));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFClassDef::LookupPropertyDef(const aafUID_t& propertyId, IAAFPropertyDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const ClassDef* c = mH->Class();
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    // The dictionary is asked with the class id instead of the class's own list being searched.
    // SetPropertyValue makes the same query before it writes, so a property found here also passes
    // that test there.
    const PropertyDef* p = MetaOf(mH->file).FindProperty(c->id, propertyId);
    if (!p) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapProperty(mH->file, p).As<IAAFPropertyDef>(), pp);
}
// The checks on names, class, open mode, duplicate id, type and free pids all come before
// AddProperty, so a call refused by one of them adds no property. The output pointer is optional
// and is cleared at the start if given.
AAFRESULT IAAFClassDef::RegisterOptionalPropertyDef(const aafUID_t& propertyId, const aafCharacter* pName,
                                                    IAAFTypeDef* pTypeDef, IAAFPropertyDef** pp) {
    AAF_CHECK_PTR(pName);
    AAF_CHECK_PTR(pTypeDef);
    if (pp) *pp = nullptr;
    // Reads cls directly, so a class that is still pending is refused: the property is added under
    // the class id, which the dictionary must already know.
    const ClassDef* c = mH->cls;
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    if (!mH->file->writable) return AAFRESULT_WRONG_OPENMODE;
    MetaDict& m = MetaOf(mH->file);
    AUID pid = propertyId;
    if (m.Property(pid)) return AAFRESULT_PROPERTY_DUPLICATE;
    aafUID_t tid;
    if (AAFRESULT r = pTypeDef->GetAUID(&tid); r < 0) return r;
    // The type must be in the dictionary, not merely have an id. A type that is still pending has
    // to be registered before a property can use it.
    if (!m.Type(tid)) return AAFRESULT_OBJECT_NOT_FOUND;
    // Zero means that no dynamic pid is left. Testing this before the property is added avoids a
    // definition that could never be stored on an object.
    if (m.NextDynamicPid() == 0) return AAFRESULT_NO_MORE_PIDS;
    PropertyDef* p = m.AddProperty(c->id, pid, pName, tid, true);
    if (!p) return AAFRESULT_PROPERTY_DUPLICATE;
    // The result is not used; the call is there so that the new property has its pid from now on.
    // GetPropertyValue and IsPropertyPresent read the pid from the definition and treat zero as
    // not present.
    m.PidOf(pid);
    // The class and the type that the new property depends on are marked as declared along with
    // it.
    if (ClassDef* mc = m.MutableClass(c->id)) mc->declared = true;
    if (TypeDef* t = m.MutableType(tid)) t->declared = true;
    if (!pp) return AAFRESULT_SUCCESS;
    return GiveOut(Access::WrapProperty(mH->file, p).As<IAAFPropertyDef>(), pp);
}
AAFRESULT IAAFClassDef::CreateInstance(const aafIID_t& iid, IUnknown** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const ClassDef* c = mH->cls;
    if (!c) return AAFRESULT_NOT_INITIALIZED;
    // The dictionary is reached through the file's header object, so an instance made here takes
    // the same path as one requested from the dictionary itself. A file without a header or
    // dictionary cannot create instances.
    Ptr<IAAFHeader> header = Access::WrapAs<IAAFHeader>(mH->file, mH->file->store->Header());
    Ptr<IAAFDictionary> dict;
    if (!header || header->GetDictionary(&dict) < 0) return AAFRESULT_NOT_INITIALIZED;
    return dict->CreateInstance(c->id, iid, pp);
}

// ---- property definitions ------------------------------------------------------------------------------
AAFRESULT IAAFPropertyDef::GetTypeDef(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    // The type is looked up by id when asked for, so a property whose type is not in the
    // dictionary still has a usable wrapper and only this call fails.
    const TypeDef* t = MetaOf(mH->file).Type(mH->prop->type);
    if (!t) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapType(mH->file, t).As<IAAFTypeDef>(), pp);
}
AAFRESULT IAAFPropertyDef::GetIsOptional(aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    *p = mH->prop->optional ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFPropertyDef::GetIsUniqueIdentifier(aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    *p = mH->prop->unique ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
// A pid of zero in the definition means none has been noted there yet, and the dictionary is asked
// for one by property id.
AAFRESULT IAAFPropertyDef::GetLocalID(aafPropertyID_t* p) {
    AAF_CHECK_PTR(p);
    *p = mH->prop->pid ? mH->prop->pid : MetaOf(mH->file).PidOf(mH->prop->id);
    return AAFRESULT_SUCCESS;
}

// ---- type definitions -------------------------------------------------------------------------------------
namespace {
const TypeDef* T(DefHandle* h) { return h->Type(); }
// Null in gives null out. The methods below dereference the result directly, which is valid
// because they check the value pointer first.
ValueHandle* VH(IAAFPropertyValue* v) { return v ? &Access::V(v) : nullptr; }
// An id the dictionary does not know gives an empty pointer. Detaching and adopting again carries
// the one reference across the cast, so the count stays right.
Ptr<IAAFTypeDef> TypeWrap(const std::shared_ptr<FileHandle>& f, const AUID& id) {
    // Every type wrapper is an IAAFTypeDef: no type test needed.
    return Ptr<IAAFTypeDef>::Adopt(static_cast<IAAFTypeDef*>(Access::WrapType(f, MetaOf(f).Type(id)).detach()));
}
// The first half of the Initialize methods of integers and arrays. It refuses a type that is no
// longer pending, so callers must see it succeed before they write their own fields through
// pendingType, which would otherwise be null.
AAFRESULT InitPending(DefHandle* h, TypeCategory cat, const aafUID_t& id, const aafCharacter* name, const AUID& metaClass) {
    if (!h->pendingType) return AAFRESULT_ALREADY_INITIALIZED;
    TypeDef& t = *h->pendingType;
    t.id = id;
    t.name = TextOf(name);
    t.category = cat;
    t.metaClass = metaClass;
    return AAFRESULT_SUCCESS;
}
// Reads the id of a type argument, refusing a null pointer. The output is written only on success,
// so the caller's variable must not be used after a failure.
AAFRESULT ElementTypeOf(IAAFTypeDef* p, AUID* out) {
    AAF_CHECK_PTR(p);
    aafUID_t id;
    if (AAFRESULT r = p->GetAUID(&id); r < 0) return r;
    *out = id;
    return AAFRESULT_SUCCESS;
}
} // namespace

AAFRESULT IAAFTypeDef::GetTypeCategory(eAAFTypeCategory_t* p) {
    AAF_CHECK_PTR(p);
    const TypeDef* t = T(mH);
    *p = eAAFTypeCategory_t(t ? int(t->category) : 0);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefInt::Initialize(const aafUID_t& id, aafUInt8 intSize, aafBoolean_t isSigned, const aafCharacter* pName) {
    // Tested before InitPending, so a bad size leaves the pending definition untouched. These are
    // also the widths that IntegerOf can read back.
    if (intSize != 1 && intSize != 2 && intSize != 4 && intSize != 8) return AAFRESULT_BAD_SIZE;
    AAFRESULT r = InitPending(mH, TypeCategory::Int, id, pName, ids::kTypeDefInteger);
    if (r < 0) return r;
    mH->pendingType->size = intSize;
    mH->pendingType->isSigned = isSigned != 0;
    return r;
}
AAFRESULT IAAFTypeDefInt::CreateValue(const void* pVal, aafUInt32 valSize, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pVal);
    AAF_CHECK_PTR(pp);
    const TypeDef* t = T(mH);
    if (!t) return AAFRESULT_NOT_INITIALIZED;
    // A larger buffer is accepted and only its first t->size bytes are used. With the low byte
    // first, a 32-bit 5 (05 00 00 00) given to a two-byte type is stored as 05 00.
    if (valSize < t->size) return AAFRESULT_BAD_SIZE;
    const uint8_t* b = static_cast<const uint8_t*>(pVal);
    *pp = Access::NewValue(mH->file, t->id, Bytes(b, b + t->size)).detach();
    return AAFRESULT_SUCCESS;
}
// The stored number is widened to 64 bits by IntegerOf and then cut to the size the caller asked
// for, so a small integer can be read into a larger variable with its sign kept.
AAFRESULT IAAFTypeDefInt::GetInteger(IAAFPropertyValue* pv, void* pVal, aafUInt32 valSize) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(pVal);
    ValueHandle& v = *VH(pv);
    if (valSize != 1 && valSize != 2 && valSize != 4 && valSize != 8) return AAFRESULT_BAD_SIZE;
    // The destination may be wider than the stored value but not narrower, so no significant bytes
    // are lost.
    if (valSize < v.data.size()) return AAFRESULT_BAD_SIZE;
    const MetaDict& meta = MetaOf(v.file);
    // The type is that of the value, not that of this wrapper. The attached definition is used
    // only if its id still matches; otherwise the dictionary is asked.
    const TypeDef* t = v.typeDef && v.typeDef->id == v.type ? v.typeDef : meta.Type(v.type);
    auto i = IntegerOf(meta, t, v.data, nullptr);
    if (!i) return AAFRESULT_BAD_TYPE;
    uint8_t b[8];
    // A signed one-byte FE read into four bytes comes out as FE FF FF FF, because the value was
    // sign-extended before. The bytes are written lowest first.
    for (aafUInt32 k = 0; k < valSize; ++k) b[k] = uint8_t(uint64_t(*i) >> (8 * k));
    // Copying bytes avoids any assumption about the alignment or the exact type of the caller's
    // variable.
    std::memcpy(pVal, b, valSize);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefInt::SetInteger(IAAFPropertyValue* pv, const void* pVal, aafUInt32 valSize) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(pVal);
    ValueHandle& v = *VH(pv);
    const TypeDef* t = T(mH);
    // The width comes from this type definition, and extra bytes from the caller are ignored as in
    // CreateValue. The value keeps its type id; only its bytes are replaced.
    if (!t || valSize < t->size) return AAFRESULT_BAD_SIZE;
    const uint8_t* b = static_cast<const uint8_t*>(pVal);
    v.data.assign(b, b + t->size);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefInt::GetSize(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    *p = T(mH) ? T(mH)->size : 0;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefInt::IsSigned(aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    *p = T(mH) && T(mH)->isSigned ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefCharacter::GetCharacter(IAAFPropertyValue* pv, aafCharacter* p) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(p);
    ValueHandle& v = *VH(pv);
    // Characters here are 16-bit units stored low byte first, so bytes 41 00 give 0x0041, the
    // letter A.
    if (v.data.size() != 2) return AAFRESULT_BAD_SIZE;
    *p = aafCharacter(v.data[0] | (v.data[1] << 8));
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefString::GetType(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    return GiveOut(TypeWrap(mH->file, T(mH)->elementType), pp);
}
// The count is in elements and includes a stored terminator. Text made from "ab" is held as 61 00
// 62 00 00 00, so six bytes with two-byte elements give 3.
AAFRESULT IAAFTypeDefString::GetCount(IAAFPropertyValue* pv, aafUInt32* p) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(p);
    ValueHandle& v = *VH(pv);
    // Falls back to two-byte characters when the element type has no known fixed size. A size of
    // zero gets the same fallback on the next line, since it would divide by zero.
    size_t es = MetaOf(mH->file).FixedSize(T(mH)->elementType).value_or(2);
    if (es == 0) es = 2;
    *p = aafUInt32(v.data.size() / es);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefString::GetElements(IAAFPropertyValue* pv, aafMemPtr_t pBuffer, aafUInt32 bufferSize) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(pBuffer);
    ValueHandle& v = *VH(pv);
    // The buffer size is in bytes, not characters. A buffer that is too small gets nothing at all
    // instead of the first part of the text.
    if (v.data.size() > bufferSize) return AAFRESULT_SMALLBUF;
    // The empty case is skipped because data() may then be null, and memcpy requires valid
    // pointers even for zero bytes.
    if (!v.data.empty()) std::memcpy(pBuffer, v.data.data(), v.data.size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefString::CreateValueFromCString(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pInitData);
    AAF_CHECK_PTR(pp);
    const uint8_t* b = static_cast<const uint8_t*>(pInitData);
    // Clears the lowest bit of the size, so an odd trailing byte is dropped and only whole 16-bit
    // units remain.
    Bytes data(b, b + (initDataSize & ~1u));
    // A terminator is added only if the text does not already end in one. Five bytes 61 00 62 00
    // 63 are first cut to four, then gain two zero bytes and become six. Empty input becomes a
    // lone terminator; the size test comes first so that the last two bytes are never read from an
    // empty buffer.
    if (data.size() < 2 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0) {
        data.push_back(0);
        data.push_back(0);
    }
    *pp = Access::NewValue(mH->file, T(mH)->id, std::move(data)).detach();
    return AAFRESULT_SUCCESS;
}

// Indirect values.
namespace {
// The common entry of the getters below. Data that does not decode as an indirect value is
// reported as corrupt, and the output is left alone.
AAFRESULT DecodeIndirectValue(ValueHandle& v, IndirectValue* out) {
    auto d = DecodeIndirect(v.data);
    if (!d) return AAFRESULT_DATA_CORRUPT;
    *out = std::move(*d);
    return AAFRESULT_SUCCESS;
}
} // namespace

AAFRESULT IAAFTypeDefIndirect::CreateValueFromActualData(IAAFTypeDef* pActualType, const void* pInitData,
                                                         aafUInt32 initDataSize, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pp);
    AUID actual;
    if (AAFRESULT r = ElementTypeOf(pActualType, &actual); r < 0) return r;
    // Null data is accepted only with a size of zero, which makes an indirect value with an empty
    // payload if the actual type permits it.
    if (!pInitData && initDataSize) return AAFRESULT_NULL_PARAM;
    MetaDict& m = MetaOf(mH->file);
    // A type of fixed size must be given exactly that many bytes. Types without one, such as those
    // of variable length, take any length.
    if (auto fs = m.FixedSize(actual); fs && *fs != initDataSize) return AAFRESULT_ILLEGAL_VALUE;
    IndirectValue iv;
    iv.type = actual;
    const uint8_t* b = static_cast<const uint8_t*>(pInitData);
    if (initDataSize) iv.data.assign(b, b + initDataSize);
    *pp = Access::NewValue(mH->file, T(mH)->id, EncodeIndirect(iv)).detach();
    return AAFRESULT_SUCCESS;
}
// Unpacks the inner value and gives it the actual type recorded with it. The bytes are brought to
// native order first, so that IntegerOf and the other readers here, which expect the low byte
// first, can decode them.
AAFRESULT IAAFTypeDefIndirect::GetActualValue(IAAFPropertyValue* pv, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    IndirectValue iv;
    if (AAFRESULT r = DecodeIndirectValue(*VH(pv), &iv); r < 0) return r;
    *pp = Access::NewValue(mH->file, iv.type, NativeIndirectData(MetaOf(mH->file), iv)).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefIndirect::GetActualSize(IAAFPropertyValue* pv, aafUInt32* p) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(p);
    IndirectValue iv;
    if (AAFRESULT r = DecodeIndirectValue(*VH(pv), &iv); r < 0) return r;
    *p = aafUInt32(iv.data.size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefIndirect::GetActualType(IAAFPropertyValue* pv, IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    IndirectValue iv;
    if (AAFRESULT r = DecodeIndirectValue(*VH(pv), &iv); r < 0) return r;
    // The type id comes from the stored bytes and need not be known to the dictionary, in which
    // case TypeWrap returns an empty pointer.
    return GiveOut(TypeWrap(mH->file, iv.type), pp);
}
AAFRESULT IAAFTypeDefIndirect::GetActualData(IAAFPropertyValue* pv, aafMemPtr_t pData, aafUInt32 dataSize) {
    AAF_CHECK_PTR(pv);
    AAF_CHECK_PTR(pData);
    IndirectValue iv;
    if (AAFRESULT r = DecodeIndirectValue(*VH(pv), &iv); r < 0) return r;
    // Conversion works on a copy, so the value itself keeps its stored byte order and repeated
    // calls give the same bytes.
    Bytes d = NativeIndirectData(MetaOf(mH->file), iv);
    if (d.size() > dataSize) return AAFRESULT_SMALLBUF;
    if (!d.empty()) std::memcpy(pData, d.data(), d.size());
    return AAFRESULT_SUCCESS;
}

// Arrays and sets.
namespace detail {
// A value is in one of two states. While source is set, elements are wrapped from the owning
// object on each call and the objects list is not consulted; once it is null, only the list
// counts. An index past the end gives an empty pointer in both states.
Ptr<IAAFObject> ValueHandle::ObjectAt(size_t i) const {
    if (!source) return i < objects.size() ? objects[i] : Ptr<IAAFObject>();
    if (i >= sourceCount) return {};
    return Access::Wrap(file, sourceWeak ? source->ResolveAt(sourcePid, i) : source->ElementAt(sourcePid, i));
}
// Moves the value from the first state to the second. It must run before anything edits the
// objects list or changes the collection the value was read from, and calling it again does
// nothing.
void ValueHandle::Materialize() {
    if (!source) return;
    std::vector<Ptr<IAAFObject>> all;
    all.reserve(sourceCount);
    // Collected in a separate list because ObjectAt still reads from the source here. The source
    // is cleared only after the loop; cleared earlier, ObjectAt would look in the old list
    // instead.
    for (size_t i = 0; i < sourceCount; ++i) all.push_back(ObjectAt(i));
    objects = std::move(all);
    source = nullptr;
}
} // namespace detail

// Without Materialize the list would still be empty for a value that reads lazily from the file.
// The caller receives a copy of the list, so changing it does not change the value.
std::vector<Ptr<IAAFObject>> Access::ObjectsOf(IAAFPropertyValue* v) {
    ValueHandle& vh = V(v);
    vh.Materialize();
    return vh.objects;
}

namespace {
// Counts in one of three ways: objects by their number, a fixed array by its definition, and the
// rest by dividing the bytes by the element size. Ten bytes of four-byte elements count as 2.
AAFRESULT CountOf(const MetaDict& m, const TypeDef* t, ValueHandle& v, aafUInt32* p) {
    if (v.isObjects) { *p = aafUInt32(v.ObjectCount()); return AAFRESULT_SUCCESS; }
    if (t->category == TypeCategory::FixedArray) { *p = t->elementCount; return AAFRESULT_SUCCESS; }
    auto es = m.FixedSize(t->elementType);
    // Elements without a fixed size cannot be located inside the bytes, and a size of zero would
    // divide by zero.
    if (!es || *es == 0) return AAFRESULT_BAD_TYPE;
    *p = aafUInt32(v.data.size() / *es);
    return AAFRESULT_SUCCESS;
}
AAFRESULT ElementAt(const std::shared_ptr<FileHandle>& f, const TypeDef* t, ValueHandle& v, aafUInt32 i, IAAFPropertyValue** pp) {
    *pp = nullptr;
    MetaDict& m = MetaOf(f);
    if (v.isObjects) {
        // The index is tested here because ObjectAt answers an index past the end with an empty
        // pointer, which would look like a null reference.
        if (i >= v.ObjectCount()) return AAFRESULT_BADINDEX;
        *pp = ObjectValue(f, t->elementType, v.ObjectAt(i)).detach();
        return AAFRESULT_SUCCESS;
    }
    auto es = m.FixedSize(t->elementType);
    if (!es || *es == 0) return AAFRESULT_BAD_TYPE;
    if (uint64_t(i + 1) * *es > v.data.size()) return AAFRESULT_BADINDEX;
    // Elements lie back to back, so element 2 of size 4 starts at byte 8. The new value gets its
    // own copy of those bytes and does not depend on the array afterwards.
    auto b = v.data.begin() + ptrdiff_t(i * *es);
    *pp = Access::NewValue(f, t->elementType, Bytes(b, b + ptrdiff_t(*es))).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT AllElements(const std::shared_ptr<FileHandle>& f, const TypeDef* t, ValueHandle& v, IEnumAAFPropertyValues** pp) {
    // A lazy collection is enumerated lazily too, which avoids wrapping every object of a long
    // collection for a caller that may stop early.
    if (v.isObjects && v.source) {
        // Elements of a collection of the file, wrapped as the enumeration reaches them.
        Object* src = v.source;
        // Copied into locals so that the function below holds nothing of the value handle, which
        // may be gone before the enumerator is. The file handle is captured as a shared pointer,
        // but the source object is a plain pointer and must stay alive.
        uint16_t pid = v.sourcePid;
        bool weak = v.sourceWeak;
        AUID et = t->elementType;
        *pp = new IEnumAAFPropertyValues(v.sourceCount, [f, src, pid, weak, et](size_t i) {
            return ObjectValue(f, et, Access::Wrap(f, weak ? src->ResolveAt(pid, i) : src->ElementAt(pid, i)));
        });
        return AAFRESULT_SUCCESS;
    }
    // Bytes and materialized objects are turned into values at once. If one element fails the call
    // fails, and the values made so far are released with the list.
    aafUInt32 n = 0;
    if (AAFRESULT r = CountOf(MetaOf(f), t, v, &n); r < 0) return r;
    std::vector<Ptr<IAAFPropertyValue>> items;
    for (aafUInt32 i = 0; i < n; ++i) {
        IAAFPropertyValue* e = nullptr;
        if (AAFRESULT r = ElementAt(f, t, v, i, &e); r < 0) return r;
        // Adopt takes over the reference that ElementAt detached, so none is added or leaked.
        items.push_back(Ptr<IAAFPropertyValue>::Adopt(e));
    }
    *pp = new IEnumAAFPropertyValues(std::move(items));
    return AAFRESULT_SUCCESS;
}
} // namespace

AAFRESULT IAAFTypeDefVariableArray::Initialize(const aafUID_t& id, IAAFTypeDef* pElementType, const aafCharacter* pName) {
    AUID e;
    // The element type is read before InitPending, so a null or unusable element type leaves the
    // pending definition untouched.
    if (AAFRESULT r = ElementTypeOf(pElementType, &e); r < 0) return r;
    AAFRESULT r = InitPending(mH, TypeCategory::VariableArray, id, pName, ids::kTypeDefVariableArray);
    // Written only after success, since InitPending is what proves that pendingType exists.
    if (r >= 0) mH->pendingType->elementType = e;
    return r;
}
AAFRESULT IAAFTypeDefVariableArray::GetType(IAAFTypeDef** pp) { AAF_CHECK_PTR(pp); *pp = nullptr; return GiveOut(TypeWrap(mH->file, T(mH)->elementType), pp); }
AAFRESULT IAAFTypeDefVariableArray::GetCount(IAAFPropertyValue* pv, aafUInt32* p) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(p);
    return CountOf(MetaOf(mH->file), T(mH), *VH(pv), p);
}
AAFRESULT IAAFTypeDefVariableArray::GetElementValue(IAAFPropertyValue* pv, aafUInt32 index, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    return ElementAt(mH->file, T(mH), *VH(pv), index, pp);
}
AAFRESULT IAAFTypeDefVariableArray::GetElements(IAAFPropertyValue* pv, IEnumAAFPropertyValues** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    return AllElements(mH->file, T(mH), *VH(pv), pp);
}
AAFRESULT IAAFTypeDefVariableArray::CreateEmptyValue(IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pp);
    auto v = Access::NewValue(mH->file, T(mH)->id, {});
    // The flag is settled here from the element type, because an empty value has no content to
    // tell objects from bytes. AppendElement, CountOf and ElementAt all branch on it.
    Access::V(v.get()).isObjects = IsObjectRefType(MetaOf(mH->file), T(mH)->elementType);
    *pp = v.detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefVariableArray::AppendElement(IAAFPropertyValue* pInPropVal, IAAFPropertyValue* pMember) {
    AAF_CHECK_PTR(pInPropVal); AAF_CHECK_PTR(pMember);
    ValueHandle& v = *VH(pInPropVal);
    ValueHandle& e = *VH(pMember);
    if (v.isObjects) {
        // An array of references takes only members that carry an object; a null reference is
        // refused.
        if (!e.object) return AAFRESULT_BAD_TYPE;
        // Needed before the append: while source is set, ObjectAt ignores the objects list and the
        // new member would not be seen.
        v.Materialize();
        v.objects.push_back(e.object);
        return AAFRESULT_SUCCESS;
    }
    auto es = MetaOf(mH->file).FixedSize(T(mH)->elementType);
    // The member must be exactly one element long, or every later element would sit at a wrong
    // offset. Only the size is compared, not the type of the member.
    if (!es || *es != e.data.size()) return AAFRESULT_BAD_SIZE;
    v.data.insert(v.data.end(), e.data.begin(), e.data.end());
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefVariableArray::CreateValueFromCArray(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pp);
    if (!pInitData && initDataSize) return AAFRESULT_NULL_PARAM;
    auto es = MetaOf(mH->file).FixedSize(T(mH)->elementType);
    // The data must be a whole number of elements: ten bytes of four-byte elements leave a
    // remainder of 2 and are refused. No data at all makes an empty array.
    if (!es || *es == 0 || initDataSize % *es) return AAFRESULT_BAD_SIZE;
    const uint8_t* b = static_cast<const uint8_t*>(pInitData);
    *pp = Access::NewValue(mH->file, T(mH)->id, initDataSize ? Bytes(b, b + initDataSize) : Bytes{}).detach();
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefFixedArray::Initialize(const aafUID_t& id, IAAFTypeDef* pElementType, aafUInt32 nElements, const aafCharacter* pName) {
    AUID e;
    if (AAFRESULT r = ElementTypeOf(pElementType, &e); r < 0) return r;
    // A fixed array must have at least one element; the test comes before InitPending, so a
    // refused call changes nothing.
    if (nElements == 0) return AAFRESULT_BAD_SIZE;
    AAFRESULT r = InitPending(mH, TypeCategory::FixedArray, id, pName, ids::kTypeDefFixedArray);
    if (r >= 0) {
        mH->pendingType->elementType = e;
        mH->pendingType->elementCount = nElements;
    }
    return r;
}
AAFRESULT IAAFTypeDefFixedArray::GetType(IAAFTypeDef** pp) { AAF_CHECK_PTR(pp); *pp = nullptr; return GiveOut(TypeWrap(mH->file, T(mH)->elementType), pp); }
AAFRESULT IAAFTypeDefFixedArray::GetCount(aafUInt32* p) { AAF_CHECK_PTR(p); *p = T(mH)->elementCount; return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTypeDefFixedArray::GetElementValue(IAAFPropertyValue* pv, aafUInt32 index, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    // The index is held against the declared count first, and ElementAt then checks it against the
    // content the value really has.
    if (index >= T(mH)->elementCount) return AAFRESULT_BADINDEX;
    return ElementAt(mH->file, T(mH), *VH(pv), index, pp);
}
AAFRESULT IAAFTypeDefFixedArray::CreateValueFromCArray(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pInitData); AAF_CHECK_PTR(pp);
    auto fs = MetaOf(mH->file).FixedSize(T(mH)->id);
    // A pending type with no computable size has not been given its element type and count yet.
    // For other types without a fixed size the length test below does not apply.
    if (!fs && mH->pendingType) return AAFRESULT_NOT_INITIALIZED;
    if (fs && *fs != initDataSize) return AAFRESULT_ILLEGAL_VALUE;
    const uint8_t* b = static_cast<const uint8_t*>(pInitData);
    *pp = Access::NewValue(mH->file, T(mH)->id, Bytes(b, b + initDataSize)).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefFixedArray::GetCArray(IAAFPropertyValue* pv, aafMemPtr_t pData, aafUInt32 dataSize) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pData);
    ValueHandle& v = *VH(pv);
    // The whole array is copied or nothing is; the size is in bytes, not elements.
    if (v.data.size() > dataSize) return AAFRESULT_SMALLBUF;
    if (!v.data.empty()) std::memcpy(pData, v.data.data(), v.data.size());
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefSet::GetElementType(IAAFTypeDef** pp) { AAF_CHECK_PTR(pp); *pp = nullptr; return GiveOut(TypeWrap(mH->file, T(mH)->elementType), pp); }
// Sets are counted and enumerated by the same helpers as variable arrays, in stored order.
AAFRESULT IAAFTypeDefSet::GetCount(IAAFPropertyValue* pv, aafUInt32* p) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(p);
    return CountOf(MetaOf(mH->file), T(mH), *VH(pv), p);
}
AAFRESULT IAAFTypeDefSet::GetElements(IAAFPropertyValue* pv, IEnumAAFPropertyValues** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    return AllElements(mH->file, T(mH), *VH(pv), pp);
}

AAFRESULT IAAFTypeDefRecord::GetCount(aafUInt32* p) { AAF_CHECK_PTR(p); *p = aafUInt32(T(mH)->members.size()); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTypeDefRecord::GetMemberType(aafUInt32 index, IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    if (index >= T(mH)->members.size()) return AAFRESULT_BADINDEX;
    // Each member is a pair of a name and the id of its type, so the second part is what gets
    // looked up.
    return GiveOut(TypeWrap(mH->file, T(mH)->members[index].second), pp);
}
AAFRESULT IAAFTypeDefRecord::GetMemberNameBufLen(aafUInt32 index, aafUInt32* p) {
    if (index >= T(mH)->members.size()) return AAFRESULT_BADINDEX;
    return TextBufLen(T(mH)->members[index].first, p, true);
}
AAFRESULT IAAFTypeDefRecord::GetMemberName(aafUInt32 index, aafCharacter* pName, aafUInt32 bufSize) {
    if (index >= T(mH)->members.size()) return AAFRESULT_BADINDEX;
    return TextGet(T(mH)->members[index].first, pName, bufSize, true);
}
// A record stores no offsets: the start of a member is the sum of the fixed sizes before it, with
// no padding. For members of 4, 2 and 8 bytes, index 2 starts at byte 6 and needs 14 bytes of
// data.
AAFRESULT IAAFTypeDefRecord::GetValue(IAAFPropertyValue* pv, aafUInt32 index, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const TypeDef* t = T(mH);
    if (index >= t->members.size()) return AAFRESULT_BADINDEX;
    MetaDict& m = MetaOf(mH->file);
    size_t off = 0;
    for (aafUInt32 i = 0; i < index; ++i) {
        auto s = m.FixedSize(t->members[i].second);
        // One earlier member without a fixed size makes the offset of all later ones unknown.
        if (!s) return AAFRESULT_BAD_TYPE;
        off += *s;
    }
    auto s = m.FixedSize(t->members[index].second);
    ValueHandle& v = *VH(pv);
    // Covers both a member without a fixed size and data that ends before the member does.
    if (!s || off + *s > v.data.size()) return AAFRESULT_BAD_SIZE;
    auto b = v.data.begin() + ptrdiff_t(off);
    *pp = Access::NewValue(mH->file, t->members[index].second, Bytes(b, b + ptrdiff_t(*s))).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefRecord::CreateValueFromStruct(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pInitData); AAF_CHECK_PTR(pp);
    auto fs = MetaOf(mH->file).FixedSize(T(mH)->id);
    // The bytes are stored as given and GetValue reads them as packed members, so a struct with
    // padding between its members has to be packed by the caller first.
    if (fs && *fs != initDataSize) return AAFRESULT_ILLEGAL_VALUE;
    const uint8_t* b = static_cast<const uint8_t*>(pInitData);
    *pp = Access::NewValue(mH->file, T(mH)->id, Bytes(b, b + initDataSize)).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefRecord::GetStruct(IAAFPropertyValue* pv, aafMemPtr_t pData, aafUInt32 dataSize) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pData);
    ValueHandle& v = *VH(pv);
    if (v.data.size() > dataSize) return AAFRESULT_SMALLBUF;
    if (!v.data.empty()) std::memcpy(pData, v.data.data(), v.data.size());
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefRename::GetBaseType(IAAFTypeDef** pp) { AAF_CHECK_PTR(pp); *pp = nullptr; return GiveOut(TypeWrap(mH->file, T(mH)->elementType), pp); }
// Gives the same content under the type that the rename stands for, one step only: the base may be
// a rename itself.
AAFRESULT IAAFTypeDefRename::GetBaseValue(IAAFPropertyValue* pv, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    ValueHandle& v = *VH(pv);
    auto r = Access::NewValue(mH->file, T(mH)->elementType, v.data);
    Access::V(r.get()).object = v.object;
    // The new value does not take over the lazy source, so the objects have to be in the list
    // before it is copied.
    v.Materialize();
    Access::V(r.get()).objects = v.objects;
    Access::V(r.get()).isObjects = v.isObjects;
    *pp = r.detach();
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefEnum::GetElementType(IAAFTypeDef** pp) { AAF_CHECK_PTR(pp); *pp = nullptr; return GiveOut(TypeWrap(mH->file, T(mH)->elementType), pp); }
AAFRESULT IAAFTypeDefEnum::GetIntegerValue(IAAFPropertyValue* pv, aafInt64* p) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(p);
    ValueHandle& v = *VH(pv);
    // The type of the value decides the decoding, and IntegerOf goes from the enumeration to the
    // integer type beneath it. Narrow signed values therefore arrive with their sign kept.
    auto i = IntegerOf(MetaOf(mH->file), v.type, v.data, nullptr);
    if (!i) return AAFRESULT_BAD_TYPE;
    *p = *i;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefEnum::CreateValueFromInteger(aafInt64 value, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pp);
    // The stored width is that of the underlying integer: the value 3 over a two-byte type becomes
    // 03 00. The number is not compared with the listed elements.
    auto s = MetaOf(mH->file).FixedSize(T(mH)->elementType);
    if (!s) return AAFRESULT_BAD_TYPE;
    *pp = Access::NewValue(mH->file, T(mH)->id, IntBytes(value, *s)).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefEnum::CountElements(aafUInt32* p) { AAF_CHECK_PTR(p); *p = aafUInt32(T(mH)->enumElements.size()); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTypeDefEnum::GetElementValue(aafUInt32 index, aafInt64* p) {
    AAF_CHECK_PTR(p);
    if (index >= T(mH)->enumElements.size()) return AAFRESULT_BADINDEX;
    *p = T(mH)->enumElements[index].second;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefEnum::GetElementNameBufLen(aafUInt32 index, aafUInt32* p) {
    if (index >= T(mH)->enumElements.size()) return AAFRESULT_BADINDEX;
    return TextBufLen(T(mH)->enumElements[index].first, p, true);
}
AAFRESULT IAAFTypeDefEnum::GetElementName(aafUInt32 index, aafCharacter* pOut, aafUInt32 bufSize) {
    if (index >= T(mH)->enumElements.size()) return AAFRESULT_BADINDEX;
    return TextGet(T(mH)->enumElements[index].first, pOut, bufSize, true);
}

AAFRESULT IAAFTypeDefExtEnum::GetAUIDValue(IAAFPropertyValue* pv, aafUID_t* p) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(p);
    // The value of an extendible enumeration is itself an identifier, so the bytes must form a
    // complete one.
    auto a = AUID::FromBytes(VH(pv)->data);
    if (!a) return AAFRESULT_BAD_SIZE;
    *p = *a;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefExtEnum::CreateValueFromAUID(const aafUID_t& value, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pp);
    *pp = Access::NewValue(mH->file, T(mH)->id, Encode(value)).detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefExtEnum::CountElements(aafUInt32* p) { AAF_CHECK_PTR(p); *p = aafUInt32(T(mH)->extEnumElements.size()); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTypeDefExtEnum::GetElementValue(aafUInt32 index, aafUID_t* p) {
    AAF_CHECK_PTR(p);
    if (index >= T(mH)->extEnumElements.size()) return AAFRESULT_BADINDEX;
    *p = T(mH)->extEnumElements[index].second;
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefStream::GetSize(IAAFPropertyValue* pv, aafInt64* p) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(p);
    ValueHandle& v = *VH(pv);
    // The stream is fetched from its owner on each call. A value built from bytes has no owner and
    // is refused as the wrong type.
    DataStream* s = v.streamOwner ? v.streamOwner->Stream(v.streamPid) : nullptr;
    if (!s) return AAFRESULT_BAD_TYPE;
    *p = aafInt64(s->Size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTypeDefStream::Read(IAAFPropertyValue* pv, aafUInt32 dataSize, aafMemPtr_t pData, aafUInt32* bytesRead) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pData); AAF_CHECK_PTR(bytesRead);
    ValueHandle& v = *VH(pv);
    DataStream* s = v.streamOwner ? v.streamOwner->Stream(v.streamPid) : nullptr;
    if (!s) return AAFRESULT_BAD_TYPE;
    size_t got = 0;
    // Each call reads from offset 0, so no position is carried from one call to the next. The
    // count reaches the caller only if the read succeeds.
    if (!s->Read(0, pData, dataSize, &got)) return AAFRESULT_DATA_CORRUPT;
    *bytesRead = aafUInt32(got);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTypeDefObjectRef::GetObjectType(IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    // The class is found by the id noted in the type definition, so the call fails if the
    // dictionary has no such class.
    const ClassDef* c = MetaOf(mH->file).Class(T(mH)->referencedClass);
    if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapClass(mH->file, c).As<IAAFClassDef>(), pp);
}
AAFRESULT IAAFTypeDefObjectRef::GetObject(IAAFPropertyValue* pv, const aafIID_t& iid, IUnknown** pp) {
    AAF_CHECK_PTR(pv); AAF_CHECK_PTR(pp);
    *pp = nullptr;
    ValueHandle& v = *VH(pv);
    if (!v.object) return AAFRESULT_OBJECT_NOT_FOUND;
    // The object decides whether it supports the requested interface, and its answer, including
    // the reference it adds, goes straight to the caller.
    return v.object->QueryInterface(iid, reinterpret_cast<void**>(pp));
}
AAFRESULT IAAFTypeDefObjectRef::CreateValue(IUnknown* pObj, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pObj); AAF_CHECK_PTR(pp);
    Ptr<IAAFObject> o;
    // Any interface of an object is accepted, but the value keeps the IAAFObject one. Nothing is
    // attached to a parent here; for a strong reference that happens in SetPropertyValue.
    if (AAFRESULT r = pObj->QueryInterface(IID_IAAFObject, o.outv()); r < 0) return r;
    *pp = ObjectValue(mH->file, T(mH)->id, o).detach();
    return AAFRESULT_SUCCESS;
}

// ---- values and properties ---------------------------------------------------------------------------------
IAAFPropertyValue::IAAFPropertyValue(ValueHandle* h) : mH(h) {}
// Each value owns its handle, including any bytes and object references in it.
IAAFPropertyValue::~IAAFPropertyValue() { delete mH; }
AAFRESULT IAAFPropertyValue::GetType(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    if (mH->typeDef && mH->typeDef->id == mH->type) // a definition never goes once made
        return GiveOut(Ptr<IAAFTypeDef>::Adopt(static_cast<IAAFTypeDef*>(Access::WrapType(mH->file, mH->typeDef).detach())), pp);
    return GiveOut(TypeWrap(mH->file, mH->type), pp);
}
AAFRESULT IAAFPropertyValue::IsDefinedType(aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    *p = MetaOf(mH->file).Type(mH->type) ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}

IAAFProperty::IAAFProperty(Ptr<IAAFPropertyDef> def, Ptr<IAAFPropertyValue> value)
    : mDef(std::move(def)), mValue(std::move(value)) {}
// Keeps only the definition pointer, so listing the properties of an object does not build a
// definition wrapper for each of them. GetDefinition makes it on first use.
IAAFProperty::IAAFProperty(const PropertyDef* def, Ptr<IAAFPropertyValue> value)
    : mDefToWrap(def), mValue(std::move(value)) {}
AAFRESULT IAAFProperty::GetDefinition(IAAFPropertyDef** pp) {
    // The value is needed as well, since its handle supplies the file that the wrapper must hold.
    // Later calls find mDef set and return the same wrapper.
    if (!mDef && mDefToWrap && mValue) {
        mDef = Ptr<IAAFPropertyDef>::Adopt(
            static_cast<IAAFPropertyDef*>(Access::WrapProperty(Access::V(mValue.get()).file, mDefToWrap).detach()));
        mDefToWrap = nullptr;
    }
    return GiveOut(mDef, pp);
}
AAFRESULT IAAFProperty::GetValue(IAAFPropertyValue** pp) { return GiveOut(mValue, pp); }

// ---- generic access on objects -------------------------------------------------------------------------------
namespace {
// A null argument stays null, so the pointer check that follows in the callers covers both a
// missing argument and a wrapper without a property.
const PropertyDef* DefOf(IAAFPropertyDef* p) { return p ? Access::D(p).prop : nullptr; }
} // namespace

AAFRESULT IAAFObject::GetProperties(IEnumAAFProperties** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    // A wrapper can be without an object, so the methods below test for it before they touch any
    // property.
    Object* o = mH->obj;
    if (!o) return AAFRESULT_INVALID_OBJ;
    FileHandle& f = *mH->file;
    std::vector<Ptr<IAAFProperty>> items;
    items.reserve(o->PropertyCount());
    for (size_t i = 0; i < o->PropertyCount(); ++i) {
        const PropertyDef* pd = f.PropertyOfPid(o->PidAt(i));
        if (!pd) continue; // a pid the file never declared: no definition to give
        auto val = ValueOf(mH->file, o, *pd);
        // A property whose value cannot be formed is left out, so each item in the list has both a
        // definition and a value.
        if (!val) continue;
        items.push_back(Ptr<IAAFProperty>::Adopt(new IAAFProperty(pd, std::move(val))));
    }
    *pp = new IEnumAAFProperties(std::move(items));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFObject::CountProperties(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    if (!mH->obj) return AAFRESULT_INVALID_OBJ;
    FileHandle& f = *mH->file;
    aafUInt32 n = 0;
    // Applies the same rule as GetProperties, that a pid without a definition is not counted, but
    // does so without building any values.
    for (size_t i = 0; i < mH->obj->PropertyCount(); ++i)
        if (f.PropertyOfPid(mH->obj->PidAt(i))) ++n;
    *p = n;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFObject::GetPropertyValue(IAAFPropertyDef* pPropDef, IAAFPropertyValue** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const PropertyDef* pd = DefOf(pPropDef);
    AAF_CHECK_PTR(pd);
    if (!mH->obj) return AAFRESULT_INVALID_OBJ;
    // A definition with no pid yet cannot be stored on any object, so zero is treated as not
    // present without asking the object.
    if (!pd->pid || !mH->obj->Has(pd->pid)) return AAFRESULT_PROP_NOT_PRESENT;
    auto v = ValueOf(mH->file, mH->obj, *pd);
    if (!v) return AAFRESULT_PROP_NOT_PRESENT;
    *pp = v.detach();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFObject::IsPropertyPresent(IAAFPropertyDef* pPropDef, aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    const PropertyDef* pd = DefOf(pPropDef);
    AAF_CHECK_PTR(pd);
    if (!mH->obj) return AAFRESULT_INVALID_OBJ;
    *p = (pd->pid && mH->obj->Has(pd->pid)) ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
// Checks the object, open mode, class, type and pid first, then stores according to the form of
// the declared type. Plain data is copied in, strong references take ownership of the objects, and
// weak references only point at them.
AAFRESULT IAAFObject::SetPropertyValue(IAAFPropertyDef* pPropDef, IAAFPropertyValue* pValue) {
    const PropertyDef* pd = DefOf(pPropDef);
    AAF_CHECK_PTR(pd);
    AAF_CHECK_PTR(pValue);
    Object* o = mH->obj;
    if (!o) return AAFRESULT_INVALID_OBJ;
    if (!mH->file->writable) return AAFRESULT_WRONG_OPENMODE;
    MetaDict& m = MetaOf(mH->file);
    if (!m.FindProperty(o->ClassId(), pd->id)) return AAFRESULT_BAD_PROP;
    ValueHandle& v = Access::V(pValue);
    // The ids must be identical; a rename and its base type do not match here, so a value may have
    // to be created through the property's own type.
    if (!(v.type == pd->type)) return AAFRESULT_BAD_TYPE;
    // Asked from the dictionary instead of read from the definition, since the property may not
    // have been given a pid before its first use. Zero means that none was available.
    uint16_t pid = m.PidOf(pd->id);
    if (!pid) return AAFRESULT_NO_MORE_PIDS;
    switch (m.FormOf(pd->type)) {
    case StoredForm::Data:
        // Only types of fixed size have a length to check; for the others the value's length is
        // taken as it is.
        if (auto fs = m.FixedSize(pd->type); fs && *fs != v.data.size()) return AAFRESULT_BAD_SIZE;
        o->SetData(pid, ByteView(v.data));
        return AAFRESULT_SUCCESS;
    case StoredForm::StrongRef: {
        if (!v.object) return AAFRESULT_NULL_PARAM;
        AAFRESULT r;
        // Ownership of the object moves from its wrapper to this parent. On refusal the result is
        // null and r says why, which is why r is read only in that case.
        auto child = Access::TakeForAttach(v.object.get(), o, &r);
        if (!child) return r;
        // The old child is handed over before SetChild replaces it. Doing this after the new child
        // has been obtained means that a refused object leaves the old one in place.
        Access::PreserveSubtree(*mH->file, o->Child(pid));
        o->SetChild(pid, std::move(child));
        return AAFRESULT_SUCCESS;
    }
    case StoredForm::WeakRef:
        // Both the wrapper and the object behind it must exist, since the object itself is passed
        // by reference below.
        if (!v.object || !Access::Obj(v.object.get())) return AAFRESULT_NULL_PARAM;
        return o->SetWeakTo(pid, *Access::Obj(v.object.get())) ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ;
    case StoredForm::StrongRefVector:
    case StoredForm::StrongRefSet: {
        // All new elements are taken before the stored collection is removed, so a refused element
        // returns before the removal.
        std::vector<std::unique_ptr<Object>> taken;
        // The value may be reading lazily from this very property, so its objects must be listed
        // before the collection is removed.
        v.Materialize();
        for (auto& e : v.objects) {
            AAFRESULT r;
            auto c = Access::TakeForAttach(e.get(), o, &r);
            if (!c) return r;
            taken.push_back(std::move(c));
        }
        for (size_t i = 0; i < o->Count(pid); ++i) Access::PreserveSubtree(*mH->file, o->ElementAt(pid, i));
        // Append adds to whatever is there, so the old elements have to go first. With an empty
        // value nothing is appended afterwards and the property ends up removed.
        o->Remove(pid);
        for (auto& c : taken) o->Append(pid, std::move(c));
        return AAFRESULT_SUCCESS;
    }
    default:
        // Other forms, such as weak collections and data streams, can be read through ValueOf but
        // are not set by this method.
        return AAFRESULT_NOT_SUPPORTED;
    }
}
AAFRESULT IAAFObject::RemoveOptionalProperty(IAAFPropertyDef* pPropDef) {
    const PropertyDef* pd = DefOf(pPropDef);
    AAF_CHECK_PTR(pd);
    if (!mH->obj) return AAFRESULT_INVALID_OBJ;
    if (!mH->file->writable) return AAFRESULT_WRONG_OPENMODE;
    // The definition decides: a required property cannot be removed even if the object holds it.
    if (!pd->optional) return AAFRESULT_BAD_PROP;
    if (!pd->pid || !mH->obj->Has(pd->pid)) return AAFRESULT_PROP_NOT_PRESENT;
    Object* o = mH->obj;
    // A single child and the elements of a collection are reached by different calls, so each has
    // its own step. Both must come before Remove, after which the pid no longer leads to them.
    if (o->FormOf(pd->pid) == StoredForm::StrongRef) Access::PreserveSubtree(*mH->file, o->Child(pd->pid));
    for (size_t i = 0; i < o->Count(pd->pid); ++i) Access::PreserveSubtree(*mH->file, o->ElementAt(pd->pid, i));
    o->Remove(pd->pid);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFObject::GetDefinition(IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    if (!mH->obj) return AAFRESULT_INVALID_OBJ;
    // The object holds only its class id, so this fails for a class that the dictionary does not
    // know.
    const ClassDef* c = MetaOf(mH->file).Class(mH->obj->ClassId());
    if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapClass(mH->file, c).As<IAAFClassDef>(), pp);
}
AAFRESULT IAAFObject::GetDictionary(IAAFDictionary** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    return GiveOut(Access::WrapAs<IAAFDictionary>(mH->file, mH->file->store->Dictionary()), pp);
}
AAFRESULT IAAFObject::GetClassID(aafUID_t* p) {
    AAF_CHECK_PTR(p);
    if (!mH->obj) return AAFRESULT_INVALID_OBJ;
    *p = mH->obj->ClassId();
    return AAFRESULT_SUCCESS;
}

// ---- indirect data in native order ------------------------------------------------------------------------------
namespace detail {
namespace {
// Walks a value by its type and reverses each integer and character in place, going into records
// and fixed arrays. Reversing the whole buffer would also swap the members with one another. The
// depth limit ends the recursion for types that contain themselves, and other categories are left
// as they are.
void SwapInts(const MetaDict& m, const AUID& type, uint8_t* p, size_t size, int depth) {
    if (depth > 16) return;
    const TypeDef* t = Resolved(m, type);
    if (!t) return;
    // An enumeration is swapped as the integer that stores it, which may again be behind a rename.
    if (t->category == TypeCategory::Enum) t = Resolved(m, t->elementType);
    if (!t) return;
    if (t->category == TypeCategory::Int || t->category == TypeCategory::Character) {
        // Bytes 12 34 become 34 12. The minimum keeps the reversal inside the given range even if
        // the type claims to be wider.
        std::reverse(p, p + std::min<size_t>(size, t->category == TypeCategory::Int ? t->size : 2));
    } else if (t->category == TypeCategory::Record) {
        size_t off = 0;
        for (auto& mem : t->members) {
            auto s = m.FixedSize(mem.second);
            // Stops at a member whose size is unknown or that would run past the end, since the
            // offsets after it could not be known; members already swapped stay swapped.
            if (!s || off + *s > size) return;
            // Each member gets only its own range: sizes 4 and 2 are swapped as bytes 0 to 3 and
            // bytes 4 to 5.
            SwapInts(m, mem.second, p + off, *s, depth + 1);
            off += *s;
        }
    } else if (t->category == TypeCategory::FixedArray) {
        auto s = m.FixedSize(t->elementType);
        // With an element size of zero the loop below would never advance.
        if (!s || *s == 0) return;
        for (size_t off = 0; off + *s <= size; off += *s) SwapInts(m, t->elementType, p + off, *s, depth + 1);
    }
}
} // namespace

Bytes NativeIndirectData(const MetaDict& meta, const IndirectValue& v) {
    // Works on a copy, so the decoded value passed in keeps its stored order.
    Bytes d = v.data;
    if (v.byteOrder == 0x42) { // big-endian value inside the file: fixed-size types to native
        auto fs = meta.FixedSize(v.type);
        // Swapping needs a layout that matches the data exactly. Types without a fixed size, or
        // data of another length, are returned in their stored order.
        if (fs && *fs == d.size()) SwapInts(meta, v.type, d.data(), d.size(), 0);
    }
    return d;
}

// Goes from the store's dictionary object to the parameter definition with this id and returns the
// type id it refers to. A missing dictionary or definition gives nullopt. The id is not looked up
// here, so the caller has to check that the type is known.
std::optional<AUID> ParameterDefType(Store& store, const AUID& paramDefId) {
    Object* dict = store.Dictionary();
    if (!dict) return std::nullopt;
    Object* pd = dict->FindInSet(kAAFPid_Dictionary_ParameterDefinitions, paramDefId);
    if (!pd) return std::nullopt;
    return pd->WeakAuid(kAAFPid_ParameterDefinition_Type);
}
} // namespace detail

} // namespace aafstore
