// Interfaces of the AAF object model: header, dictionary and definitions, mobs, slots,
// components, parameters, descriptors, locators and essence data.
#include <algorithm>
#include "AAFStore/AAFImpl.h"

namespace aafstore {

using namespace detail;

namespace {
// Expands to two statements that declare a local named o for the rest of the enclosing scope, so a
// method uses it once, before its first use of o, and not as the body of an unbraced if. A handle
// that holds no object ends the method with AAFRESULT_INVALID_OBJ.
#define OBJ_OR_FAIL Object* o = mH->obj; if (!o) return AAFRESULT_INVALID_OBJ
// The do/while wrapper makes this one statement that takes a semicolon. It has to stand ahead of
// the first Set, Append or Attach in a method, so that a file opened for reading is refused before
// its objects change.
#define WRITABLE_OR_FAIL do { if (!mH->file->writable) return AAFRESULT_WRONG_OPENMODE; } while (0)

// Gives the store's own class and type dictionary by reference, so a change made through
// MutableType or AddClass on the result reaches the whole file and not a copy.
MetaDict& Meta(FileHandle& f) { return f.store->Meta(); }

// Explains a typed read that returned nothing: a property that is present but could not be read in
// the requested form is AAFRESULT_DATA_CORRUPT, and an absent one is AAFRESULT_PROP_NOT_PRESENT.
// Call it after a failed read, since it has no success result.
AAFRESULT Missing(Object* o, uint16_t pid) { return o->Has(pid) ? AAFRESULT_DATA_CORRUPT : AAFRESULT_PROP_NOT_PRESENT; }

// Reads an unsigned property and narrows it to the caller's type. The output is written only after
// the read succeeded, so on an error the caller's variable keeps its old value. The cast keeps the
// low bits: 65537 read into a 16-bit T would arrive as 1.
template <class T> AAFRESULT GetU(Object* o, uint16_t pid, T* out) {
    AAF_CHECK_PTR(out);
    auto v = o->UInt(pid);
    if (!v) return Missing(o, pid);
    *out = T(*v);
    return AAFRESULT_SUCCESS;
}
// Signed counterpart of GetU. Enumeration getters further down call it with an int64_t and convert
// afterwards, because the stored width of an enumeration comes from its type and not from the C++
// enum.
template <class T> AAFRESULT GetI(Object* o, uint16_t pid, T* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Int(pid);
    if (!v) return Missing(o, pid);
    *out = T(*v);
    return AAFRESULT_SUCCESS;
}
// Hands back the two parts as read, without reducing them and without checking for a zero
// denominator; a caller that divides has to make that check itself.
AAFRESULT GetRat(Object* o, uint16_t pid, aafRational_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Rat(pid);
    if (!v) return Missing(o, pid);
    out->numerator = v->numerator;
    out->denominator = v->denominator;
    return AAFRESULT_SUCCESS;
}
// Stores the fraction as given, so 50/2 is not turned into 25/1 here and a later comparison of the
// parts sees what the caller wrote.
void SetRat(Object* o, uint16_t pid, const aafRational_t& r) { o->SetRational(pid, Rational{r.numerator, r.denominator}); }
// Reads an identifier and converts it from the store's AUID form to the public structure, with the
// same error split and the same untouched output on failure as GetU.
AAFRESULT GetUid(Object* o, uint16_t pid, aafUID_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Auid(pid);
    if (!v) return Missing(o, pid);
    *out = ToUID(*v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT GetMob(Object* o, uint16_t pid, aafMobID_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->MobId(pid);
    if (!v) return Missing(o, pid);
    *out = ToAafMobID(*v);
    return AAFRESULT_SUCCESS;
}
// Splits the store's single timestamp into the public date and time structures. The braces fill
// members by position, so the order year, month, day and hour, minute, second, fraction has to
// match the declarations of those structures.
AAFRESULT GetStamp(Object* o, uint16_t pid, aafTimeStamp_t* out) {
    AAF_CHECK_PTR(out);
    auto v = o->Time(pid);
    if (!v) return Missing(o, pid);
    out->date = {v->year, v->month, v->day};
    out->time = {v->hour, v->minute, v->second, v->fraction};
    return AAFRESULT_SUCCESS;
}
// An enumeration value in the stored size of the property's type.
void SetEnum(FileHandle& f, Object* o, uint16_t pid, int64_t v) {
    // One byte is the fallback, used when the property is not in the class dictionary or when its
    // type has no fixed size.
    size_t size = 1;
    if (const PropertyDef* pd = Meta(f).PropertyByPid(pid)) size = Meta(f).FixedSize(pd->type).value_or(1);
    Bytes b(size);
    // Writes the value lowest byte first: 0x0102 in a two-byte enumeration becomes 02 01. Going
    // through uint64_t makes the right shift of a negative number well defined, so -1 in two bytes
    // becomes FF FF.
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(uint64_t(v) >> (8 * i));
    o->SetData(pid, b);
}

// Gives out the single child held under pid as interface T. The output is nulled first, so a
// caller that ignores the result does not find a stale pointer. A missing property, a property
// that holds no readable child and a child that does not answer T each have their own error code.
template <class T> AAFRESULT ChildAs(const std::shared_ptr<FileHandle>& f, Object* o, uint16_t pid, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    Object* c = o->Child(pid);
    if (!c) return o->Has(pid) ? AAFRESULT_DATA_CORRUPT : AAFRESULT_PROP_NOT_PRESENT;
    auto w = Access::WrapAs<T>(f, c);
    if (!w) return AAFRESULT_E_NOINTERFACE;
    return GiveOut(w, pp);
}
// Gives out element i, counted from zero, of a vector or set. The bound is checked before
// ElementAt runs, so with three elements index 3 yields AAFRESULT_BADINDEX, as does index 0 on an
// empty collection.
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
    // The count is taken once, before any wrapping, and includes elements that may turn out not to
    // answer T.
    size_t n = o->Count(pid);
    // The lambda captures the shared file pointer by value, which keeps the file handle alive for
    // as long as the enumerator exists. The object itself is captured as a plain pointer and is
    // not owned by the enumerator.
    if (!f->writable)
        return new IEnumAAF<T>(n, [f, o, pid](size_t i) { return Access::WrapAs<T>(f, o->ElementAt(pid, i)); });
    // The snapshot holds references to wrapped elements, so a later append or removal does not
    // shift what the caller is walking through. Elements that do not answer T are dropped, which
    // can make the result shorter than n.
    std::vector<Ptr<T>> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (auto w = Access::WrapAs<T>(f, o->ElementAt(pid, i))) v.push_back(std::move(w));
    return new IEnumAAF<T>(std::move(v));
}
// Converts the element count to the caller's counter type, which lets the same helper serve both
// the aafUInt32 counters and the slot counters of mobs.
template <class T> AAFRESULT CountOf(Object* o, uint16_t pid, T* p) {
    AAF_CHECK_PTR(p);
    *p = T(o->Count(pid));
    return AAFRESULT_SUCCESS;
}

// Attaches child (a new object, or one moved from elsewhere) as the strong reference pid.
AAFRESULT AttachChild(FileHandle& f, Object* o, uint16_t pid, IAAFObject* child) {
    AAF_CHECK_PTR(child);
    // A strong reference means ownership within one store, so a child made through another open
    // file is refused. The test comes before TakeForAttach, which would otherwise already have
    // taken the object away from its handle.
    if (Access::FilePtr(child).get() != &f) return AAFRESULT_NOT_IN_FILE;
    AAFRESULT r;
    // Moves ownership out of the child's handle, with o passed along as the future parent. A null
    // result means refusal, and r holds the reason; r is not read in the other case.
    auto c = Access::TakeForAttach(child, o, &r);
    if (!c) return r;
    // The child about to be replaced is handed over while it can still be found under pid, so this
    // must come before SetChild. It also comes after the take succeeded, so a refused attachment
    // leaves the existing child where it was.
    Access::PreserveSubtree(f, o->Child(pid));
    o->SetChild(pid, std::move(c));
    return AAFRESULT_SUCCESS;
}
// Same ownership rules as AttachChild, but adds to a vector or set. Nothing is displaced, so there
// is no earlier child to preserve. Checks on duplicates are left to callers such as RegisterDef,
// AddMob and AddParameter, which know what identifies an element.
AAFRESULT AppendChild(FileHandle& f, Object* o, uint16_t pid, IAAFObject* child) {
    AAF_CHECK_PTR(child);
    if (Access::FilePtr(child).get() != &f) return AAFRESULT_NOT_IN_FILE;
    AAFRESULT r;
    auto c = Access::TakeForAttach(child, o, &r);
    if (!c) return r;
    o->Append(pid, std::move(c));
    return AAFRESULT_SUCCESS;
}

// Reads the identification straight from the object behind an interface. An empty result covers
// both an interface without an object and a definition whose Initialize has not run yet; callers
// translate it into their own error code.
std::optional<AUID> DefId(IAAFObject* def) {
    Object* o = Access::Obj(def);
    if (!o) return std::nullopt;
    return o->Auid(kAAFPid_DefinitionObject_Identification);
}

// A definition object that is not in the file (a built-in id the file lacks, or an id that
// nothing in the file defines), carrying its id and name.
Ptr<IAAFObject> TransientDef(const std::shared_ptr<FileHandle>& f, const aafUID_t& cls, const AUID& id, const char16_t* name) {
    // The class is part of the key, so one id requested as two kinds of definition gives two
    // separate objects. Asking again for the same pair wraps the object that was made the first
    // time.
    std::string key = ToAUID(cls).ToString() + id.ToString();
    auto it = f->transientDefs.find(key);
    if (it != f->transientDefs.end()) return Access::Wrap(f, it->second);
    auto o = f->store->NewObject(ToAUID(cls));
    o->SetAuid(kAAFPid_DefinitionObject_Identification, id);
    o->SetString(kAAFPid_DefinitionObject_Name, name ? name : u""); // required: empty when unknown
    // The map keeps a plain pointer while orphans owns the object, so the pointer must be taken
    // before the move empties o. An entry in orphans has to live as long as the map entry that
    // points at it.
    f->transientDefs.emplace(key, o.get());
    f->orphans.push_back(std::move(o));
    return Access::Wrap(f, f->orphans.back().get());
}

// The definition with id in the Dictionary set dictPid; built-in data and container
// definitions are added on first use (in a file being written) or given as transient objects.
Object* FindDef(FileHandle& f, uint16_t dictPid, const AUID& id) {
    // A pure lookup that adds nothing to the file. Null stands both for a store without a
    // Dictionary and for an id that its set does not hold.
    Object* dict = f.store->Dictionary();
    return dict ? dict->FindInSet(dictPid, id) : nullptr;
}
// Data and container definitions are the two sets backed by a table. For the other sets this
// returns null, so operation, parameter, codec and interpolation definitions have to be registered
// before a lookup by id can find them.
const BuiltinDef* BuiltinFor(uint16_t dictPid, const AUID& id) {
    if (dictPid == kAAFPid_Dictionary_DataDefinitions) return FindBuiltinDataDef(id);
    if (dictPid == kAAFPid_Dictionary_ContainerDefinitions) return FindBuiltinContainerDef(id);
    return nullptr;
}
// Chooses the class used when a definition has to be made from nothing but its id. A set not
// listed here falls back to the general definition class, so a new Dictionary set needs a case
// here before its entries answer a more specific interface.
const aafUID_t& DefClassFor(uint16_t dictPid) {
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
// Lookup with a side effect: asking for a built-in definition in a file being written adds it to
// the Dictionary. The second request then finds it in the first step, so it is added once.
Object* EnsureDef(FileHandle& f, uint16_t dictPid, const AUID& id) {
    if (Object* d = FindDef(f, dictPid, id)) return d;
    const BuiltinDef* b = BuiltinFor(dictPid, id);
    Object* dict = f.store->Dictionary();
    // Null at this point means one of three things: the id is not built in, the file is read-only,
    // or there is no Dictionary. Callers that must still answer, such as LookupDefAs, go on to a
    // transient object.
    if (!b || !f.writable || !dict) return nullptr;
    auto o = f.store->NewObject(ToAUID(DefClassFor(dictPid)));
    // The identification is set before the object is appended because it is the key under which
    // FindInSet looks the entry up in the set.
    o->SetAuid(kAAFPid_DefinitionObject_Identification, id);
    o->SetString(kAAFPid_DefinitionObject_Name, b->name);
    if (b->description) o->SetString(kAAFPid_DefinitionObject_Description, b->description);
    return dict->Append(dictPid, std::move(o));
}

// Looks a definition up for an interface: in the file, else built in.
template <class T> AAFRESULT LookupDefAs(const std::shared_ptr<FileHandle>& f, uint16_t dictPid, const aafUID_t& id, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    AUID a = ToAUID(id);
    // In a file being written this adds a built-in definition, so even a plain lookup through an
    // interface can change the Dictionary.
    if (Object* d = EnsureDef(*f, dictPid, a)) return GiveOut(Access::WrapAs<T>(f, d), pp);
    // Reached for a built-in id when EnsureDef could neither find nor add it, as in a file opened
    // for reading. The caller then gets an object outside the file that carries the same id and
    // the built-in name.
    if (const BuiltinDef* b = BuiltinFor(dictPid, a))
        return GiveOut(TransientDef(f, DefClassFor(dictPid), a, b->name).template As<T>(), pp);
    return AAFRESULT_OBJECT_NOT_FOUND;
}

// Registers a new definition object in the Dictionary set dictPid.
AAFRESULT RegisterDef(FileHandle& f, uint16_t dictPid, IAAFObject* def) {
    AAF_CHECK_PTR(def);
    if (!f.writable) return AAFRESULT_WRONG_OPENMODE;
    // The id is the key of the Dictionary set, so a definition has to be initialized before it can
    // be registered.
    auto id = DefId(def);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // An id can stand in a set once. Registering the same object a second time ends here as well,
    // because the first call has already put its id there.
    if (FindDef(f, dictPid, *id)) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    Object* dict = f.store->Dictionary();
    if (!dict) return AAFRESULT_INTERNAL_ERROR;
    // Transfers ownership of the object from the interface's handle to the Dictionary.
    return AppendChild(f, dict, dictPid, def);
}

// A weak reference from o's pid to def (which must be, or become, a Dictionary entry).
AAFRESULT WeakToDef(FileHandle& f, Object* o, uint16_t pid, uint16_t dictPid, IAAFObject* def) {
    AAF_CHECK_PTR(def);
    auto id = DefId(def);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // The match is made by id alone, so the reference points at the Dictionary's entry for that
    // id, which may be a different object from the one passed in. Built-in data and container
    // definitions are added here when the file lacks them.
    Object* target = EnsureDef(f, dictPid, *id);
    // Registration is tried only for a handle that still owns its object. A definition that
    // already sits elsewhere, or a transient one whose id the Dictionary does not hold, leaves
    // target null and ends as AAFRESULT_OBJECT_NOT_FOUND below.
    if (!target) {
        // A new definition that was never registered: register it now.
        if (Access::H(def).owned) {
            if (AAFRESULT r = RegisterDef(f, dictPid, def); r < 0) return r;
            target = FindDef(f, dictPid, *id);
        }
    }
    if (!target) return AAFRESULT_OBJECT_NOT_FOUND;
    // The reference is made to the resolved Dictionary object and not to def, so it stays within
    // this file.
    return o->SetWeakTo(pid, *target) ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ;
}

// The definition a weak reference points to; an id that does not resolve still gives an
// object carrying that id.
template <class T> AAFRESULT ResolveDefAs(const std::shared_ptr<FileHandle>& f, Object* o, uint16_t pid, uint16_t dictPid, T** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    if (!o->Has(pid)) return AAFRESULT_PROP_NOT_PRESENT;
    // A target that resolves but does not answer T is not an error yet; the code falls through and
    // builds a stand-alone object of the expected class from the reference's key.
    if (Object* t = o->Resolve(pid)) {
        auto w = Access::WrapAs<T>(f, t);
        if (w) return GiveOut(w, pp);
    }
    // The key is what remains of a reference whose target cannot be used. If that cannot be read
    // either, there is nothing to identify the definition by and the property is reported as
    // corrupt.
    auto key = o->WeakAuid(pid);
    if (!key) return AAFRESULT_DATA_CORRUPT;
    const BuiltinDef* b = BuiltinFor(dictPid, *key);
    return GiveOut(TransientDef(f, DefClassFor(dictPid), *key, b ? b->name : nullptr).template As<T>(), pp);
}

// Sets the declared flag on a type that a value or a parameter definition has just put to use. An
// id the dictionary does not know is passed over without an error.
void MarkTypeDeclared(FileHandle& f, const AUID& type) {
    if (TypeDef* t = Meta(f).MutableType(type)) t->declared = true;
}

// A null object counts as not being of the class. MobMatches depends on this when it tests the
// descriptor of a mob that has none.
bool IsA(FileHandle& f, const Object* o, const aafUID_t& cls) { return o && Meta(f).IsA(o->ClassId(), ToAUID(cls)); }

// Value of a parameter or control point (indirect), checked against a fixed-size type.
AAFRESULT MakeIndirect(FileHandle& f, const AUID& type, aafUInt32 size, const void* data, Bytes* out) {
    // A null pointer is accepted together with size 0, which describes an empty value; with a
    // non-zero size there would be nothing to copy.
    if (!data && size) return AAFRESULT_NULL_PARAM;
    // A type of fixed size accepts exactly that many bytes: for a four-byte type, a size of 8 is
    // AAFRESULT_ILLEGAL_VALUE. A type without a fixed size, such as a string, takes the length it
    // is given.
    if (auto fs = Meta(f).FixedSize(type); fs && *fs != size) return AAFRESULT_ILLEGAL_VALUE;
    IndirectValue iv;
    iv.type = type;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (size) iv.data.assign(b, b + size);
    *out = EncodeIndirect(iv);
    // Done after the checks, so a rejected value does not leave its type marked.
    MarkTypeDeclared(f, type);
    return AAFRESULT_SUCCESS;
}
// Common read path for typed values. It tells an absent property from one that does not decode,
// and passes the decoded bytes through NativeIndirectData before giving them out. The type id is
// optional, for callers that need just the bytes.
AAFRESULT IndirectData(FileHandle& f, Object* o, uint16_t pid, Bytes* out, AUID* type = nullptr) {
    if (!o->Has(pid)) return AAFRESULT_PROP_NOT_PRESENT;
    auto iv = o->Indirect(pid);
    if (!iv) return AAFRESULT_DATA_CORRUPT;
    *out = NativeIndirectData(Meta(f), *iv);
    if (type) *type = iv->type;
    return AAFRESULT_SUCCESS;
}
// Copies a value into the caller's buffer. The usual order is to ask GetIndirectLen for the
// length, allocate, and then call this; a length obtained earlier goes stale if the value is set
// again in between.
AAFRESULT GetIndirectValue(FileHandle& f, Object* o, uint16_t pid, aafUInt32 size, aafMemPtr_t buf, aafUInt32* bytesRead) {
    AAF_CHECK_PTR(buf);
    AAF_CHECK_PTR(bytesRead);
    Bytes d;
    if (AAFRESULT r = IndirectData(f, o, pid, &d); r < 0) return r;
    // A buffer that is too small gets nothing, not a part of the value, and bytesRead keeps its
    // old content, so the caller must look at the result code first.
    if (d.size() > size) return AAFRESULT_SMALLBUF;
    if (!d.empty()) std::memcpy(buf, d.data(), d.size());
    *bytesRead = aafUInt32(d.size());
    return AAFRESULT_SUCCESS;
}
// Decodes the full value just to measure it. The length is taken after the native conversion, so
// it is the same number of bytes that GetIndirectValue will copy.
AAFRESULT GetIndirectLen(FileHandle& f, Object* o, uint16_t pid, aafUInt32* p) {
    AAF_CHECK_PTR(p);
    Bytes d;
    if (AAFRESULT r = IndirectData(f, o, pid, &d); r < 0) return r;
    *p = aafUInt32(d.size());
    return AAFRESULT_SUCCESS;
}
} // namespace

// ---- built-in definition tables ------------------------------------------------------------------------
namespace detail {
namespace {
// Current and legacy forms of picture, sound and timecode appear under the same name, so the id,
// and not the name, tells two entries apart. The names and descriptions are what EnsureDef writes
// into a file that uses the definition for the first time.
const BuiltinDef kDataDefs[] = {
    {kAAFDataDef_Picture, u"Picture", u"Picture data"},
    {kAAFDataDef_Sound, u"Sound", u"Sound data"},
    {kAAFDataDef_Timecode, u"Timecode", u"Timecode data"},
    {kAAFDataDef_LegacyPicture, u"Picture", u"Picture data (legacy)"},
    {kAAFDataDef_LegacySound, u"Sound", u"Sound data (legacy)"},
    {kAAFDataDef_LegacyTimecode, u"Timecode", u"Timecode data (legacy)"},
    {kAAFDataDef_Matte, u"Matte", u"Matte data"},
    {kAAFDataDef_PictureWithMatte, u"PictureWithMatte", u"Picture and Matte data"},
    {kAAFDataDef_Data, u"Data", u"Data"},
    {kAAFDataDef_Edgecode, u"Edgecode", u"Edgecode data"},
    {kAAFDataDef_DescriptiveMetadata, u"DescriptiveMetadata", u"Descriptive metadata"},
    {kAAFDataDef_Auxiliary, u"Auxiliary", u"Auxiliary data"},
    {kAAFDataDef_Unknown, u"Unknown", u"Data kind not known"},
};
// The container definitions that a file can refer to without registering them first. Entries
// follow the same layout as the data definitions: id, name, description.
const BuiltinDef kContainerDefs[] = {
    {kAAFContainerDef_External, u"External", u"External Container"},
    {kAAFContainerDef_OMF, u"OMF", u"OMF Container"},
    {kAAFContainerDef_AAF, u"AAF", u"AAF Container"},
    {kAAFContainerDef_AAFMSS, u"AAFMSS", u"AAF Microsoft Structured Storage Container"},
    {kAAFContainerDef_AAFKLV, u"AAFKLV", u"AAF KLV Container"},
    {kAAFContainerDef_AAFXML, u"AAFXML", u"AAF XML Container"},
};
} // namespace
// Scans the table from the front, which is fine for a handful of entries. The pointer refers to
// static data, so callers may keep it without owning it.
const BuiltinDef* FindBuiltinDataDef(const AUID& id) {
    for (const BuiltinDef& d : kDataDefs)
        if (ToAUID(d.id) == id) return &d;
    return nullptr;
}
// Same scan over the container table. Null means that the id is not built in, which is no error in
// itself: the file may define it.
const BuiltinDef* FindBuiltinContainerDef(const AUID& id) {
    for (const BuiltinDef& d : kContainerDefs)
        if (ToAUID(d.id) == id) return &d;
    return nullptr;
}
} // namespace detail

// ---- header ------------------------------------------------------------------------------------------------
AAFRESULT IAAFHeader::GetDictionary(IAAFDictionary** pp) { return IAAFObject::GetDictionary(pp); }

namespace {
bool MobMatches(FileHandle& f, Object* mob, const aafSearchCrit_t* crit) {
    // No criterion and an explicit request for no search both let every mob through, whereas a
    // search tag that the switch does not know lets none through.
    if (!crit || crit->searchTag == kAAFNoSearch) return true;
    switch (crit->searchTag) {
    case kAAFByMobID: {
        auto id = mob->MobId(kAAFPid_Mob_MobID);
        // A mob whose id is absent or unreadable does not match a search by id, since the empty
        // optional is tested first.
        return id && *id == ToMobID(crit->tags.mobID);
    }
    case kAAFByMobKind: {
        // The descriptor is fetched for source mobs alone; for other mobs it stays null, and the
        // file, tape, film and physical tests below then fail without further checks.
        Object* desc = IsA(f, mob, kAAFClassID_SourceMob) ? mob->Child(kAAFPid_SourceMob_EssenceDescription) : nullptr;
        switch (crit->tags.mobKind) {
        case kAAFCompMob: return IsA(f, mob, kAAFClassID_CompositionMob);
        case kAAFMasterMob: return IsA(f, mob, kAAFClassID_MasterMob);
        case kAAFFileMob: return IsA(f, desc, kAAFClassID_FileDescriptor);
        case kAAFTapeMob: return IsA(f, desc, kAAFClassID_TapeDescriptor);
        case kAAFFilmMob: return IsA(f, desc, kAAFClassID_FilmDescriptor);
        // Physical means a descriptor that is not a file descriptor, so a tape mob matches both
        // kAAFTapeMob and kAAFPhysicalMob. A source mob without a descriptor matches neither of
        // them, nor the file and film kinds.
        case kAAFPhysicalMob: return desc && !IsA(f, desc, kAAFClassID_FileDescriptor);
        case kAAFAllMob: return true;
        default: return false;
        }
    }
    case kAAFByName: {
        auto n = mob->String(kAAFPid_Mob_Name);
        // An exact, case-sensitive comparison. A null name in the criterion and a mob without a
        // name both give no match, and the pointer is tested before it is compared.
        return crit->tags.name && n && *n == crit->tags.name;
    }
    // Goes through the class dictionary, so a search for the general mob class also finds mobs of
    // the classes derived from it.
    case kAAFByClass: return IsA(f, mob, crit->tags.objClass);
    case kAAFByUsageCode: {
        auto u = mob->Auid(kAAFPid_Mob_UsageCode);
        return u && *u == ToAUID(crit->tags.usageCode);
    }
    default: return false;
    }
}
} // namespace

AAFRESULT IAAFHeader::GetMobs(aafSearchCrit_t* pCrit, IEnumAAFMobs** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    FileHandle& f = *mH->file;
    Object* content = f.store->Content();
    // A file without content storage is reported as corrupt, not as an empty list of mobs.
    if (!content) return AAFRESULT_DATA_CORRUPT;
    // Pairs a mob with the raw bytes of its id, so the sort compares fixed arrays and does not
    // read and decode the property again at every comparison.
    struct Item { std::array<uint8_t, 32> key; Object* mob; };
    std::vector<Item> items;
    size_t n = content->Count(kAAFPid_ContentStorage_Mobs);
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Object* m = content->ElementAt(kAAFPid_ContentStorage_Mobs, i);
        if (!m || !MobMatches(f, m, pCrit)) continue;
        Item it{};
        // An id that is absent or not 32 bytes long is not copied and leaves the initial key in
        // place. The stable sort below keeps such mobs in their stored order among themselves.
        if (auto d = m->Data(kAAFPid_Mob_MobID); d && d->size() == 32) std::copy(d->begin(), d->end(), it.key.begin());
        it.mob = m;
        items.push_back(it);
    }
    // Orders the mobs by the bytes of their ids, first byte first, so the result depends on the
    // ids and not on the order in which the set happens to hold them.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    // A file opened for reading needs no wrappers up front: the sorted pointers are shared with
    // the lambda, and a mob is wrapped when the enumerator reaches its index. Capturing the file
    // keeps the objects' owner alive for that long.
    if (!f.writable) {
        auto sorted = std::make_shared<std::vector<Object*>>();
        sorted->reserve(items.size());
        for (const Item& it : items) sorted->push_back(it.mob);
        auto file = mH->file;
        *pp = new IEnumAAFMobs(sorted->size(), [file, sorted](size_t i) { return Access::WrapAs<IAAFMob>(file, (*sorted)[i]); });
        return AAFRESULT_SUCCESS;
    }
    // In a file being written the wrappers are made now, so mobs added or removed during the walk
    // do not disturb it. An object that does not answer the mob interface is left out.
    std::vector<Ptr<IAAFMob>> mobs;
    mobs.reserve(items.size());
    for (const Item& it : items)
        if (auto w = Access::WrapAs<IAAFMob>(mH->file, it.mob)) mobs.push_back(std::move(w));
    *pp = new IEnumAAFMobs(std::move(mobs));
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFHeader::CountMobs(aafMobKind_t kind, aafNumSlots_t* p) {
    AAF_CHECK_PTR(p);
    // Counts by running the same search as GetMobs with a mob kind as the criterion, so both agree
    // on what belongs to a kind. The temporary enumerator is released when e goes out of scope.
    aafSearchCrit_t c;
    c.searchTag = kAAFByMobKind;
    c.tags.mobKind = kind;
    Ptr<IEnumAAFMobs> e;
    if (AAFRESULT r = GetMobs(&c, &e); r < 0) return r;
    *p = aafNumSlots_t(e->Count());
    return AAFRESULT_SUCCESS;
}

// An element of one of the content storage's sets, keyed by mob id.
template <class T>
AAFRESULT LookupInContent(const std::shared_ptr<FileHandle>& file, uint16_t set, const aafMobID_t& id, T** pp) {
    // One lookup for both keyed sets of the content storage. A store without content, an unknown
    // id and an element of the wrong interface all end as AAFRESULT_MOB_NOT_FOUND, also when the
    // caller was looking for essence data.
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    Object* content = file->store->Content();
    Object* o = content ? content->FindInSet(set, ToMobID(id)) : nullptr;
    if (!o) return AAFRESULT_MOB_NOT_FOUND;
    auto w = Access::WrapAs<T>(file, o);
    if (!w) return AAFRESULT_MOB_NOT_FOUND;
    return GiveOut(w, pp);
}

AAFRESULT IAAFHeader::LookupMob(const aafMobID_t& mobID, IAAFMob** pp) {
    return LookupInContent(mH->file, kAAFPid_ContentStorage_Mobs, mobID, pp);
}

AAFRESULT IAAFHeader::AddMob(IAAFMob* pMob) {
    AAF_CHECK_PTR(pMob);
    WRITABLE_OR_FAIL;
    Object* m = Access::Obj(pMob);
    Object* content = mH->file->store->Content();
    if (!m || !content) return AAFRESULT_INVALID_OBJ;
    auto id = m->MobId(kAAFPid_Mob_MobID);
    // The id keys the mob in the content, so a mob cannot be added without one. CreateInstance
    // gives a new mob a fresh id, which SetMobID can replace before or after this call.
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // The id is already taken. If the mob passed in sits in the content itself, this is a repeated
    // add; if not, a different mob has the id and the caller must choose another.
    if (content->FindInSet(kAAFPid_ContentStorage_Mobs, *id)) {
        return m->Parent() == content ? AAFRESULT_OBJECT_ALREADY_ATTACHED : AAFRESULT_DUPLICATE_MOBID;
    }
    // The id is free, but the handle no longer owns the object, which means that it is already
    // part of a tree and cannot be given a second owner.
    if (!Access::H(pMob).owned) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    return AppendChild(*mH->file, content, kAAFPid_ContentStorage_Mobs, pMob);
}

// Essence data is stored under the id of the file mob it belongs to, so the caller passes the
// mob's id, not one of the essence's own.
AAFRESULT IAAFHeader::LookupEssenceData(const aafMobID_t& fileMobID, IAAFEssenceData** pp) {
    return LookupInContent(mH->file, kAAFPid_ContentStorage_EssenceData, fileMobID, pp);
}

AAFRESULT IAAFHeader::AddEssenceData(IAAFEssenceData* pData) {
    AAF_CHECK_PTR(pData);
    WRITABLE_OR_FAIL;
    Object* e = Access::Obj(pData);
    Object* content = mH->file->store->Content();
    if (!e || !content) return AAFRESULT_INVALID_OBJ;
    // This id is written by IAAFEssenceData::Initialize, which therefore has to run before the
    // essence data is added.
    auto id = e->MobId(kAAFPid_EssenceData_MobID);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // At most one essence data can stand for a given file mob. As in AddMob, adding the same
    // object again and adding a second object under the same id get different error codes.
    if (content->FindInSet(kAAFPid_ContentStorage_EssenceData, *id))
        return e->Parent() == content ? AAFRESULT_OBJECT_ALREADY_ATTACHED : AAFRESULT_DUPLICATE_ESSENCE;
    if (!Access::H(pData).owned) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    return AppendChild(*mH->file, content, kAAFPid_ContentStorage_EssenceData, pData);
}

// Without content storage this reports zero and succeeds, while EnumEssenceData below treats the
// same state as corrupt. A zero here therefore does not promise that the enumeration will succeed.
AAFRESULT IAAFHeader::CountEssenceData(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    Object* content = mH->file->store->Content();
    *p = content ? aafUInt32(content->Count(kAAFPid_ContentStorage_EssenceData)) : 0;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFHeader::EnumEssenceData(IEnumAAFEssenceData** pp) {
    AAF_CHECK_PTR(pp);
    Object* content = mH->file->store->Content();
    if (!content) return AAFRESULT_DATA_CORRUPT;
    *pp = EnumOf<IAAFEssenceData>(mH->file, content, kAAFPid_ContentStorage_EssenceData);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFHeader::GetLastIdentification(IAAFIdentification** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    size_t n = o->Count(kAAFPid_Header_IdentificationList);
    // The empty list has to be handled before the subtraction, because n is unsigned and n - 1
    // would wrap round. With three identifications the index passed on is 2.
    if (n == 0) return AAFRESULT_OBJECT_NOT_FOUND;
    return ElementAs(mH->file, o, kAAFPid_Header_IdentificationList, aafUInt32(n - 1), pp);
}
AAFRESULT IAAFHeader::CountIdentifications(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Header_IdentificationList, p); }
AAFRESULT IAAFHeader::GetIdentificationAt(aafUInt32 index, IAAFIdentification** pp) {
    OBJ_OR_FAIL;
    return ElementAs(mH->file, o, kAAFPid_Header_IdentificationList, index, pp);
}
AAFRESULT IAAFHeader::GetIdentifications(IEnumAAFIdentifications** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFIdentification>(mH->file, o, kAAFPid_Header_IdentificationList);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFHeader::GetOperationalPattern(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_Header_OperationalPattern, p); }
AAFRESULT IAAFHeader::SetOperationalPattern(const aafUID_t& pattern) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetAuid(kAAFPid_Header_OperationalPattern, ToAUID(pattern));
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFContentStorage::CountMobs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_ContentStorage_Mobs, p); }

// ---- identification --------------------------------------------------------------------------------------------
#define TEXT_GETTERS(Cls, Name, Pid, AbsentEmpty)                                                       \
    AAFRESULT Cls::Get##Name##BufLen(aafUInt32* p) { OBJ_OR_FAIL; return TextBufLen(o, Pid, p, AbsentEmpty); } \
    AAFRESULT Cls::Get##Name(aafCharacter* b, aafUInt32 n) { OBJ_OR_FAIL; return TextGet(o->String(Pid), b, n, AbsentEmpty); }
// Each use defines a pair of methods, one for the buffer length and one for the text, both over
// the same property so that the two agree. The last argument goes unchanged to both text helpers;
// it is true for the names of mobs and slots and false elsewhere. The macro stays defined and
// serves the later sections too.
TEXT_GETTERS(IAAFIdentification, CompanyName, kAAFPid_Identification_CompanyName, false)
TEXT_GETTERS(IAAFIdentification, ProductName, kAAFPid_Identification_ProductName, false)
TEXT_GETTERS(IAAFIdentification, ProductVersionString, kAAFPid_Identification_ProductVersionString, false)
TEXT_GETTERS(IAAFIdentification, Platform, kAAFPid_Identification_Platform, false)
AAFRESULT IAAFIdentification::GetProductVersion(aafProductVersion_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_Identification_ProductVersion);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    // The version is stored as one block of bytes. It is decoded in full before the first member
    // is written, so a block that does not decode leaves the caller's structure as it was.
    auto v = DecodeProductVersion(*d);
    if (!v) return AAFRESULT_DATA_CORRUPT;
    p->major = v->major;
    p->minor = v->minor;
    p->tertiary = v->tertiary;
    p->patchLevel = v->patchLevel;
    p->type = aafProductReleaseType_e(v->type);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFIdentification::GetProductID(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_Identification_ProductID, p); }
AAFRESULT IAAFIdentification::GetDate(aafTimeStamp_t* p) { OBJ_OR_FAIL; return GetStamp(o, kAAFPid_Identification_Date, p); }
AAFRESULT IAAFIdentification::GetGenerationID(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_Identification_GenerationAUID, p); }

