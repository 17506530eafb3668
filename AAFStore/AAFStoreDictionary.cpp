// Interfaces of the AAF object model: the built-in definition tables, the definitions and
// the dictionary.
#include "AAFStore/AAFStoreHelpers.h"

namespace aafstore {

using namespace detail;

// ---- built-in definition tables ------------------------------------------------------------------------
namespace detail {
namespace {
// Lookups go by id, because names repeat: Picture, Sound and Timecode have both a current and a
// legacy row under the same name.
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
// Same row layout as the data definitions: id, name, description.
const BuiltinDef kContainerDefs[] = {
    {kAAFContainerDef_External, u"External", u"External Container"},
    {kAAFContainerDef_OMF, u"OMF", u"OMF Container"},
    {kAAFContainerDef_AAF, u"AAF", u"AAF Container"},
    {kAAFContainerDef_AAFMSS, u"AAFMSS", u"AAF Microsoft Structured Storage Container"},
    {kAAFContainerDef_AAFKLV, u"AAFKLV", u"AAF KLV Container"},
    {kAAFContainerDef_AAFXML, u"AAFXML", u"AAF XML Container"},
};
} // namespace
// Scans the table from the top and returns a pointer into static storage, so the caller must not
// free it and it stays valid while the program runs. An id outside the table gives nullptr, which
// is the normal answer for a definition that is not built in.
const BuiltinDef* FindBuiltinDataDef(const AUID& id) {
    for (const BuiltinDef& d : kDataDefs)
        if (d.id == id) return &d;
    return nullptr;
}
// The container counterpart of FindBuiltinDataDef, with the same lifetime and nullptr rule.
const BuiltinDef* FindBuiltinContainerDef(const AUID& id) {
    for (const BuiltinDef& d : kContainerDefs)
        if (d.id == id) return &d;
    return nullptr;
}
} // namespace detail

// ---- definitions ----------------------------------------------------------------------------------------------
AAFRESULT IAAFDefObject::Initialize(const aafUID_t& id, const aafCharacter* pName, const aafCharacter* pDescription) {
    AAF_CHECK_PTR(pName);
    OBJ_OR_FAIL;
    // A handle that no longer owns its object is turned away before anything is written. While it
    // still owns it, a repeated call passes this test and overwrites id and name.
    if (!mH->owned) return AAFRESULT_ALREADY_INITIALIZED; // its id keys it in the Dictionary
    o->SetAuid(kAAFPid_DefinitionObject_Identification, id);
    o->SetString(kAAFPid_DefinitionObject_Name, pName);
    // The description is optional. Null leaves the property as it was instead of storing an empty
    // text.
    if (pDescription) o->SetString(kAAFPid_DefinitionObject_Description, pDescription);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDefObject::GetAUID(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_DefinitionObject_Identification, p); }
// Changes the name and leaves the identification alone, so references and lookups by id are
// unaffected by a rename.
AAFRESULT IAAFDefObject::SetName(const aafCharacter* pName) {
    AAF_CHECK_PTR(pName);
    OBJ_OR_FAIL;
    o->SetString(kAAFPid_DefinitionObject_Name, pName);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFDefObject, Name, kAAFPid_DefinitionObject_Name, false)
AAFRESULT IAAFDefObject::SetDescription(const aafCharacter* p) {
    // Null is refused here, unlike in Initialize, where it means that no description was given.
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    o->SetString(kAAFPid_DefinitionObject_Description, p);
    return AAFRESULT_SUCCESS;
}
TEXT_GETTERS(IAAFDefObject, Description, kAAFPid_DefinitionObject_Description, false)

namespace {
// Shared test behind the Is...Kind methods: the answer is true if the definition's id equals one
// of the listed ids. With the two sound ids, a legacy sound definition misses the first, matches
// the second and gives kAAFTrue.
AAFRESULT KindIs(IAAFDataDef* d, std::initializer_list<aafUID_t> ids, aafBoolean_t* p) {
    AAF_CHECK_PTR(p);
    auto id = DefId(d);
    // Leaves *p untouched when the definition has no id, so callers must check the result before
    // reading the answer.
    if (!id) return AAFRESULT_INVALID_OBJ;
    *p = kAAFFalse;
    for (const aafUID_t& u : ids)
        if (u == *id) *p = kAAFTrue;
    return AAFRESULT_SUCCESS;
}
} // namespace

// Current and legacy ids both count as picture. PictureWithMatte does not; it has its own test.
AAFRESULT IAAFDataDef::IsPictureKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Picture, kAAFDataDef_LegacyPicture}, p); }
AAFRESULT IAAFDataDef::IsMatteKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Matte}, p); }
AAFRESULT IAAFDataDef::IsPictureWithMatteKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_PictureWithMatte}, p); }
AAFRESULT IAAFDataDef::IsSoundKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Sound, kAAFDataDef_LegacySound}, p); }
AAFRESULT IAAFDataDef::IsDataKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Data}, p); }
AAFRESULT IAAFDataDef::IsEdgecodeKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Edgecode}, p); }
AAFRESULT IAAFDataDef::IsTimecodeKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_Timecode, kAAFDataDef_LegacyTimecode}, p); }
AAFRESULT IAAFDataDef::IsDescriptiveMetadataKind(aafBoolean_t* p) { return KindIs(this, {kAAFDataDef_DescriptiveMetadata}, p); }
// Strict identity of two ids. Picture against LegacyPicture gives kAAFFalse here, although
// IsPictureKind accepts both.
AAFRESULT IAAFDataDef::IsDataDefOf(IAAFDataDef* pDataDef, aafBoolean_t* p) {
    AAF_CHECK_PTR(pDataDef);
    AAF_CHECK_PTR(p);
    auto a = DefId(this), b = DefId(pDataDef);
    if (!a || !b) return AAFRESULT_INVALID_OBJ;
    *p = *a == *b ? kAAFTrue : kAAFFalse;
    return AAFRESULT_SUCCESS;
}
// Asks about a direction: this definition is the source and pDataDef the target. Keep that order
// in the call to Converts.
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
    // The base class runs first, so its ownership check stops the call before the type reference
    // of an attached definition can change.
    if (AAFRESULT r = IAAFDefObject::Initialize(id, pName, pDescription); r < 0) return r;
    aafUID_t tid;
    // If the type cannot give its id, the call fails with the id and name already stored but no
    // type. The definition still owns its object, so Initialize can be called again.
    if (AAFRESULT r = pType->GetAUID(&tid); r < 0) return r;
    // The parameter keeps the id of its type as a weak reference, not the type object.
    // GetTypeDefinition resolves that id again through the file's meta dictionary.
    mH->obj->SetWeakKey(kAAFPid_ParameterDefinition_Type, tid);
    MarkTypeDeclared(*mH->file, tid);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFParameterDef::GetTypeDefinition(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    auto t = o->WeakAuid(kAAFPid_ParameterDefinition_Type);
    // Two failures are kept apart: a reference that was never set is reported through Missing,
    // while a stored id that does not resolve to a type ends in AAFRESULT_OBJECT_NOT_FOUND below.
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
    // The property holds a reference by id, so resolving it also needs the dictionary set to
    // search. SetDataDef must name the same set.
    return ResolveDefAs(mH->file, o, kAAFPid_OperationDefinition_DataDefinition, kAAFPid_Dictionary_DataDefinitions, pp);
}
AAFRESULT IAAFOperationDef::SetDataDef(IAAFDataDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_OperationDefinition_DataDefinition, kAAFPid_Dictionary_DataDefinitions, p);
}
AAFRESULT IAAFOperationDef::IsTimeWarp(aafBoolean_t* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_OperationDefinition_IsTimeWarp, p); }
// Any nonzero value is stored as true, so a caller's 5 becomes plain true.
AAFRESULT IAAFOperationDef::SetIsTimeWarp(aafBoolean_t v) { OBJ_OR_FAIL; o->SetBool(kAAFPid_OperationDefinition_IsTimeWarp, v != 0); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::GetNumberInputs(aafInt32* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_OperationDefinition_NumberInputs, p); }
AAFRESULT IAAFOperationDef::SetNumberInputs(aafInt32 v) { OBJ_OR_FAIL; o->SetInt32(kAAFPid_OperationDefinition_NumberInputs, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::GetBypass(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_OperationDefinition_Bypass, p); }
AAFRESULT IAAFOperationDef::SetBypass(aafUInt32 v) { OBJ_OR_FAIL; o->SetUInt32(kAAFPid_OperationDefinition_Bypass, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFOperationDef::GetCategory(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_OperationDefinition_OperationCategory, p); }
AAFRESULT IAAFOperationDef::SetCategory(const aafUID_t& v) { OBJ_OR_FAIL; o->SetAuid(kAAFPid_OperationDefinition_OperationCategory, v); return AAFRESULT_SUCCESS; }
// Links a parameter definition to this operation, registering it in the dictionary first if
// needed. Adding one that is already linked succeeds without change.
AAFRESULT IAAFOperationDef::AddParameterDef(IAAFParameterDef* pDef) {
    AAF_CHECK_PTR(pDef);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    auto id = DefId(pDef);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // The reference is by id, so the definition has to be in the dictionary before the key is
    // appended. Otherwise the operation would point at nothing.
    if (!FindDef(*mH->file, kAAFPid_Dictionary_ParameterDefinitions, *id)) {
        // An unowned definition that this file's dictionary does not hold cannot be registered
        // from here, so the call is refused.
        if (!Access::H(pDef).owned) return AAFRESULT_OBJECT_NOT_FOUND;
        if (AAFRESULT r = RegisterDef(*mH->file, kAAFPid_Dictionary_ParameterDefinitions, pDef); r < 0) return r;
    }
    // Stored keys are encoded bytes, so the id is encoded once and compared in that form. If the
    // list already holds A and B, adding B returns success here and the list stays at two.
    if (auto a = o->WeakArray(kAAFPid_OperationDefinition_ParametersDefined)) {
        Bytes key = Encode(*id);
        for (const Bytes& k : a->keys)
            if (k == key) return AAFRESULT_SUCCESS;
    }
    return o->AppendWeakKey(kAAFPid_OperationDefinition_ParametersDefined, *id) ? AAFRESULT_SUCCESS : AAFRESULT_INTERNAL_ERROR;
}
// A list that was never created counts as zero and is not an error.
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
    // Marks the class as declared when the meta dictionary has it, the same flag RegisterClassDef
    // sets for a known class. A null result does not stop the reference from being stored.
    if (ClassDef* c = Meta(*mH->file).MutableClass(id)) c->declared = true;
    return o->SetWeakKey(kAAFPid_CodecDefinition_FileDescriptorClass, id) ? AAFRESULT_SUCCESS : AAFRESULT_INTERNAL_ERROR;
}
AAFRESULT IAAFCodecDef::GetFileDescriptorClass(IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    auto id = o->WeakAuid(kAAFPid_CodecDefinition_FileDescriptorClass);
    // As for a parameter's type, an unset reference and an id that does not resolve give different
    // results.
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
    // The data definition must be available in the dictionary before its key is appended, so a
    // failure here leaves the codec's list unchanged.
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
// Looks for the exact id among the codec's keys. A codec that lists Picture therefore answers
// false for LegacyPicture.
AAFRESULT IAAFCodecDef::IsEssenceKindSupported(IAAFDataDef* pKind, aafBoolean_t* p) {
    AAF_CHECK_PTR(pKind);
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto id = DefId(pKind);
    if (!id) return AAFRESULT_INVALID_OBJ;
    *p = kAAFFalse;
    // A codec with no list of kinds supports none: the answer stays kAAFFalse and the call still
    // succeeds.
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
    const AUID c = o->ClassId();
    // The cache belongs to the file handle, since the class tree consulted below comes from that
    // file's own meta dictionary.
    auto found = f.defaultKinds.find(c);
    if (found == f.defaultKinds.end()) {
        uint32_t mask = 0;
        // IsA also matches ancestors, so one class can set several bits. A CDCI descriptor is also
        // a digital image descriptor and a file descriptor: bits 7, 8 and 9, a mask of 128 + 256 +
        // 512 = 896.
        for (size_t i = 0; i < std::size(kKinds); ++i)
            if (Meta(f).IsA(c, *kKinds[i])) mask |= 1u << i;
        // A mask of zero is stored too, so classes without defaults skip the loop the next time as
        // well.
        found = f.defaultKinds.emplace(c, mask).first;
    }
    const uint32_t mask = found->second;
    if (mask == 0) return;
    // By position in kKinds.
    enum : uint32_t { kMob, kSlot, kSequence, kScope, kGroup, kPulldown, kVarying, kFile, kImage, kCDCI };
    // Gives the bit for one kind as 0 or 1. The enum and kKinds must stay in step: a class added
    // to one needs the same position in the other, and the 32-bit mask has room for 32.
    auto is = [mask](uint32_t kind) { return (mask >> kind) & 1u; };
    // The blocks are independent tests, not alternatives, because an object receives the defaults
    // of all the listed classes it derives from.
    if (is(kMob)) {
        o->SetMobID(kAAFPid_Mob_MobID, NewMobID());
        // The clock is read once so that a new mob has identical creation and modification times.
        TimeStamp now = TimeStamp::Now();
        o->SetTime(kAAFPid_Mob_LastModified, now);
        o->SetTime(kAAFPid_Mob_CreationTime, now);
        o->CreateVector(kAAFPid_Mob_Slots);
    }
    if (is(kSlot)) o->SetInt64(kAAFPid_TimelineMobSlot_Origin, 0);
    if (is(kSequence)) {
        // Starts with an explicit empty list and a length of 0, so the two agree before any
        // component is added.
        o->CreateVector(kAAFPid_Sequence_Components);
        o->SetInt64(kAAFPid_Component_Length, 0);
    }
    if (is(kScope)) o->CreateVector(kAAFPid_NestedScope_Slots);
    if (is(kGroup)) o->CreateVector(kAAFPid_EssenceGroup_Choices);
    if (is(kPulldown)) {
        SetEnum(f, o, kAAFPid_Pulldown_PulldownKind, kAAFTwoThreePD);
        SetEnum(f, o, kAAFPid_Pulldown_PulldownDirection, kAAFTapeToFilmSpeed);
        o->SetInt32(kAAFPid_Pulldown_PhaseFrame, 0);
    }
    if (is(kVarying)) o->CreateVector(kAAFPid_VaryingValue_PointList);
    if (is(kFile)) o->SetInt64(kAAFPid_FileDescriptor_Length, 0);
    if (is(kImage)) {
        o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredHeight, 0);
        o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredWidth, 0);
        SetEnum(f, o, kAAFPid_DigitalImageDescriptor_FrameLayout, kAAFFullFrame);
        // Zero with a denominator of 1, which keeps the fraction well formed until a real ratio is
        // set.
        o->SetRational(kAAFPid_DigitalImageDescriptor_ImageAspectRatio, Rational{0, 1});
        // The line map is written as raw little-endian data: 0 then 1 as 32-bit values, giving the
        // eight bytes 00 00 00 00 01 00 00 00.
        Bytes lm;
        le::Put32(lm, 0);
        le::Put32(lm, 1);
        o->SetData(kAAFPid_DigitalImageDescriptor_VideoLineMap, lm);
    }
    // Adds to the file and image defaults set above, which a CDCI descriptor has already received.
    if (is(kCDCI)) {
        o->SetUInt32(kAAFPid_CDCIDescriptor_ComponentWidth, 8);
        o->SetUInt32(kAAFPid_CDCIDescriptor_HorizontalSubsampling, 1);
    }
}
} // namespace