// ---- definitions ----------------------------------------------------------------------------------------------
AAFRESULT IAAFDefObject::Initialize(const aafUID_t& id, const aafCharacter* pName, const aafCharacter* pDescription) {
    // The name is required and the description is optional; a null description leaves that
    // property out instead of storing empty text.
    AAF_CHECK_PTR(pName);
    OBJ_OR_FAIL;
    if (!mH->owned) return AAFRESULT_ALREADY_INITIALIZED; // its id keys it in the Dictionary
    o->SetAuid(kAAFPid_DefinitionObject_Identification, ToAUID(id));
    o->SetString(kAAFPid_DefinitionObject_Name, pName);
    if (pDescription) o->SetString(kAAFPid_DefinitionObject_Description, pDescription);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDefObject::GetAUID(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_DefinitionObject_Identification, p); }
AAFRESULT IAAFDefObject::SetName(const aafCharacter* pName) {
    AAF_CHECK_PTR(pName);
    OBJ_OR_FAIL;
    o->SetString(kAAFPid_DefinitionObject_Name, pName);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFDefObject, Name, kAAFPid_DefinitionObject_Name, false)
AAFRESULT IAAFDefObject::SetDescription(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    o->SetString(kAAFPid_DefinitionObject_Description, p);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFDefObject, Description, kAAFPid_DefinitionObject_Description, false)