// Creates a stored object of a concrete class, fills in its defaults and hands it out through the
// requested interface. Definition classes and types of the meta dictionary are made by
// CreateMetaInstance instead.
AAFRESULT IAAFDictionary::CreateInstance(const aafUID_t& classId, const aafIID_t& iid, IUnknown** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    FileHandle& f = *mH->file;
    const ClassDef* c = Meta(f).Class(classId);
    if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
    // An abstract class is known but cannot be instantiated, so it gets a different result from an
    // unknown id.
    if (!c->concrete) return AAFRESULT_ABSTRACT_CLASS;
    auto o = f.store->NewObject(c->id);
    // Defaults go in while the object is still held here, because the next step moves it into its
    // wrapper.
    ApplyDefaults(f, o.get());
    auto w = Access::WrapNew(mH->file, std::move(o));
    // The caller's reference comes from QueryInterface. If the interface is not supported, its
    // error is passed on.
    return w->QueryInterface(iid, reinterpret_cast<void**>(pp));
}

// Makes an empty class or type definition that is pending: it lives in its handle and is not in
// the meta dictionary until RegisterClassDef or RegisterTypeDef takes it over. It must have been
// given an id by then.
AAFRESULT IAAFDictionary::CreateMetaInstance(const aafUID_t& classId, const aafIID_t& iid, IUnknown** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    AUID id = classId;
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
    Ptr<IAAFMetaDefinition> w;
    for (const Cat& k : cats)
        if (*k.cls == id) {
            // The category selects the kind of type, and metaClass keeps the id it was requested
            // by. For kTypeDefSet the new TypeDef gets TypeCategory::Set.
            auto t = std::make_unique<TypeDef>();
            t->category = k.cat;
            t->metaClass = id;
            w = Access::WrapPendingType(mH->file, std::move(t));
        }
    // Class definitions are not in the table because they use ClassDef and a different wrapper
    // from types.
    if (!w && id == ids::kClassDefinition) w = Access::WrapPendingClass(mH->file, std::make_unique<ClassDef>());
    // Anything that is neither a listed type class nor the class definition ends here with *pp
    // still null.
    if (!w) return AAFRESULT_NOT_SUPPORTED;
    return w->QueryInterface(iid, reinterpret_cast<void**>(pp));
}