namespace {
// Answers the Is...Kind questions by comparing the definition's id with a list, so current and
// legacy ids of one kind can be given together. The name plays no part, and an id outside the list
// is a successful answer of false.
AAFRESULT KindIs(IAAFDataDef* d, std::initializer_list<aafUID_t> ids, aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    auto id = DefId(d);
    if (!id) return AAFRESULT_INVALID_OBJ;
    *p = kAAFFalse;
    for (const aafUID_t& u : ids)
        if (ToAUID(u) == *id) *p = kAAFTrue;
    return AAFRESULT_SUCCESS;
}
// The family of a data kind: legacy and current forms are one.
int Family(const AUID& id) {
    // Zero means that the kind belongs to no family. It is not a family of its own, which is why
    // Converts has to test for it before comparing two results.
    if (id == ToAUID(kAAFDataDef_Picture) || id == ToAUID(kAAFDataDef_LegacyPicture)) return 1;
    if (id == ToAUID(kAAFDataDef_Sound) || id == ToAUID(kAAFDataDef_LegacySound)) return 2;
    if (id == ToAUID(kAAFDataDef_Timecode) || id == ToAUID(kAAFDataDef_LegacyTimecode)) return 3;
    return 0;
}
// The relation has a direction. Picture with matte converts to picture and to matte, but picture
// does not convert to picture with matte. Callers have to pass the source first.
bool Converts(const AUID& from, const AUID& to) {
    if (from == to) return true;
    int a = Family(from), b = Family(to);
    // The test for non-zero keeps unrelated kinds apart: matte and edgecode both yield 0 and would
    // otherwise count as equal. Current and legacy picture both yield 1 and do convert.
    if (a && a == b) return true;
    // Picture with matte holds a picture and a matte.
    if (from == ToAUID(kAAFDataDef_PictureWithMatte))
        return b == 1 || to == ToAUID(kAAFDataDef_Matte);
    return false;
}
} // namespace

AAFRESULT IAAFDataDef::IsPictureKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Picture, kAAFDataDef_LegacyPicture}, p); }
AAFRESULT IAAFDataDef::IsMatteKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Matte}, p); }
AAFRESULT IAAFDataDef::IsPictureWithMatteKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_PictureWithMatte}, p); }
AAFRESULT IAAFDataDef::IsSoundKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Sound, kAAFDataDef_LegacySound}, p); }
AAFRESULT IAAFDataDef::IsDataKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Data}, p); }
AAFRESULT IAAFDataDef::IsEdgecodeKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Edgecode}, p); }
AAFRESULT IAAFDataDef::IsTimecodeKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Timecode, kAAFDataDef_LegacyTimecode}, p); }
AAFRESULT IAAFDataDef::IsDescriptiveMetadataKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_DescriptiveMetadata}, p); }
// Tests for the same id and nothing wider. Current and legacy picture give false here, although
// DoesDataDefConvertTo gives true for the same pair.
AAFRESULT IAAFDataDef::IsDataDefOf(IAAFDataDef* pDataDef, aafBoolean_t* p) {
    AAF_CHECK_PTR(pDataDef);
    AAF_CHECK_PTR(p);
    auto a = DefId(this), b = DefId(pDataDef);
    if (!a || !b) return AAFRESULT_INVALID_OBJ;
    *p = *a == *b ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
// This definition is the source and the argument the target, so swapping the two can change the
// answer.
AAFRESULT IAAFDataDef::DoesDataDefConvertTo(IAAFDataDef* pDataDef, aafBoolean_t* p) {
    AAF_CHECK_PTR(pDataDef);
    AAF_CHECK_PTR(p);
    auto a = DefId(this), b = DefId(pDataDef);
    if (!a || !b) return AAFRESULT_INVALID_OBJ;
    *p = Converts(*a, *b) ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFParameterDef::Initialize(const aafUID_t& id, const aafCharacter* pName, const aafCharacter* pDescription, IAAFTypeDef* pType) {
    AAF_CHECK_PTR(pType);
    // The base call comes first because it refuses a definition that is already attached; the type
    // is then not touched either.
    if (AAFRESULT r = IAAFDefObject::Initialize(id, pName, pDescription); r < 0) return r;
    aafUID_t tid;
    if (AAFRESULT r = pType->GetAUID(&tid); r < 0) return r;
    // Stores the type's id as a weak key. The type lives in the class and type dictionary, not in
    // a Dictionary set handled by WeakToDef, so it is neither looked up nor registered here, just
    // marked as declared on the next line.
    mH->obj->SetWeakKey(kAAFPid_ParameterDefinition_Type, ToAUID(tid));
    MarkTypeDeclared(*mH->file, ToAUID(tid));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFParameterDef::GetTypeDefinition(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // Two steps with separate errors: an absent or unreadable reference is reported through
    // Missing, while an id that leads to no usable type is AAFRESULT_OBJECT_NOT_FOUND.
    auto t = o->WeakAuid(kAAFPid_ParameterDefinition_Type);
    if (!t) return Missing(o, kAAFPid_ParameterDefinition_Type);
    auto w = Access::WrapType(mH->file, Meta(*mH->file).Type(*t)).As<IAAFTypeDef>();
    if (!w) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(w, pp);
}
AAFRESULT IAAFParameterDef::SetDisplayUnits(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    o->SetString(kAAFPid_ParameterDefinition_DisplayUnits, p);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFParameterDef, DisplayUnits, kAAFPid_ParameterDefinition_DisplayUnits, false)

AAFRESULT IAAFOperationDef::GetDataDef(IAAFDataDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_OperationDefinition_DataDefinition, kAAFPid_Dictionary_DataDefinitions, pp);
}
// Storing the reference can extend the Dictionary: a built-in data definition is added and a new
// one still owned by its handle is registered on the way.
AAFRESULT IAAFOperationDef::SetDataDef(IAAFDataDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_OperationDefinition_DataDefinition, kAAFPid_Dictionary_DataDefinitions, p);
}
AAFRESULT IAAFOperationDef::IsTimeWarp(aafBoolean_t* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_OperationDefinition_IsTimeWarp, p); }
// The comparison reduces the caller's value to true or false, so a value such as 5 is stored as
// true.
AAFRESULT IAAFOperationDef::SetIsTimeWarp(aafBoolean_t v) { OBJ_OR_FAIL; o->SetBool(kAAFPid_OperationDefinition_IsTimeWarp, v != 0); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::GetNumberInputs(aafInt32* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_OperationDefinition_NumberInputs, p); }
AAFRESULT IAAFOperationDef::SetNumberInputs(aafInt32 v) { OBJ_OR_FAIL; o->SetInt32(kAAFPid_OperationDefinition_NumberInputs, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::GetBypass(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_OperationDefinition_Bypass, p); }
AAFRESULT IAAFOperationDef::SetBypass(aafUInt32 v) { OBJ_OR_FAIL; o->SetUInt32(kAAFPid_OperationDefinition_Bypass, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::GetCategory(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_OperationDefinition_OperationCategory, p); }
AAFRESULT IAAFOperationDef::SetCategory(const aafUID_t& v) { OBJ_OR_FAIL; o->SetAuid(kAAFPid_OperationDefinition_OperationCategory, ToAUID(v)); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::AddParameterDef(IAAFParameterDef* pDef) {
    AAF_CHECK_PTR(pDef);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    auto id = DefId(pDef);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // The operation holds nothing but the parameter's id, so the definition itself must be in the
    // Dictionary. One that is new is registered here; one that belongs elsewhere and is not in the
    // Dictionary is refused.
    if (!FindDef(*mH->file, kAAFPid_Dictionary_ParameterDefinitions, *id)) {
        if (!Access::H(pDef).owned) return AAFRESULT_OBJECT_NOT_FOUND;
        if (AAFRESULT r = RegisterDef(*mH->file, kAAFPid_Dictionary_ParameterDefinitions, pDef); r < 0) return r;
    }
    // Adding the same parameter twice succeeds without a second entry. The array holds its keys in
    // encoded form, so the id is encoded once and compared as bytes.
    if (auto a = o->WeakArray(kAAFPid_OperationDefinition_ParametersDefined)) {
        Bytes key = Encode(*id);
        for (const Bytes& k : a->keys)
            if (k == key) return AAFRESULT_SUCCESS;
    }
    return o->AppendWeakKey(kAAFPid_OperationDefinition_ParametersDefined, *id) ? AAFRESULT_SUCCESS : AAFRESULT_INTERNAL_ERROR;
}
// An operation that has no parameter array yet has zero parameters, which is a success and not a
// missing property.
AAFRESULT IAAFOperationDef::CountParametersDefs(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto a = o->WeakArray(kAAFPid_OperationDefinition_ParametersDefined);
    *p = a ? aafUInt32(a->keys.size()) : 0;
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFCodecDef::SetFileDescriptorClass(IAAFClassDef* pClass) {
    AAF_CHECK_PTR(pClass);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    aafUID_t id;
    if (AAFRESULT r = pClass->GetAUID(&id); r < 0) return r;
    // The class is marked as declared because the codec now refers to it. The reference itself is
    // only the class id, so the lookup in GetFileDescriptorClass goes back to the class
    // dictionary.
    if (ClassDef* c = Meta(*mH->file).MutableClass(ToAUID(id))) c->declared = true;
    return o->SetWeakKey(kAAFPid_CodecDefinition_FileDescriptorClass, ToAUID(id)) ? AAFRESULT_SUCCESS : AAFRESULT_INTERNAL_ERROR;
}
AAFRESULT IAAFCodecDef::GetFileDescriptorClass(IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // Reverses SetFileDescriptorClass: the id is read from the codec and the class definition is
    // then looked up in the dictionary of the open file.
    auto id = o->WeakAuid(kAAFPid_CodecDefinition_FileDescriptorClass);
    if (!id) return Missing(o, kAAFPid_CodecDefinition_FileDescriptorClass);
    auto w = Access::WrapClass(mH->file, Meta(*mH->file).Class(*id)).As<IAAFClassDef>();
    if (!w) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(w, pp);
}
AAFRESULT IAAFCodecDef::AddEssenceKind(IAAFDataDef* pKind) {
    AAF_CHECK_PTR(pKind);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    auto id = DefId(pKind);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // A built-in kind is added to the Dictionary if the file lacks it. A new kind of the caller's
    // own has to be registered beforehand, because this method, unlike WeakToDef, does not
    // register it.
    if (!EnsureDef(*mH->file, kAAFPid_Dictionary_DataDefinitions, *id)) return AAFRESULT_OBJECT_NOT_FOUND;
    return o->AppendWeakKey(kAAFPid_CodecDefinition_DataDefinitions, *id) ? AAFRESULT_SUCCESS : AAFRESULT_INTERNAL_ERROR;
}
AAFRESULT IAAFCodecDef::CountEssenceKinds(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto a = o->WeakArray(kAAFPid_CodecDefinition_DataDefinitions);
    *p = a ? aafUInt32(a->keys.size()) : 0;
    return AAFRESULT_SUCCESS;
}
// Compares encoded ids for equality, so a codec that lists the current picture kind answers false
// for the legacy one. A codec without a list supports nothing, and that is still a successful
// answer.
AAFRESULT IAAFCodecDef::IsEssenceKindSupported(IAAFDataDef* pKind, aafBoolean_t* p) {
    AAF_CHECK_PTR(pKind);
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto id = DefId(pKind);
    if (!id) return AAFRESULT_INVALID_OBJ;
    *p = kAAFFalse;
    if (auto a = o->WeakArray(kAAFPid_CodecDefinition_DataDefinitions)) {
        Bytes key = Encode(*id);
        for (const Bytes& k : a->keys)
            if (k == key) *p = kAAFTrue;
    }
    return AAFRESULT_SUCCESS;
}

// ---- dictionary -------------------------------------------------------------------------------------------------
namespace {
// Defaults AAF gives a new object.
void ApplyDefaults(FileHandle& f, Object* o) {
    // Which of the classes with defaults this class is, worked out once per class.
    static const aafUID_t* const kKinds[] = {
        &kAAFClassID_Mob, &kAAFClassID_TimelineMobSlot, &kAAFClassID_Sequence, &kAAFClassID_NestedScope,
        &kAAFClassID_EssenceGroup, &kAAFClassID_Pulldown, &kAAFClassID_VaryingValue, &kAAFClassID_FileDescriptor,
        &kAAFClassID_DigitalImageDescriptor, &kAAFClassID_CDCIDescriptor,
    };
    // The mask is cached per exact class in the file handle. It is worked out when the first
    // object of the class is made and reused after that, so the walk up the class tree is not
    // repeated for large numbers of new objects.
    const AUID c = o->ClassId();
    auto found = f.defaultKinds.find(c);
    if (found == f.defaultKinds.end()) {
        uint32_t mask = 0;
        // Bit i stands for entry i of kKinds, so the order of that table defines the mask. A CDCI
        // descriptor is also a digital image and a file descriptor, which sets bits 7, 8 and 9 and
        // gives 128 + 256 + 512 = 896.
        for (size_t i = 0; i < std::size(kKinds); ++i)
            if (Meta(f).IsA(c, ToAUID(*kKinds[i]))) mask |= 1u << i;
        found = f.defaultKinds.emplace(c, mask).first;
    }
    const uint32_t mask = found->second;
    // Compares addresses and not ids, so the argument must be the very constant listed in kKinds.
    // A class missing from the table gives 0 and its block below would not run, so a new default
    // needs an entry there as well.
    auto is = [&](const aafUID_t& cls) {
        for (size_t i = 0; i < std::size(kKinds); ++i)
            if (kKinds[i] == &cls) return (mask >> i) & 1u;
        return 0u;
    };
    if (is(kAAFClassID_Mob)) {
        // A fresh id lets a new mob be added to the content at once, and references to it can be
        // written before that.
        o->SetMobID(kAAFPid_Mob_MobID, ToMobID(NewMobID()));
        // The clock is read once, so the creation and modification times of a new mob are
        // identical.
        TimeStamp now = TimeStamp::Now();
        o->SetTime(kAAFPid_Mob_LastModified, now);
        o->SetTime(kAAFPid_Mob_CreationTime, now);
        // The empty vector makes the property present even if nothing is appended later. The other
        // collections created below follow the same pattern.
        o->CreateVector(kAAFPid_Mob_Slots);
    }
    if (is(kAAFClassID_TimelineMobSlot)) o->SetInt64(kAAFPid_TimelineMobSlot_Origin, 0);
    if (is(kAAFClassID_Sequence)) {
        o->CreateVector(kAAFPid_Sequence_Components);
        // The starting value for the running total that IAAFSequence::AppendComponent keeps up to
        // date.
        o->SetInt64(kAAFPid_Component_Length, 0);
    }
    if (is(kAAFClassID_NestedScope)) o->CreateVector(kAAFPid_NestedScope_Slots);
    if (is(kAAFClassID_EssenceGroup)) o->CreateVector(kAAFPid_EssenceGroup_Choices);
    if (is(kAAFClassID_Pulldown)) {
        // These go through SetEnum because the width of the stored value comes from the property's
        // type, while the plain integer on the phase frame has a fixed width.
        SetEnum(f, o, kAAFPid_Pulldown_PulldownKind, kAAFTwoThreePD);
        SetEnum(f, o, kAAFPid_Pulldown_PulldownDirection, kAAFTapeToFilmSpeed);
        o->SetInt32(kAAFPid_Pulldown_PhaseFrame, 0);
    }
    if (is(kAAFClassID_VaryingValue)) o->CreateVector(kAAFPid_VaryingValue_PointList);
    if (is(kAAFClassID_FileDescriptor)) o->SetInt64(kAAFPid_FileDescriptor_Length, 0);
    // The tests are independent and not alternatives: a derived class gets the defaults of its
    // bases as well, so an image descriptor has already received the file descriptor's length of
    // 0.
    if (is(kAAFClassID_DigitalImageDescriptor)) {
        o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredHeight, 0);
        o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredWidth, 0);
        SetEnum(f, o, kAAFPid_DigitalImageDescriptor_FrameLayout, kAAFFullFrame);
        // Zero over one serves until the real ratio is set, and keeps the denominator away from
        // zero.
        o->SetRational(kAAFPid_DigitalImageDescriptor_ImageAspectRatio, Rational{0, 1});
        // Two 32-bit entries, 0 and 1, written one after the other into eight bytes.
        // GetVideoLineMapSize reports this as 2, since it counts entries and not bytes.
        Bytes lm;
        le::Put32(lm, 0);
        le::Put32(lm, 1);
        o->SetData(kAAFPid_DigitalImageDescriptor_VideoLineMap, lm);
    }
    if (is(kAAFClassID_CDCIDescriptor)) {
        o->SetUInt32(kAAFPid_CDCIDescriptor_ComponentWidth, 8);
        o->SetUInt32(kAAFPid_CDCIDescriptor_HorizontalSubsampling, 1);
    }
}
} // namespace

AAFRESULT IAAFDictionary::CreateInstance(const aafUID_t& classId, const aafIID_t& iid, IUnknown** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    FileHandle& f = *mH->file;
    // The class must be known to this file's dictionary and must be concrete. A class of the
    // caller's own therefore has to pass through RegisterClassDef before instances can be made.
    const ClassDef* c = Meta(f).Class(ToAUID(classId));
    if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
    if (!c->concrete) return AAFRESULT_ABSTRACT_CLASS;
    auto o = f.store->NewObject(c->id);
    // Defaults are applied before the object gets a handle, so the caller's first view of it
    // already has them.
    ApplyDefaults(f, o.get());
    // The object is moved into its new handle and belongs to no tree yet. It becomes part of the
    // file when an attaching or appending call takes it over.
    auto w = Access::WrapNew(mH->file, std::move(o));
    // The reference given to the caller comes from QueryInterface; w drops its own on return. If
    // the interface is not supported, no other reference is left and the new object goes with w.
    return w->QueryInterface(iid, reinterpret_cast<void**>(pp));
}

AAFRESULT IAAFDictionary::CreateMetaInstance(const aafUID_t& classId, const aafIID_t& iid, IUnknown** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    AUID id = ToAUID(classId);
    // Links the id of a type definition's class to the category that the new type gets. A type
    // class missing from this table cannot be created here.
    struct Cat { const AUID* cls; TypeCategory cat; };
    const Cat cats[] = {
        {&ids::kTypeDefInteger, TypeCategory::Int}, {&ids::kTypeDefStrongObjRef, TypeCategory::StrongObjRef},
        {&ids::kTypeDefWeakObjRef, TypeCategory::WeakObjRef}, {&ids::kTypeDefEnum, TypeCategory::Enum},
        {&ids::kTypeDefFixedArray, TypeCategory::FixedArray}, {&ids::kTypeDefVariableArray, TypeCategory::VariableArray},
        {&ids::kTypeDefSet, TypeCategory::Set}, {&ids::kTypeDefString, TypeCategory::String},
        {&ids::kTypeDefStream, TypeCategory::Stream}, {&ids::kTypeDefRecord, TypeCategory::Record},
        {&ids::kTypeDefRename, TypeCategory::Rename}, {&ids::kTypeDefExtEnum, TypeCategory::ExtEnum},
        {&ids::kTypeDefIndirect, TypeCategory::Indirect}, {&ids::kTypeDefOpaque, TypeCategory::Opaque},
        {&ids::kTypeDefCharacter, TypeCategory::Character},
    };
    // Stays null until one of the known ids matches. A pending definition lives in its handle and
    // is unknown to the dictionary until RegisterTypeDef or RegisterClassDef takes it in, so
    // LookupTypeDef does not find it before then.
    Ptr<IAAFMetaDefinition> w;
    for (const Cat& k : cats)
        if (*k.cls == id) {
            auto t = std::make_unique<TypeDef>();
            t->category = k.cat;
            t->metaClass = id;
            w = Access::WrapPendingType(mH->file, std::move(t));
        }
    // Class definitions have no category and are handled apart from the table. An id that is
    // neither a listed type class nor the class definition ends as AAFRESULT_NOT_SUPPORTED.
    if (!w && id == ids::kClassDefinition) w = Access::WrapPendingClass(mH->file, std::make_unique<ClassDef>());
    if (!w) return AAFRESULT_NOT_SUPPORTED;
    return w->QueryInterface(iid, reinterpret_cast<void**>(pp));
}

AAFRESULT IAAFDictionary::LookupClassDef(const aafUID_t& classId, IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const ClassDef* c = Meta(*mH->file).Class(ToAUID(classId));
    if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapClass(mH->file, c).As<IAAFClassDef>(), pp);
}
AAFRESULT IAAFDictionary::RegisterClassDef(IAAFClassDef* pClassDef) {
    AAF_CHECK_PTR(pClassDef);
    WRITABLE_OR_FAIL;
    DefHandle& d = Access::D(pClassDef);
    MetaDict& m = Meta(*mH->file);
    // Nothing is pending for a class that came from a lookup or has been registered before.
    // Registering it again just marks it as declared and succeeds, so callers may repeat the call.
    if (!d.pendingClass) {
        if (ClassDef* c = d.cls ? m.MutableClass(d.cls->id) : nullptr) c->declared = true;
        return AAFRESULT_SUCCESS;
    }
    const ClassDef& pc = *d.pendingClass;
    if (pc.id.IsNull()) return AAFRESULT_NOT_INITIALIZED;
    // A class that names itself as parent is a root and passes. For others the parent must already
    // be in the dictionary, so a chain of new classes has to be registered from the base
    // downwards.
    if (!(pc.parent == pc.id) && !m.Class(pc.parent)) return AAFRESULT_OBJECT_NOT_FOUND;
    ClassDef* c = m.AddClass(pc.id, pc.name, pc.parent, pc.concrete);
    if (!c) return AAFRESULT_INTERNAL_ERROR;
    // AddClass does not take the description, so it is copied over separately.
    c->description = pc.description;
    // The handle switches from its pending copy to the dictionary's entry. The reset must come
    // last, because pc refers to the pending object and dangles once it is gone.
    d.cls = c;
    d.pendingClass.reset();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDictionary::LookupTypeDef(const aafUID_t& typeId, IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const TypeDef* t = Meta(*mH->file).Type(ToAUID(typeId));
    if (!t) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapType(mH->file, t).As<IAAFTypeDef>(), pp);
}
AAFRESULT IAAFDictionary::RegisterTypeDef(IAAFTypeDef* pTypeDef) {
    AAF_CHECK_PTR(pTypeDef);
    WRITABLE_OR_FAIL;
    DefHandle& d = Access::D(pTypeDef);
    MetaDict& m = Meta(*mH->file);
    // As with classes, a type that is already in the dictionary is merely marked as declared.
    if (!d.pendingType) {
        if (TypeDef* t = d.type ? m.MutableType(d.type->id) : nullptr) t->declared = true;
        return AAFRESULT_SUCCESS;
    }
    // Works on a copy, so if AddType gives nothing back, the handle still has its pending
    // definition and the call can be made again.
    TypeDef def = *d.pendingType;
    if (def.id.IsNull()) return AAFRESULT_NOT_INITIALIZED;
    def.declared = true;
    TypeDef* t = m.AddType(std::move(def));
    if (!t) return AAFRESULT_INTERNAL_ERROR;
    t->declared = true;
    // From here on the handle speaks for the registered type, and the pending copy can be dropped.
    d.type = t;
    d.pendingType.reset();
    return AAFRESULT_SUCCESS;
}

// Each use defines a Lookup and a Register method for one Dictionary set. Lookup goes through
// LookupDefAs and can therefore add a built-in definition to a file being written; Register takes
// over a new object and refuses an id that is already in the set.
#define DEF_LOOKUP(Name, Iface, Pid)                                                                  \
    AAFRESULT IAAFDictionary::Lookup##Name(const aafUID_t& id, Iface** pp) { return LookupDefAs(mH->file, Pid, id, pp); } \
    AAFRESULT IAAFDictionary::Register##Name(Iface* p) { return RegisterDef(*mH->file, Pid, p); }
DEF_LOOKUP(DataDef, IAAFDataDef, kAAFPid_Dictionary_DataDefinitions)
DEF_LOOKUP(ContainerDef, IAAFContainerDef, kAAFPid_Dictionary_ContainerDefinitions)
DEF_LOOKUP(OperationDef, IAAFOperationDef, kAAFPid_Dictionary_OperationDefinitions)
DEF_LOOKUP(ParameterDef, IAAFParameterDef, kAAFPid_Dictionary_ParameterDefinitions)
DEF_LOOKUP(CodecDef, IAAFCodecDef, kAAFPid_Dictionary_CodecDefinitions)
DEF_LOOKUP(InterpolationDef, IAAFInterpolationDef, kAAFPid_Dictionary_InterpolationDefinitions)
#undef DEF_LOOKUP
AAFRESULT IAAFDictionary::CountDataDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_DataDefinitions, p); }
// Lists what the Dictionary holds at this moment. A built-in data definition that nothing has used
// yet is not among them, even though LookupDataDef would find it.
AAFRESULT IAAFDictionary::GetDataDefs(IEnumAAFDataDefs** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFDataDef>(mH->file, o, kAAFPid_Dictionary_DataDefinitions);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDictionary::CountOperationDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_OperationDefinitions, p); }
AAFRESULT IAAFDictionary::CountParameterDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_ParameterDefinitions, p); }
AAFRESULT IAAFDictionary::CountCodecDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_CodecDefinitions, p); }