AAFRESULT IAAFDictionary::LookupClassDef(const aafUID_t& classId, IAAFClassDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const ClassDef* c = Meta(*mH->file).Class(classId);
    if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapClass(mH->file, c).As<IAAFClassDef>(), pp);
}
// Moves a pending class into the meta dictionary, or marks a class that is already there as
// declared. Parents must be registered before their children.
AAFRESULT IAAFDictionary::RegisterClassDef(IAAFClassDef* pClassDef) {
    AAF_CHECK_PTR(pClassDef);
    WRITABLE_OR_FAIL;
    DefHandle& d = Access::D(pClassDef);
    MetaDict& m = Meta(*mH->file);
    if (!d.pendingClass) {
        if (ClassDef* c = d.cls ? m.MutableClass(d.cls->id) : nullptr) c->declared = true;
        return AAFRESULT_SUCCESS;
    }
    const ClassDef& pc = *d.pendingClass;
    if (pc.id.IsNull()) return AAFRESULT_NOT_INITIALIZED;
    // A root class names itself as parent and is let through. For any other class the parent must
    // already be found, so registering B under A before A itself fails.
    if (!(pc.parent == pc.id) && !m.Class(pc.parent)) return AAFRESULT_OBJECT_NOT_FOUND;
    ClassDef* c = m.AddClass(pc.id, pc.name, pc.parent, pc.concrete);
    if (!c) return AAFRESULT_INTERNAL_ERROR;
    // AddClass has no argument for the description, so it is copied onto the new entry separately.
    c->description = pc.description;
    // The handle is pointed at the dictionary's entry before the pending copy is released. Since
    // pc refers to that copy, nothing may read pc after the reset.
    d.cls = c;
    d.pendingClass.reset();
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDictionary::LookupTypeDef(const aafUID_t& typeId, IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    const TypeDef* t = Meta(*mH->file).Type(typeId);
    if (!t) return AAFRESULT_OBJECT_NOT_FOUND;
    return GiveOut(Access::WrapType(mH->file, t).As<IAAFTypeDef>(), pp);
}
// Follows the same two paths as RegisterClassDef: a handle with no pending type just gets its
// existing entry marked, while a pending one is added.
AAFRESULT IAAFDictionary::RegisterTypeDef(IAAFTypeDef* pTypeDef) {
    AAF_CHECK_PTR(pTypeDef);
    WRITABLE_OR_FAIL;
    DefHandle& d = Access::D(pTypeDef);
    MetaDict& m = Meta(*mH->file);
    if (!d.pendingType) {
        if (TypeDef* t = d.type ? m.MutableType(d.type->id) : nullptr) t->declared = true;
        return AAFRESULT_SUCCESS;
    }
    // Works on a copy, because AddType takes its argument by move. If adding fails, the handle
    // still has its pending type intact.
    TypeDef def = *d.pendingType;
    if (def.id.IsNull()) return AAFRESULT_NOT_INITIALIZED;
    def.declared = true;
    TypeDef* t = m.AddType(std::move(def));
    if (!t) return AAFRESULT_INTERNAL_ERROR;
    t->declared = true;
    d.type = t;
    // Dropping the pending type is what makes a second call take the short path above and succeed
    // without adding the type again.
    d.pendingType.reset();
    return AAFRESULT_SUCCESS;
}

// Generates a matching Lookup and Register pair. Both use the same Pid, so a definition registered
// through one is searched for in the same dictionary set by the other.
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
// Returns an enumerator over the same set that CountDataDefs counts. On an early failure *pp is
// not written.
AAFRESULT IAAFDictionary::GetDataDefs(IEnumAAFDataDefs** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFDataDef>(mH->file, o, kAAFPid_Dictionary_DataDefinitions);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDictionary::CountOperationDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_OperationDefinitions, p); }
AAFRESULT IAAFDictionary::CountParameterDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_ParameterDefinitions, p); }
AAFRESULT IAAFDictionary::CountCodecDefs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Dictionary_CodecDefinitions, p); }

} // namespace aafstore