// ---- mobs ----------------------------------------------------------------------------------------------------------
AAFRESULT IAAFMob::GetMobID(aafMobID_t* p) { OBJ_OR_FAIL; return GetMob(o, kAAFPid_Mob_MobID, p); }
AAFRESULT IAAFMob::SetMobID(const aafMobID_t& mobID) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    MobID id = ToMobID(mobID);
    Object* parent = o->Parent();
    // A mob outside the content can have its id overwritten in place. Inside the content the id is
    // also the key, and overwriting it there would leave the set with an entry filed under the old
    // id.
    if (parent && o->ParentPid() == kAAFPid_ContentStorage_Mobs) {
        // In the content: keyed by its id, so it is taken out and put back under the new one.
        if (auto cur = o->MobId(kAAFPid_Mob_MobID); cur && *cur == id) return AAFRESULT_SUCCESS;
        // Checked before anything is removed, so a clash with another mob leaves the content as it
        // was.
        if (parent->FindInSet(kAAFPid_ContentStorage_Mobs, id)) return AAFRESULT_DUPLICATE_MOBID;
        for (size_t i = 0; i < parent->Count(kAAFPid_ContentStorage_Mobs); ++i)
            if (parent->ElementAt(kAAFPid_ContentStorage_Mobs, i) == o) {
                // RemoveAt hands ownership to mine, the id is changed while the mob is outside the
                // set, and the append files it under the new key. The object stays the same one,
                // so o and the interfaces on it keep pointing at it.
                auto mine = parent->RemoveAt(kAAFPid_ContentStorage_Mobs, i);
                mine->SetMobID(kAAFPid_Mob_MobID, id);
                parent->Append(kAAFPid_ContentStorage_Mobs, std::move(mine));
                return AAFRESULT_SUCCESS;
            }
    }
    // Reached by a mob that is not in the content. No check for duplicates is made here; AddMob
    // makes it when the mob is added.
    o->SetMobID(kAAFPid_Mob_MobID, id);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::SetName(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_Mob_Name, p);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFMob, Name, kAAFPid_Mob_Name, true)
AAFRESULT IAAFMob::CountSlots(aafNumSlots_t* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Mob_Slots, p); }
AAFRESULT IAAFMob::GetSlots(IEnumAAFMobSlots** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFMobSlot>(mH->file, o, kAAFPid_Mob_Slots);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::GetSlotAt(aafUInt32 index, IAAFMobSlot** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_Mob_Slots, index, pp); }
AAFRESULT IAAFMob::LookupSlot(aafSlotID_t slotId, IAAFMobSlot** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // Goes through the slots in order and gives out the first whose id matches. A slot without a
    // readable id is passed over. Slot ids and slot indexes are different numbers: slot id 1 may
    // well be at index 0.
    for (size_t i = 0; i < o->Count(kAAFPid_Mob_Slots); ++i) {
        Object* s = o->ElementAt(kAAFPid_Mob_Slots, i);
        if (auto id = s->UInt(kAAFPid_MobSlot_SlotID); id && *id == slotId)
            return ElementAs(mH->file, o, kAAFPid_Mob_Slots, aafUInt32(i), pp);
    }
    return AAFRESULT_OBJECT_NOT_FOUND;
}
AAFRESULT IAAFMob::AppendSlot(IAAFMobSlot* pSlot) {
    OBJ_OR_FAIL;
    // The slot leaves its handle and belongs to the mob afterwards. Its id is not compared with
    // those of the slots already present, so picking a free one is up to the caller.
    WRITABLE_OR_FAIL;
    return AppendChild(*mH->file, o, kAAFPid_Mob_Slots, pSlot);
}
AAFRESULT IAAFMob::AppendNewTimelineSlot(const aafRational_t& editRate, IAAFSegment* pSegment, aafSlotID_t slotID,
                                         const aafCharacter* pSlotName, aafPosition_t origin, IAAFTimelineMobSlot** pp) {
    AAF_CHECK_PTR(pSegment);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Ptr<IAAFDictionary> dict;
    if (AAFRESULT r = GetDictionary(&dict); r < 0) return r;
    Ptr<IAAFTimelineMobSlot> slot;
    if (AAFRESULT r = dict->CreateInstance(kAAFClassID_TimelineMobSlot, &slot); r < 0) return r;
    // The results of these setters are not looked at: they fail for a missing object or a
    // read-only file, and both are ruled out by the checks above and by the successful
    // CreateInstance.
    slot->SetEditRate(editRate);
    slot->SetOrigin(origin);
    slot->SetSlotID(slotID);
    if (pSlotName) slot->SetName(pSlotName);
    // The segment goes into the slot before the slot goes into the mob, so if the segment is
    // refused the mob stays unchanged and the half-built slot is released with its pointer.
    if (AAFRESULT r = slot->SetSegment(pSegment); r < 0) return r;
    if (AAFRESULT r = AppendSlot(slot.get()); r < 0) return r;
    // The caller may pass null when the slot is not needed afterwards; it has been appended in
    // either case.
    if (pp) return GiveOut(slot, pp);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::GetModTime(aafTimeStamp_t* p) { OBJ_OR_FAIL; return GetStamp(o, kAAFPid_Mob_LastModified, p); }
AAFRESULT IAAFMob::SetModTime(const aafTimeStamp_t& t) {
    OBJ_OR_FAIL;
    // The public structure keeps date and time apart and the store does not, so the members are
    // joined here in the reverse of what GetStamp does.
    TimeStamp s;
    s.year = t.date.year; s.month = t.date.month; s.day = t.date.day;
    s.hour = t.time.hour; s.minute = t.time.minute; s.second = t.time.second; s.fraction = t.time.fraction;
    o->SetTime(kAAFPid_Mob_LastModified, s);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::GetCreateTime(aafTimeStamp_t* p) { OBJ_OR_FAIL; return GetStamp(o, kAAFPid_Mob_CreationTime, p); }
AAFRESULT IAAFMob::GetUsageCode(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_Mob_UsageCode, p); }
AAFRESULT IAAFMob::SetUsageCode(const aafUID_t& u) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetAuid(kAAFPid_Mob_UsageCode, ToAUID(u));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::AppendAttribute(const aafCharacter* pName, const aafCharacter* pValue) {
    AAF_CHECK_PTR(pName);
    AAF_CHECK_PTR(pValue);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    FileHandle& f = *mH->file;
    // The tagged value is built directly in the store and not through CreateInstance. It needs no
    // handle, because it is attached at the end of this same method.
    auto tv = f.store->NewObject(ToAUID(kAAFClassID_TaggedValue));
    tv->SetString(kAAFPid_TaggedValue_Name, pName);
    IndirectValue iv;
    // The value carries its own type, here a string, so the reading side can tell how to interpret
    // the bytes. That is what IAAFTaggedValue::GetTypeDefinition gives back.
    iv.type = ToAUID(kAAFTypeID_String);
    iv.data = EncodeString(pValue);
    tv->SetIndirect(kAAFPid_TaggedValue_Value, iv);
    MarkTypeDeclared(f, iv.type);
    // Attributes are appended without looking at existing names, so two calls with one name give
    // two attributes in the order of the calls.
    o->Append(kAAFPid_Mob_Attributes, std::move(tv));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::CountAttributes(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Mob_Attributes, p); }
AAFRESULT IAAFMob::GetAttributes(IEnumAAFTaggedValues** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFTaggedValue>(mH->file, o, kAAFPid_Mob_Attributes);
    return AAFRESULT_SUCCESS;
}

// The id, the times and the slot vector were set when the object was created, so the name is all
// that is left to store.
AAFRESULT IAAFCompositionMob::Initialize(const aafCharacter* pName) { return SetName(pName); }
// Creation through CreateInstance has already applied the defaults. This and the similar
// Initialize methods below just confirm that the handle holds an object, and can be called more
// than once.
AAFRESULT IAAFMasterMob::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFSourceMob::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFSourceMob::GetEssenceDescriptor(IAAFEssenceDescriptor** pp) {
    OBJ_OR_FAIL;
    return ChildAs(mH->file, o, kAAFPid_SourceMob_EssenceDescription, pp);
}
// Replaces an existing descriptor; AttachChild preserves the old one first. The new descriptor
// must not already belong to another mob.
AAFRESULT IAAFSourceMob::SetEssenceDescriptor(IAAFEssenceDescriptor* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return AttachChild(*mH->file, o, kAAFPid_SourceMob_EssenceDescription, p);
}

// ---- slots ----------------------------------------------------------------------------------------------------------
AAFRESULT IAAFMobSlot::GetSegment(IAAFSegment** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_MobSlot_Segment, pp); }
// The segment's object moves from its own handle into the slot, so a segment serves one slot at a
// time.
AAFRESULT IAAFMobSlot::SetSegment(IAAFSegment* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return AttachChild(*mH->file, o, kAAFPid_MobSlot_Segment, p);
}
TEXT_GETTERS(IAAFMobSlot, Name, kAAFPid_MobSlot_SlotName, true)
AAFRESULT IAAFMobSlot::SetName(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_MobSlot_SlotName, p);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMobSlot::GetPhysicalNum(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_MobSlot_PhysicalTrackNumber, p); }
AAFRESULT IAAFMobSlot::SetPhysicalNum(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_MobSlot_PhysicalTrackNumber, v); return AAFRESULT_SUCCESS; }
// A slot has no data definition of its own and answers with that of its segment. A slot without a
// segment therefore gives the segment's error.
AAFRESULT IAAFMobSlot::GetDataDef(IAAFDataDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    Ptr<IAAFSegment> seg;
    if (AAFRESULT r = GetSegment(&seg); r < 0) return r;
    return seg->GetDataDef(pp);
}
AAFRESULT IAAFMobSlot::GetSlotID(aafSlotID_t* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_MobSlot_SlotID, p); }
AAFRESULT IAAFMobSlot::SetSlotID(aafSlotID_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_MobSlot_SlotID, v); return AAFRESULT_SUCCESS; }

AAFRESULT IAAFTimelineMobSlot::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFTimelineMobSlot::GetEditRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_TimelineMobSlot_EditRate, p); }
AAFRESULT IAAFTimelineMobSlot::SetEditRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_TimelineMobSlot_EditRate, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTimelineMobSlot::GetOrigin(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_TimelineMobSlot_Origin, p); }
AAFRESULT IAAFTimelineMobSlot::SetOrigin(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_TimelineMobSlot_Origin, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTimelineMobSlot::GetMarkIn(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_TimelineMobSlot_MarkIn, p); }
AAFRESULT IAAFTimelineMobSlot::SetMarkIn(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_TimelineMobSlot_MarkIn, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTimelineMobSlot::GetMarkOut(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_TimelineMobSlot_MarkOut, p); }
AAFRESULT IAAFTimelineMobSlot::SetMarkOut(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_TimelineMobSlot_MarkOut, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFEventMobSlot::GetEditRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_EventMobSlot_EditRate, p); }
AAFRESULT IAAFEventMobSlot::SetEditRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_EventMobSlot_EditRate, r); return AAFRESULT_SUCCESS; }

// ---- components ----------------------------------------------------------------------------------------------------
AAFRESULT IAAFComponent::SetLength(aafLength_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_Component_Length, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFComponent::GetLength(aafLength_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Component_Length, p); }
// Accepts a built-in definition, one from the Dictionary or a new one that is still unregistered.
// The component keeps a weak reference, so one data definition can serve many components.
AAFRESULT IAAFComponent::SetDataDef(IAAFDataDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_Component_DataDefinition, kAAFPid_Dictionary_DataDefinitions, p);
}
AAFRESULT IAAFComponent::GetDataDef(IAAFDataDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_Component_DataDefinition, kAAFPid_Dictionary_DataDefinitions, pp);
}

namespace {
// Shared start of the component initializers. SetDataDef makes the checks for an object and a
// writable file, so callers may use mH->obj directly once this has succeeded. A null length leaves
// the length property alone, for sequences and scope references.
AAFRESULT InitComponent(IAAFComponent* c, IAAFDataDef* dd, const aafLength_t* length) {
    AAF_CHECK_PTR(dd);
    if (AAFRESULT r = c->SetDataDef(dd); r < 0) return r;
    if (length) return c->SetLength(*length);
    return AAFRESULT_SUCCESS;
}
} // namespace

AAFRESULT IAAFTransition::Initialize(IAAFDataDef* pDataDef, aafLength_t length, aafPosition_t cutPoint, IAAFOperationGroup* pOpGroup) {
    // Tested before anything is written, so a missing operation group does not leave a
    // half-initialized transition.
    AAF_CHECK_PTR(pOpGroup);
    if (AAFRESULT r = InitComponent(this, pDataDef, &length); r < 0) return r;
    // mH->obj is used without a test because InitComponent has just failed the call for a missing
    // object or a read-only file.
    mH->obj->SetInt64(kAAFPid_Transition_CutPoint, cutPoint);
    return SetOperationGroup(pOpGroup);
}
AAFRESULT IAAFTransition::GetCutPoint(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Transition_CutPoint, p); }
AAFRESULT IAAFTransition::SetCutPoint(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_Transition_CutPoint, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTransition::GetOperationGroup(IAAFOperationGroup** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_Transition_OperationGroup, pp); }
AAFRESULT IAAFTransition::SetOperationGroup(IAAFOperationGroup* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return AttachChild(*mH->file, o, kAAFPid_Transition_OperationGroup, p);
}

AAFRESULT IAAFSequence::Initialize(IAAFDataDef* pDataDef) {
    OBJ_OR_FAIL;
    // These are written if absent and kept if present. An object from CreateInstance has both
    // already, and a second Initialize does not throw away the components or the length collected
    // so far.
    if (!o->Has(kAAFPid_Sequence_Components)) o->CreateVector(kAAFPid_Sequence_Components);
    if (!o->Has(kAAFPid_Component_Length)) o->SetInt64(kAAFPid_Component_Length, 0);
    return InitComponent(this, pDataDef, nullptr);
}

AAFRESULT IAAFSequence::AppendComponent(IAAFComponent* pComponent) {
    AAF_CHECK_PTR(pComponent);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    FileHandle& f = *mH->file;
    Object* c = Access::Obj(pComponent);
    if (!c) return AAFRESULT_INVALID_OBJ;
    auto seqDD = o->WeakAuid(kAAFPid_Component_DataDefinition);
    auto compDD = c->WeakAuid(kAAFPid_Component_DataDefinition);
    // The sequence's own data definition decides what may go in, so IAAFSequence::Initialize has
    // to come before the first append.
    if (!seqDD) return AAFRESULT_NOT_INITIALIZED;
    // The component must convert to the sequence's kind and not the other way round: a
    // picture-with-matte clip may enter a picture sequence, but a picture clip may not enter a
    // picture-with-matte sequence.
    if (!compDD || !Converts(*compDD, *seqDD)) return AAFRESULT_INVALID_DATADEF;

    const bool isTran = IsA(f, c, kAAFClassID_Transition);
    const bool isEvent = IsA(f, c, kAAFClassID_Event);
    // An absent length counts as zero, here and for the preceding component, so the comparisons
    // below need no special case.
    const int64_t len = c->Int(kAAFPid_Component_Length).value_or(0);
    const size_t n = o->Count(kAAFPid_Sequence_Components);
    Object* last = n ? o->ElementAt(kAAFPid_Sequence_Components, n - 1) : nullptr;
    const bool lastTran = last && IsA(f, last, kAAFClassID_Transition);
    const int64_t lastLen = last ? last->Int(kAAFPid_Component_Length).value_or(0) : 0;

    if (n) {
        Object* first = o->ElementAt(kAAFPid_Sequence_Components, 0);
        // A sequence holds either events or other components, not a mixture. Comparing with the
        // first element is enough, as earlier appends made the same check.
        if (IsA(f, first, kAAFClassID_Event) != isEvent) return AAFRESULT_EVENT_SEMANTICS;
    }
    // A transition overlaps the component before it and the one after it, so it needs a
    // predecessor that is not itself a transition and is at least as long. After a clip of 10, a
    // transition of 12 is refused. The following component is tested against the transition's
    // length in the next branch, when it is appended.
    if (isTran) {
        if (!last) return AAFRESULT_LEADING_TRAN;
        if (lastTran) return AAFRESULT_ADJACENT_TRAN;
        if (len > lastLen) return AAFRESULT_INSUFF_TRAN_MATERIAL;
    } else if (lastTran && len < lastLen) {
        return AAFRESULT_INSUFF_TRAN_MATERIAL;
    }

    int64_t seqLen = o->Int(kAAFPid_Component_Length).value_or(0);
    if (isEvent) {
        // Event positions are measured from the first event. For the very first append the new
        // event is its own reference, so the span is just its length.
        Object* first = n ? o->ElementAt(kAAFPid_Sequence_Components, 0) : c;
        int64_t start = first->Int(kAAFPid_Event_Position).value_or(0);
        int64_t end = c->Int(kAAFPid_Event_Position).value_or(0) + len;
        // The sequence reaches from the start of the first event to the end of the last one to
        // finish. With the first event at 100 and a new one at 150 of length 10, the span is 160 -
        // 100 = 60. Taking the maximum prevents a short event inside a longer one from shrinking
        // the total.
        seqLen = std::max(seqLen, end - start);
    } else {
        // A transition takes its length away because its two neighbours overlap by that much:
        // clips of 100 and 50 with a transition of 20 between them give 100 - 20 + 50 = 130.
        seqLen += isTran ? -len : len;
    }
    // The new total is stored after the append has succeeded, so a refused component does not
    // change the length of the sequence.
    if (AAFRESULT r = AppendChild(f, o, kAAFPid_Sequence_Components, pComponent); r < 0) return r;
    o->SetInt64(kAAFPid_Component_Length, seqLen);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFSequence::CountComponents(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Sequence_Components, p); }
AAFRESULT IAAFSequence::GetComponentAt(aafUInt32 index, IAAFComponent** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_Sequence_Components, index, pp); }
AAFRESULT IAAFSequence::GetComponents(IEnumAAFComponents** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFComponent>(mH->file, o, kAAFPid_Sequence_Components);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFFiller::Initialize(IAAFDataDef* pDataDef, aafLength_t length) { return InitComponent(this, pDataDef, &length); }

AAFRESULT IAAFSourceReference::GetSourceID(aafMobID_t* p) { OBJ_OR_FAIL; return GetMob(o, kAAFPid_SourceReference_SourceID, p); }
AAFRESULT IAAFSourceReference::SetSourceID(const aafMobID_t& id) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetMobID(kAAFPid_SourceReference_SourceID, ToMobID(id)); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSourceReference::GetSourceMobSlotID(aafSlotID_t* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_SourceReference_SourceMobSlotID, p); }
AAFRESULT IAAFSourceReference::SetSourceMobSlotID(aafSlotID_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_SourceReference_SourceMobSlotID, v); return AAFRESULT_SUCCESS; }
// The ids are stored as one block of four bytes each, so 12 bytes are 3 ids. An absent block
// counts as zero here, while GetChannelIDs reports it as a missing property.
AAFRESULT IAAFSourceReference::CountChannelIDs(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_SourceReference_ChannelIDs);
    *p = d ? aafUInt32(d->size() / 4) : 0;
    return AAFRESULT_SUCCESS;
}
// Gives the size in bytes, derived from the number of whole ids: a block of 14 bytes counts as 3
// ids and yields 12, which is what GetChannelIDs fills.
AAFRESULT IAAFSourceReference::GetChannelIDsSize(aafUInt32* p) {
    if (AAFRESULT r = CountChannelIDs(p); r < 0) return r;
    *p *= 4;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFSourceReference::GetChannelIDs(aafUInt32 numberElements, aafUInt32* pIds) {
    AAF_CHECK_PTR(pIds);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_SourceReference_ChannelIDs);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    size_t n = d->size() / 4;
    // The capacity is given in ids and not in bytes. A larger array is accepted; its unused tail
    // is left as it was.
    if (numberElements < n) return AAFRESULT_SMALLBUF;
    // Decodes little-endian values explicitly, so the result does not depend on the byte order or
    // alignment of the machine.
    for (size_t i = 0; i < n; ++i) pIds[i] = le::Get32(d->data() + 4 * i);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFSourceReference::SetChannelIDs(aafUInt32 numberElements, const aafUInt32* pIds) {
    // A null array is fine when the number of ids is zero; the property is then stored as an empty
    // block.
    if (numberElements && !pIds) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Bytes b;
    for (aafUInt32 i = 0; i < numberElements; ++i) le::Put32(b, pIds[i]);
    o->SetData(kAAFPid_SourceReference_ChannelIDs, b);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFSourceClip::Initialize(IAAFDataDef* pDataDef, const aafLength_t& length, const aafSourceRef_t& ref) {
    if (AAFRESULT r = InitComponent(this, pDataDef, &length); r < 0) return r;
    return SetSourceReference(ref);
}
AAFRESULT IAAFSourceClip::GetSourceReference(aafSourceRef_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    // The three parts are collected in a local, so a reference with a missing part returns its
    // error without leaving the caller a mixture of old and new values.
    aafSourceRef_t r;
    if (AAFRESULT e = GetMob(o, kAAFPid_SourceReference_SourceID, &r.sourceID); e < 0) return e;
    if (AAFRESULT e = GetU(o, kAAFPid_SourceReference_SourceMobSlotID, &r.sourceSlotID); e < 0) return e;
    if (AAFRESULT e = GetI(o, kAAFPid_SourceClip_StartTime, &r.startTime); e < 0) return e;
    *p = r;
    return AAFRESULT_SUCCESS;
}
// Two of the three properties belong to the source reference and one to the clip. Written here
// together, they are also what GetSourceReference needs to find before it can succeed.
AAFRESULT IAAFSourceClip::SetSourceReference(const aafSourceRef_t& r) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetMobID(kAAFPid_SourceReference_SourceID, ToMobID(r.sourceID));
    o->SetUInt32(kAAFPid_SourceReference_SourceMobSlotID, r.sourceSlotID);
    o->SetInt64(kAAFPid_SourceClip_StartTime, r.startTime);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFTimecode::Initialize(aafLength_t length, const aafTimecode_t* pTimecode) {
    AAF_CHECK_PTR(pTimecode);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    // A timecode component takes no data definition from the caller, as its kind is fixed. The
    // built-in definition is added to the Dictionary here if the file does not have it yet.
    Object* dd = EnsureDef(*mH->file, kAAFPid_Dictionary_DataDefinitions, ToAUID(kAAFDataDef_Timecode));
    if (dd) o->SetWeakTo(kAAFPid_Component_DataDefinition, *dd);
    o->SetInt64(kAAFPid_Component_Length, length);
    return SetTimecode(pTimecode);
}
AAFRESULT IAAFTimecode::GetTimecode(aafTimecode_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    aafTimecode_t t;
    // The flag is read as a number and turned into the public enumeration; a non-zero value means
    // drop. As in the other composite getters, the caller's structure is filled after the three
    // reads have succeeded.
    uint64_t drop = 0;
    if (AAFRESULT e = GetI(o, kAAFPid_Timecode_Start, &t.startFrame); e < 0) return e;
    if (AAFRESULT e = GetU(o, kAAFPid_Timecode_FPS, &t.fps); e < 0) return e;
    if (AAFRESULT e = GetU(o, kAAFPid_Timecode_Drop, &drop); e < 0) return e;
    t.drop = drop ? kAAFTcDrop : kAAFTcNonDrop;
    *p = t;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFTimecode::SetTimecode(const aafTimecode_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetInt64(kAAFPid_Timecode_Start, p->startFrame);
    o->SetUInt16(kAAFPid_Timecode_FPS, p->fps);
    // A value other than kAAFTcNonDrop is stored as true and is read back as kAAFTcDrop, so the
    // stored flag knows two states.
    o->SetBool(kAAFPid_Timecode_Drop, p->drop != kAAFTcNonDrop);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFPulldown::GetInputSegment(IAAFSegment** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_Pulldown_InputSegment, pp); }
AAFRESULT IAAFPulldown::SetInputSegment(IAAFSegment* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AttachChild(*mH->file, o, kAAFPid_Pulldown_InputSegment, p); }
AAFRESULT IAAFPulldown::GetPulldownKind(aafPulldownKind_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    // Read through a wide signed integer and then converted, because the stored width of the
    // enumeration is set by its type. A number without a matching enumerator is passed on and not
    // rejected.
    int64_t v;
    if (AAFRESULT r = GetI(o, kAAFPid_Pulldown_PulldownKind, &v); r < 0) return r;
    *p = aafPulldownKind_t(v);
    return AAFRESULT_SUCCESS;
}
// SetEnum looks up the property's type in this file's dictionary to find the width, which is why
// it needs the file handle as well as the object.
AAFRESULT IAAFPulldown::SetPulldownKind(aafPulldownKind_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetEnum(*mH->file, o, kAAFPid_Pulldown_PulldownKind, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFPulldown::GetPulldownDirection(aafPulldownDir_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    int64_t v;
    if (AAFRESULT r = GetI(o, kAAFPid_Pulldown_PulldownDirection, &v); r < 0) return r;
    *p = aafPulldownDir_t(v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFPulldown::SetPulldownDirection(aafPulldownDir_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetEnum(*mH->file, o, kAAFPid_Pulldown_PulldownDirection, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFPulldown::GetPhaseFrame(aafPhaseFrame_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Pulldown_PhaseFrame, p); }
AAFRESULT IAAFPulldown::SetPhaseFrame(aafPhaseFrame_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt32(kAAFPid_Pulldown_PhaseFrame, v); return AAFRESULT_SUCCESS; }

// Choices are kept in the order in which they were appended, and GetChoiceAt uses that order as
// its index.
AAFRESULT IAAFEssenceGroup::AppendChoice(IAAFSegment* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AppendChild(*mH->file, o, kAAFPid_EssenceGroup_Choices, p); }
AAFRESULT IAAFEssenceGroup::CountChoices(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_EssenceGroup_Choices, p); }
AAFRESULT IAAFEssenceGroup::GetChoiceAt(aafUInt32 index, IAAFSegment** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_EssenceGroup_Choices, index, pp); }

AAFRESULT IAAFOperationGroup::Initialize(IAAFDataDef* pDataDef, aafLength_t length, IAAFOperationDef* pOperationDef) {
    // The operation definition is tested before the component part is written. A later failure
    // inside SetOperationDefinition does leave the data definition and length in place, so the
    // result has to be checked.
    AAF_CHECK_PTR(pOperationDef);
    if (AAFRESULT r = InitComponent(this, pDataDef, &length); r < 0) return r;
    return SetOperationDefinition(pOperationDef);
}
AAFRESULT IAAFOperationGroup::GetOperationDefinition(IAAFOperationDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_OperationGroup_Operation, kAAFPid_Dictionary_OperationDefinitions, pp);
}
AAFRESULT IAAFOperationGroup::SetOperationDefinition(IAAFOperationDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    // There is no built-in table for operations, so the definition must be registered already or
    // be a new one that is registered by this call.
    return WeakToDef(*mH->file, o, kAAFPid_OperationGroup_Operation, kAAFPid_Dictionary_OperationDefinitions, p);
}
AAFRESULT IAAFOperationGroup::CountSourceSegments(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_OperationGroup_InputSegments, p); }
AAFRESULT IAAFOperationGroup::GetInputSegmentAt(aafUInt32 index, IAAFSegment** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_OperationGroup_InputSegments, index, pp); }
AAFRESULT IAAFOperationGroup::AppendInputSegment(IAAFSegment* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AppendChild(*mH->file, o, kAAFPid_OperationGroup_InputSegments, p); }
AAFRESULT IAAFOperationGroup::CountParameters(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_OperationGroup_Parameters, p); }
AAFRESULT IAAFOperationGroup::GetParameters(IEnumAAFParameters** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFParameter>(mH->file, o, kAAFPid_OperationGroup_Parameters);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFOperationGroup::AddParameter(IAAFParameter* pParameter) {
    AAF_CHECK_PTR(pParameter);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* p = Access::Obj(pParameter);
    // The parameter must have been initialized, since its definition id is what identifies it
    // within the group.
    auto def = p ? p->Auid(kAAFPid_Parameter_Definition) : std::nullopt;
    if (!def) return AAFRESULT_NOT_INITIALIZED;
    // A group holds at most one parameter per definition. The optionals are compared as a whole;
    // def has a value here, so an existing parameter without a definition id does not count as a
    // duplicate.
    for (size_t i = 0; i < o->Count(kAAFPid_OperationGroup_Parameters); ++i)
        if (o->ElementAt(kAAFPid_OperationGroup_Parameters, i)->Auid(kAAFPid_Parameter_Definition) == def)
            return AAFRESULT_PROPERTY_DUPLICATE;
    return AppendChild(*mH->file, o, kAAFPid_OperationGroup_Parameters, pParameter);
}
AAFRESULT IAAFOperationGroup::LookupParameter(const aafUID_t& argID, IAAFParameter** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // Searches by the id of the parameter's definition. AddParameter keeps those ids unique, so
    // the first match is the one that was added under it.
    for (size_t i = 0; i < o->Count(kAAFPid_OperationGroup_Parameters); ++i)
        if (o->ElementAt(kAAFPid_OperationGroup_Parameters, i)->Auid(kAAFPid_Parameter_Definition) == ToAUID(argID))
            return ElementAs(mH->file, o, kAAFPid_OperationGroup_Parameters, aafUInt32(i), pp);
    return AAFRESULT_OBJECT_NOT_FOUND;
}

AAFRESULT IAAFNestedScope::AppendSegment(IAAFSegment* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AppendChild(*mH->file, o, kAAFPid_NestedScope_Slots, p); }
AAFRESULT IAAFNestedScope::CountSegments(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_NestedScope_Slots, p); }
AAFRESULT IAAFNestedScope::GetSegmentAt(aafUInt32 index, IAAFSegment** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_NestedScope_Slots, index, pp); }
AAFRESULT IAAFNestedScope::GetSegments(IEnumAAFSegments** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFSegment>(mH->file, o, kAAFPid_NestedScope_Slots);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFScopeReference::Initialize(IAAFDataDef* pDataDef, aafUInt32 relativeScope, aafUInt32 relativeSlot) {
    // A null length is passed, so no length is written here; SetLength has to supply it where one
    // is needed.
    if (AAFRESULT r = InitComponent(this, pDataDef, nullptr); r < 0) return r;
    // Relative scope and slot are stored as given. They are not checked against surrounding nested
    // scopes, which may not exist yet while the tree is being built.
    mH->obj->SetUInt32(kAAFPid_ScopeReference_RelativeScope, relativeScope);
    mH->obj->SetUInt32(kAAFPid_ScopeReference_RelativeSlot, relativeSlot);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFScopeReference::GetRelativeScope(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_ScopeReference_RelativeScope, p); }
AAFRESULT IAAFScopeReference::GetRelativeSlot(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_ScopeReference_RelativeSlot, p); }
AAFRESULT IAAFSelector::GetSelectedSegment(IAAFSegment** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_Selector_Selected, pp); }

AAFRESULT IAAFEvent::GetPosition(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Event_Position, p); }
AAFRESULT IAAFEvent::SetPosition(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_Event_Position, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFEvent::SetComment(const aafCharacter* p) {
    // This null check stands ahead of the handle and open-mode checks, so a null comment is
    // reported as such even on a file opened for reading.
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_Event_Comment, p);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFEvent, Comment, kAAFPid_Event_Comment, false)

// ---- parameters ----------------------------------------------------------------------------------------------------
AAFRESULT IAAFParameter::GetParameterDefID(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_Parameter_Definition, p); }
AAFRESULT IAAFParameter::GetParameterDefinition(IAAFParameterDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // A parameter names its definition by a plain id and not by a weak reference, so it is looked
    // up directly and ResolveDefAs is not used.
    auto id = o->Auid(kAAFPid_Parameter_Definition);
    if (!id) return Missing(o, kAAFPid_Parameter_Definition);
    if (Object* d = FindDef(*mH->file, kAAFPid_Dictionary_ParameterDefinitions, *id))
        if (auto w = Access::WrapAs<IAAFParameterDef>(mH->file, d)) return GiveOut(w, pp);
    // A definition that the file does not contain is still answered, with an object that carries
    // the id and an empty name. It has no type, so ParamDefType would refuse it.
    return GiveOut(TransientDef(mH->file, kAAFClassID_ParameterDefinition, *id, nullptr).As<IAAFParameterDef>(), pp);
}
AAFRESULT IAAFParameter::GetTypeDefinition(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    FileHandle& f = *mH->file;
    std::optional<AUID> type;
    // The definition is asked first and the values serve as a fallback. That way a parameter whose
    // definition is missing from the file still reports a type, taken from its constant value or,
    // for a varying value, from its first control point.
    if (auto id = o->Auid(kAAFPid_Parameter_Definition)) type = ParameterDefType(*f.store, *id);
    if (!type) {
        if (auto iv = o->Indirect(kAAFPid_ConstantValue_Value)) type = iv->type;
        else if (o->Count(kAAFPid_VaryingValue_PointList))
            if (auto cv = o->ElementAt(kAAFPid_VaryingValue_PointList, 0)->Indirect(kAAFPid_ControlPoint_Value)) type = cv->type;
    }
    if (!type) return AAFRESULT_PROP_NOT_PRESENT;
    auto w = Access::WrapType(mH->file, Meta(f).Type(*type)).As<IAAFTypeDef>();
    if (!w) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(w, pp);
}

namespace {
// The value type of a parameter definition given as an interface.
AAFRESULT ParamDefType(IAAFParameterDef* pd, AUID* id, AUID* type) {
    AAF_CHECK_PTR(pd);
    Object* d = Access::Obj(pd);
    auto i = d ? d->Auid(kAAFPid_DefinitionObject_Identification) : std::nullopt;
    auto t = d ? d->WeakAuid(kAAFPid_ParameterDefinition_Type) : std::nullopt;
    // Both parts are needed, since a value cannot be encoded without its type. A definition that
    // was given just an id and a name fails here. The outputs are written together or not at all.
    if (!i || !t) return AAFRESULT_NOT_INITIALIZED;
    *id = *i;
    *type = *t;
    return AAFRESULT_SUCCESS;
}
} // namespace

AAFRESULT IAAFConstantValue::Initialize(IAAFParameterDef* pParameterDef, aafUInt32 valueSize, const void* pValue) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    AUID id, type;
    if (AAFRESULT r = ParamDefType(pParameterDef, &id, &type); r < 0) return r;
    Bytes v;
    // The value is checked and encoded before either property is written, so a value of the wrong
    // size leaves the parameter as it was.
    if (AAFRESULT r = MakeIndirect(*mH->file, type, valueSize, pValue, &v); r < 0) return r;
    o->SetAuid(kAAFPid_Parameter_Definition, id);
    o->SetData(kAAFPid_ConstantValue_Value, v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFConstantValue::GetValue(aafUInt32 valueSize, aafMemPtr_t pValue, aafUInt32* bytesRead) {
    OBJ_OR_FAIL;
    return GetIndirectValue(*mH->file, o, kAAFPid_ConstantValue_Value, valueSize, pValue, bytesRead);
}
AAFRESULT IAAFConstantValue::GetValueBufLen(aafUInt32* p) { OBJ_OR_FAIL; return GetIndirectLen(*mH->file, o, kAAFPid_ConstantValue_Value, p); }
AAFRESULT IAAFConstantValue::SetValue(aafUInt32 valueSize, const void* pValue) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    // The new value takes its type from the old one, so this works only after Initialize and
    // cannot change the type. For a fixed-size type the new size must be the same as before.
    auto iv = o->Indirect(kAAFPid_ConstantValue_Value);
    if (!iv) return AAFRESULT_NOT_INITIALIZED;
    Bytes v;
    if (AAFRESULT r = MakeIndirect(*mH->file, iv->type, valueSize, pValue, &v); r < 0) return r;
    o->SetData(kAAFPid_ConstantValue_Value, v);
    return AAFRESULT_SUCCESS;
}

namespace {
// Finds the type that control points must have: the one from the parameter definition if the file
// has it, otherwise that of the first point already present. With neither, the result is empty and
// the type is still open.
std::optional<AUID> VaryingType(FileHandle& f, Object* vv) {
    if (auto id = vv->Auid(kAAFPid_Parameter_Definition))
        if (auto t = ParameterDefType(*f.store, *id)) return t;
    if (vv->Count(kAAFPid_VaryingValue_PointList))
        if (auto iv = vv->ElementAt(kAAFPid_VaryingValue_PointList, 0)->Indirect(kAAFPid_ControlPoint_Value)) return iv->type;
    return std::nullopt;
}
} // namespace

AAFRESULT IAAFVaryingValue::Initialize(IAAFParameterDef* pParameterDef, IAAFInterpolationDef* pInterpolation) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    AUID id, type;
    // The type is obtained to make sure that the definition has one and is not stored in the
    // varying value. VaryingType looks it up again through the definition's id.
    if (AAFRESULT r = ParamDefType(pParameterDef, &id, &type); r < 0) return r;
    o->SetAuid(kAAFPid_Parameter_Definition, id);
    // Keeps points that are already there, so a second Initialize does not empty the list.
    if (!o->Has(kAAFPid_VaryingValue_PointList)) o->CreateVector(kAAFPid_VaryingValue_PointList);
    // Interpolation is optional. If it is given but refused, the parameter's definition id has
    // already been stored.
    if (pInterpolation)
        return WeakToDef(*mH->file, o, kAAFPid_VaryingValue_Interpolation, kAAFPid_Dictionary_InterpolationDefinitions, pInterpolation);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFVaryingValue::AddControlPoint(IAAFControlPoint* pPoint) {
    AAF_CHECK_PTR(pPoint);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* cp = Access::Obj(pPoint);
    // A point without a value has no type to compare, so IAAFControlPoint::Initialize must come
    // before this call.
    auto iv = cp ? cp->Indirect(kAAFPid_ControlPoint_Value) : std::nullopt;
    if (!iv) return AAFRESULT_NOT_INITIALIZED;
    auto mine = VaryingType(*mH->file, o);
    // All points share one type. When no type is known yet the point is accepted, and being the
    // first, it then decides the type for those that follow.
    if (mine && !(*mine == iv->type)) return AAFRESULT_TYPE_SEMANTIC;
    // The point goes to the end of the list whatever its time is, so callers add points in the
    // order in which they want them stored.
    return AppendChild(*mH->file, o, kAAFPid_VaryingValue_PointList, pPoint);
}
AAFRESULT IAAFVaryingValue::GetControlPoints(IEnumAAFControlPoints** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFControlPoint>(mH->file, o, kAAFPid_VaryingValue_PointList);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFVaryingValue::CountControlPoints(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_VaryingValue_PointList, p); }
AAFRESULT IAAFVaryingValue::GetControlPointAt(aafUInt32 index, IAAFControlPoint** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_VaryingValue_PointList, index, pp); }
AAFRESULT IAAFVaryingValue::GetInterpolationDefinition(IAAFInterpolationDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_VaryingValue_Interpolation, kAAFPid_Dictionary_InterpolationDefinitions, pp);
}

AAFRESULT IAAFControlPoint::Initialize(IAAFVaryingValue* pVaryingValue, const aafRational_t& time, aafUInt32 valueSize, const void* pValue) {
    AAF_CHECK_PTR(pVaryingValue);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* vv = Access::Obj(pVaryingValue);
    // The varying value is consulted for its type and nothing else; the point is not attached to
    // it. The caller still has to pass the point to AddControlPoint.
    auto type = vv ? VaryingType(*mH->file, vv) : std::nullopt;
    if (!type) return AAFRESULT_NOT_INITIALIZED;
    Bytes v;
    // Encoding comes first, so a value that does not fit the type leaves both the value and the
    // time of the point unchanged.
    if (AAFRESULT r = MakeIndirect(*mH->file, *type, valueSize, pValue, &v); r < 0) return r;
    o->SetData(kAAFPid_ControlPoint_Value, v);
    SetRat(o, kAAFPid_ControlPoint_Time, time);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFControlPoint::GetTime(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_ControlPoint_Time, p); }
AAFRESULT IAAFControlPoint::SetTime(const aafRational_t& t) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_ControlPoint_Time, t); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFControlPoint::GetValueBufLen(aafUInt32* p) { OBJ_OR_FAIL; return GetIndirectLen(*mH->file, o, kAAFPid_ControlPoint_Value, p); }
AAFRESULT IAAFControlPoint::GetValue(aafUInt32 valueSize, aafMemPtr_t pValue, aafUInt32* bytesRead) {
    OBJ_OR_FAIL;
    return GetIndirectValue(*mH->file, o, kAAFPid_ControlPoint_Value, valueSize, pValue, bytesRead);
}
AAFRESULT IAAFControlPoint::SetValue(aafUInt32 valueSize, const void* pValue) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    // As with a constant value, the existing type is kept and the point must already have a value.
    // The time is not affected.
    auto iv = o->Indirect(kAAFPid_ControlPoint_Value);
    if (!iv) return AAFRESULT_NOT_INITIALIZED;
    Bytes v;
    if (AAFRESULT r = MakeIndirect(*mH->file, iv->type, valueSize, pValue, &v); r < 0) return r;
    o->SetData(kAAFPid_ControlPoint_Value, v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFControlPoint::GetTypeDefinition(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // The type comes from the point's own value, so it is known even for a point that is not yet
    // part of a varying value.
    auto iv = o->Indirect(kAAFPid_ControlPoint_Value);
    if (!iv) return Missing(o, kAAFPid_ControlPoint_Value);
    auto w = Access::WrapType(mH->file, Meta(*mH->file).Type(iv->type)).As<IAAFTypeDef>();
    if (!w) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(w, pp);
}

TEXT_GETTERS(IAAFTaggedValue, Name, kAAFPid_TaggedValue_Name, false)
AAFRESULT IAAFTaggedValue::GetTypeDefinition(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    // The type travels with the value, so the attribute needs no definition in the Dictionary to
    // be understood.
    auto iv = o->Indirect(kAAFPid_TaggedValue_Value);
    if (!iv) return Missing(o, kAAFPid_TaggedValue_Value);
    auto w = Access::WrapType(mH->file, Meta(*mH->file).Type(iv->type)).As<IAAFTypeDef>();
    if (!w) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(w, pp);
}
AAFRESULT IAAFTaggedValue::GetValueBufLen(aafUInt32* p) { OBJ_OR_FAIL; return GetIndirectLen(*mH->file, o, kAAFPid_TaggedValue_Value, p); }
AAFRESULT IAAFTaggedValue::GetValue(aafUInt32 valueSize, aafMemPtr_t pValue, aafUInt32* bytesRead) {
    OBJ_OR_FAIL;
    return GetIndirectValue(*mH->file, o, kAAFPid_TaggedValue_Value, valueSize, pValue, bytesRead);
}

// ---- descriptors ----------------------------------------------------------------------------------------------------
AAFRESULT IAAFEssenceDescriptor::CountLocators(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_EssenceDescriptor_Locator, p); }
AAFRESULT IAAFEssenceDescriptor::AppendLocator(IAAFLocator* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AppendChild(*mH->file, o, kAAFPid_EssenceDescriptor_Locator, p); }
AAFRESULT IAAFEssenceDescriptor::GetLocatorAt(aafUInt32 index, IAAFLocator** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_EssenceDescriptor_Locator, index, pp); }
AAFRESULT IAAFEssenceDescriptor::GetLocators(IEnumAAFLocators** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFLocator>(mH->file, o, kAAFPid_EssenceDescriptor_Locator);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFFileDescriptor::SetLength(aafLength_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_FileDescriptor_Length, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFFileDescriptor::GetLength(aafLength_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_FileDescriptor_Length, p); }
// The codec definition must be registered or be a new one that can be registered now, since no
// codecs are built in.
AAFRESULT IAAFFileDescriptor::SetCodecDef(IAAFCodecDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_FileDescriptor_CodecDefinition, kAAFPid_Dictionary_CodecDefinitions, p);
}
AAFRESULT IAAFFileDescriptor::GetCodecDef(IAAFCodecDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_FileDescriptor_CodecDefinition, kAAFPid_Dictionary_CodecDefinitions, pp);
}
AAFRESULT IAAFFileDescriptor::SetSampleRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_FileDescriptor_SampleRate, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFFileDescriptor::GetSampleRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_FileDescriptor_SampleRate, p); }
// A built-in container definition needs no registration by the caller; it is added to the
// Dictionary when it is first referred to.
AAFRESULT IAAFFileDescriptor::SetContainerFormat(IAAFContainerDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_FileDescriptor_ContainerFormat, kAAFPid_Dictionary_ContainerDefinitions, p);
}
AAFRESULT IAAFFileDescriptor::GetContainerFormat(IAAFContainerDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_FileDescriptor_ContainerFormat, kAAFPid_Dictionary_ContainerDefinitions, pp);
}

AAFRESULT IAAFDigitalImageDescriptor::SetCompression(const aafUID_t& c) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetAuid(kAAFPid_DigitalImageDescriptor_Compression, ToAUID(c)); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFDigitalImageDescriptor::GetCompression(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_DigitalImageDescriptor_Compression, p); }
// Height comes before width, in this and the other view methods, so arguments in the usual
// width-by-height order would be stored the wrong way round.
AAFRESULT IAAFDigitalImageDescriptor::SetStoredView(aafUInt32 h, aafUInt32 w) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredHeight, h);
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredWidth, w);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::GetStoredView(aafUInt32* h, aafUInt32* w) {
    OBJ_OR_FAIL;
    AAF_CHECK_PTR(h);
    AAF_CHECK_PTR(w);
    // Locals hold the results until both reads have succeeded, so the caller does not end up with
    // a new height beside an old width.
    aafUInt32 a, b;
    if (AAFRESULT r = GetU(o, kAAFPid_DigitalImageDescriptor_StoredHeight, &a); r < 0) return r;
    if (AAFRESULT r = GetU(o, kAAFPid_DigitalImageDescriptor_StoredWidth, &b); r < 0) return r;
    *h = a;
    *w = b;
    return AAFRESULT_SUCCESS;
}
namespace {
// Reads a rectangle from four properties named by the caller, which lets the sampled and display
// views share one body. One missing property fails the whole call and leaves the four outputs
// alone. Sizes are unsigned, while offsets are signed and may be negative.
AAFRESULT GetView(Object* o, uint16_t ph, uint16_t pw, uint16_t px, uint16_t py, aafUInt32* h, aafUInt32* w, aafInt32* x, aafInt32* y) {
    AAF_CHECK_PTR(h); AAF_CHECK_PTR(w); AAF_CHECK_PTR(x); AAF_CHECK_PTR(y);
    aafUInt32 a, b;
    aafInt32 c, d;
    if (AAFRESULT r = GetU(o, ph, &a); r < 0) return r;
    if (AAFRESULT r = GetU(o, pw, &b); r < 0) return r;
    if (AAFRESULT r = GetI(o, px, &c); r < 0) return r;
    if (AAFRESULT r = GetI(o, py, &d); r < 0) return r;
    *h = a; *w = b; *x = c; *y = d;
    return AAFRESULT_SUCCESS;
}
} // namespace
// The four properties are written together because GetSampledView needs all of them. A new
// descriptor has none of these, so reading the view before this call gives an error.
AAFRESULT IAAFDigitalImageDescriptor::SetSampledView(aafUInt32 h, aafUInt32 w, aafInt32 x, aafInt32 y) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_SampledHeight, h);
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_SampledWidth, w);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_SampledXOffset, x);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_SampledYOffset, y);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::GetSampledView(aafUInt32* h, aafUInt32* w, aafInt32* x, aafInt32* y) {
    OBJ_OR_FAIL;
    return GetView(o, kAAFPid_DigitalImageDescriptor_SampledHeight, kAAFPid_DigitalImageDescriptor_SampledWidth,
                   kAAFPid_DigitalImageDescriptor_SampledXOffset, kAAFPid_DigitalImageDescriptor_SampledYOffset, h, w, x, y);
}
// Independent of the sampled and the stored view: the values are kept as given and not compared
// with either.
AAFRESULT IAAFDigitalImageDescriptor::SetDisplayView(aafUInt32 h, aafUInt32 w, aafInt32 x, aafInt32 y) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_DisplayHeight, h);
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_DisplayWidth, w);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_DisplayXOffset, x);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_DisplayYOffset, y);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::GetDisplayView(aafUInt32* h, aafUInt32* w, aafInt32* x, aafInt32* y) {
    OBJ_OR_FAIL;
    return GetView(o, kAAFPid_DigitalImageDescriptor_DisplayHeight, kAAFPid_DigitalImageDescriptor_DisplayWidth,
                   kAAFPid_DigitalImageDescriptor_DisplayXOffset, kAAFPid_DigitalImageDescriptor_DisplayYOffset, h, w, x, y);
}
AAFRESULT IAAFDigitalImageDescriptor::SetFrameLayout(aafFrameLayout_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetEnum(*mH->file, o, kAAFPid_DigitalImageDescriptor_FrameLayout, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFDigitalImageDescriptor::GetFrameLayout(aafFrameLayout_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    int64_t v;
    if (AAFRESULT r = GetI(o, kAAFPid_DigitalImageDescriptor_FrameLayout, &v); r < 0) return r;
    *p = aafFrameLayout_t(v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::SetVideoLineMap(aafUInt32 n, const aafInt32* p) {
    if (n && !p) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Bytes b;
    // Line numbers can be negative; the conversion keeps their bits, so -1 is written as FF FF FF
    // FF and GetVideoLineMap turns it back into -1.
    for (aafUInt32 i = 0; i < n; ++i) le::Put32(b, uint32_t(p[i]));
    o->SetData(kAAFPid_DigitalImageDescriptor_VideoLineMap, b);
    return AAFRESULT_SUCCESS;
}
// Reports the number of entries, not bytes: a block of eight bytes gives 2. Use the result
// directly as the array length for GetVideoLineMap.
AAFRESULT IAAFDigitalImageDescriptor::GetVideoLineMapSize(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_DigitalImageDescriptor_VideoLineMap);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    *p = aafUInt32(d->size() / 4);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::GetVideoLineMap(aafUInt32 n, aafInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_DigitalImageDescriptor_VideoLineMap);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    size_t count = d->size() / 4;
    // An array shorter than the map is refused before the first entry is written. A longer one is
    // allowed, and the caller learns the real length from GetVideoLineMapSize.
    if (n < count) return AAFRESULT_SMALLBUF;
    for (size_t i = 0; i < count; ++i) p[i] = aafInt32(le::Get32(d->data() + 4 * i));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::SetImageAspectRatio(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_DigitalImageDescriptor_ImageAspectRatio, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFDigitalImageDescriptor::GetImageAspectRatio(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_DigitalImageDescriptor_ImageAspectRatio, p); }

AAFRESULT IAAFCDCIDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFCDCIDescriptor::SetComponentWidth(aafInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt32(kAAFPid_CDCIDescriptor_ComponentWidth, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFCDCIDescriptor::GetComponentWidth(aafInt32* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_CDCIDescriptor_ComponentWidth, p); }
AAFRESULT IAAFCDCIDescriptor::SetHorizontalSubsampling(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_CDCIDescriptor_HorizontalSubsampling, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFCDCIDescriptor::GetHorizontalSubsampling(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_CDCIDescriptor_HorizontalSubsampling, p); }
AAFRESULT IAAFCDCIDescriptor::SetVerticalSubsampling(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_CDCIDescriptor_VerticalSubsampling, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFCDCIDescriptor::GetVerticalSubsampling(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_CDCIDescriptor_VerticalSubsampling, p); }

AAFRESULT IAAFSoundDescriptor::SetCompression(const aafUID_t& c) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetAuid(kAAFPid_SoundDescriptor_Compression, ToAUID(c)); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::SetChannelCount(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_SoundDescriptor_Channels, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::GetChannelCount(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_SoundDescriptor_Channels, p); }
AAFRESULT IAAFSoundDescriptor::SetAudioSamplingRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_SoundDescriptor_AudioSamplingRate, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::GetAudioSamplingRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_SoundDescriptor_AudioSamplingRate, p); }
AAFRESULT IAAFSoundDescriptor::SetLocked(aafBoolean_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetBool(kAAFPid_SoundDescriptor_Locked, v != 0); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::SetAudioRefLevel(aafInt8 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt8(kAAFPid_SoundDescriptor_AudioRefLevel, v); return AAFRESULT_SUCCESS; }
// Written through SetEnum like the other enumerations, so the stored width follows the property's
// type.
AAFRESULT IAAFSoundDescriptor::SetElectroSpatialFormulation(aafElectroSpatialFormulation_e v) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    SetEnum(*mH->file, o, kAAFPid_SoundDescriptor_ElectroSpatial, v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFSoundDescriptor::SetDialNorm(aafInt8 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt8(kAAFPid_SoundDescriptor_DialNorm, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::SetQuantizationBits(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_SoundDescriptor_QuantizationBits, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::GetQuantizationBits(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_SoundDescriptor_QuantizationBits, p); }

AAFRESULT IAAFPCMDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFPCMDescriptor::SetBlockAlign(aafUInt16 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt16(kAAFPid_PCMDescriptor_BlockAlign, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFPCMDescriptor::GetBlockAlign(aafUInt16* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_PCMDescriptor_BlockAlign, p); }
AAFRESULT IAAFPCMDescriptor::SetAverageBPS(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_PCMDescriptor_AverageBPS, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFPCMDescriptor::GetAverageBPS(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_PCMDescriptor_AverageBPS, p); }

namespace {
// Tells the caller how large a buffer SummaryGet needs. The summary is an opaque block to this
// code, and its content is not examined.
AAFRESULT SummarySize(Object* o, uint16_t pid, aafUInt32* p) {
    AAF_CHECK_PTR(p);
    auto d = o->Data(pid);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    *p = aafUInt32(d->size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT SummaryGet(Object* o, uint16_t pid, aafUInt32 size, aafMemPtr_t buf) {
    AAF_CHECK_PTR(buf);
    auto d = o->Data(pid);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    // Copies the block as a whole or not at all. The number of bytes is not returned, so the
    // caller takes it from SummarySize.
    if (d->size() > size) return AAFRESULT_SMALLBUF;
    if (!d->empty()) std::memcpy(buf, d->data(), d->size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT SummarySet(Object* o, uint16_t pid, aafUInt32 size, const void* buf) {
    if (size && !buf) return AAFRESULT_NULL_PARAM;
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    // Copies the caller's bytes, so the buffer can be freed afterwards. Size 0 stores an empty
    // block, for which the reads succeed with a length of 0, and avoids pointer arithmetic on a
    // null buffer.
    o->SetData(pid, size ? Bytes(b, b + size) : Bytes{});
    return AAFRESULT_SUCCESS;
}
} // namespace
AAFRESULT IAAFWAVEDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFWAVEDescriptor::GetSummaryBufferSize(aafUInt32* p) { OBJ_OR_FAIL; return SummarySize(o, kAAFPid_WAVEDescriptor_Summary, p); }
AAFRESULT IAAFWAVEDescriptor::GetSummary(aafUInt32 size, aafMemPtr_t p) { OBJ_OR_FAIL; return SummaryGet(o, kAAFPid_WAVEDescriptor_Summary, size, p); }
AAFRESULT IAAFWAVEDescriptor::SetSummary(aafUInt32 size, const void* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return SummarySet(o, kAAFPid_WAVEDescriptor_Summary, size, p); }
AAFRESULT IAAFAIFCDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFAIFCDescriptor::GetSummaryBufferSize(aafUInt32* p) { OBJ_OR_FAIL; return SummarySize(o, kAAFPid_AIFCDescriptor_Summary, p); }
AAFRESULT IAAFAIFCDescriptor::GetSummary(aafUInt32 size, aafMemPtr_t p) { OBJ_OR_FAIL; return SummaryGet(o, kAAFPid_AIFCDescriptor_Summary, size, p); }
AAFRESULT IAAFAIFCDescriptor::SetSummary(aafUInt32 size, const void* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return SummarySet(o, kAAFPid_AIFCDescriptor_Summary, size, p); }
AAFRESULT IAAFTapeDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFImportDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }

// ---- locators -----------------------------------------------------------------------------------------------------
AAFRESULT IAAFLocator::SetPath(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    // The path is a property of network locators alone. Through the general locator interface,
    // another kind of locator answers AAFRESULT_ABSTRACT_CLASS, here and in the two getters.
    if (!IsA(*mH->file, o, kAAFClassID_NetworkLocator)) return AAFRESULT_ABSTRACT_CLASS;
    o->SetString(kAAFPid_NetworkLocator_URLString, p);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFLocator::GetPathBufLen(aafUInt32* p) {
    OBJ_OR_FAIL;
    // The class is tested before the property is read, so a text locator gets the same answer as
    // in SetPath and not a report of a missing property.
    if (!IsA(*mH->file, o, kAAFClassID_NetworkLocator)) return AAFRESULT_ABSTRACT_CLASS;
    return TextBufLen(o, kAAFPid_NetworkLocator_URLString, p, false);
}
AAFRESULT IAAFLocator::GetPath(aafCharacter* b, aafUInt32 n) {
    OBJ_OR_FAIL;
    if (!IsA(*mH->file, o, kAAFClassID_NetworkLocator)) return AAFRESULT_ABSTRACT_CLASS;
    return TextGet(o->String(kAAFPid_NetworkLocator_URLString), b, n, false);
}
AAFRESULT IAAFNetworkLocator::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFTextLocator::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFTextLocator::SetName(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_TextLocator_Name, p);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFTextLocator, Name, kAAFPid_TextLocator_Name, false)

// ---- essence data ------------------------------------------------------------------------------------------------
AAFRESULT IAAFEssenceData::Initialize(IAAFSourceMob* pFileMob) {
    AAF_CHECK_PTR(pFileMob);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    if (!mH->owned) return AAFRESULT_ALREADY_INITIALIZED; // keyed by the mob id in the content
    // The mob's id is copied at this moment. A later SetMobID on the file mob does not reach the
    // essence data, so the mob should have its final id before this call.
    aafMobID_t id;
    if (AAFRESULT r = pFileMob->GetMobID(&id); r < 0) return r;
    o->SetMobID(kAAFPid_EssenceData_MobID, ToMobID(id));
    // An existing stream is kept with its content; the reset below affects just the position.
    if (!o->Stream(kAAFPid_EssenceData_Data)) o->CreateStream(kAAFPid_EssenceData_Data);
    mH->position = 0;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFEssenceData::GetFileMobID(aafMobID_t* p) { OBJ_OR_FAIL; return GetMob(o, kAAFPid_EssenceData_MobID, p); }
// Gives the length of the whole stream, wherever the current position is.
AAFRESULT IAAFEssenceData::GetSize(aafLength_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    if (!s) return Missing(o, kAAFPid_EssenceData_Data);
    *p = aafLength_t(s->Size());
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFEssenceData::SetPosition(aafPosition_t offset) {
    OBJ_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    if (!s) return Missing(o, kAAFPid_EssenceData_Data);
    // The negative case must be tested first, since the conversion to unsigned would turn it into
    // a huge number. An offset equal to the size is allowed: with 100 bytes stored, 100 is valid
    // and is where an appending write starts, while 101 is refused.
    if (offset < 0 || uint64_t(offset) > s->Size()) return AAFRESULT_BADINDEX;
    // The position is kept in the handle and not in the stored object, so moving it changes
    // nothing in the file and is possible in a file opened for reading.
    mH->position = uint64_t(offset);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFEssenceData::GetPosition(aafPosition_t* p) {
    AAF_CHECK_PTR(p);
    *p = aafPosition_t(mH->position);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFEssenceData::Read(aafUInt32 bytes, aafMemPtr_t pBuffer, aafUInt32* bytesRead) {
    AAF_CHECK_PTR(bytesRead);
    *bytesRead = 0;
    // The counter has been zeroed by now, so a caller that looks at it after an error sees that
    // nothing arrived. A null buffer is accepted for a request of zero bytes.
    if (bytes && !pBuffer) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    if (!s) return Missing(o, kAAFPid_EssenceData_Data);
    size_t got = 0;
    // The stream reports separately how much it delivered, so a read can succeed with fewer bytes
    // than were asked for. Callers have to compare bytesRead with their request.
    if (!s->Read(mH->position, pBuffer, bytes, &got)) return AAFRESULT_DATA_CORRUPT;
    // Advances by the bytes delivered and not by those requested, so the next read continues where
    // this one stopped. Reads and writes share this position.
    mH->position += got;
    *bytesRead = aafUInt32(got);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFEssenceData::Write(aafUInt32 bytes, const void* pBuffer, aafUInt32* bytesWritten) {
    AAF_CHECK_PTR(bytesWritten);
    *bytesWritten = 0;
    if (bytes && !pBuffer) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    // Essence data without a stream gets one with its first write, whereas Read, GetSize and
    // SetPosition report the stream as missing.
    if (!s) s = o->CreateStream(kAAFPid_EssenceData_Data);
    // Starts at the shared position, so a write after SetPosition(0) begins at the front of the
    // stream, and consecutive writes follow on from one another.
    s->Write(mH->position, pBuffer, bytes);
    mH->position += bytes;
    *bytesWritten = bytes;
    return AAFRESULT_SUCCESS;
}

} // namespace aafstore
