// Interfaces of the AAF object model: parameters, control points and tagged values.
#include "AAFStore/AAFStoreHelpers.h"

namespace aafstore {

using namespace detail;

// ---- parameters ----------------------------------------------------------------------------------------------------
AAFRESULT IAAFParameter::GetParameterDefID(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_Parameter_Definition, p); }
AAFRESULT IAAFParameter::GetParameterDefinition(IAAFParameterDef** pp) {
    // A null pp is refused first, and *pp is cleared before the object check, so later failures
    // leave the caller holding null instead of an old pointer.
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    auto id = o->Auid(kAAFPid_Parameter_Definition);
    if (!id) return Missing(o, kAAFPid_Parameter_Definition);
    // The dictionary is searched by id first. The object found is used only when it can be wrapped
    // as an IAAFParameterDef; otherwise control falls through to the transient definition below.
    if (Object* d = FindDef(*mH->file, kAAFPid_Dictionary_ParameterDefinitions, *id))
        if (auto w = Access::WrapAs<IAAFParameterDef>(mH->file, d)) return GiveOut(w, pp);
    // An id with no usable dictionary entry still gives the caller an interface. It is built from
    // the id alone, with a null last argument, so success here does not prove that the dictionary
    // holds the definition.
    return GiveOut(TransientDef(mH->file, kAAFClassID_ParameterDefinition, *id, nullptr).As<IAAFParameterDef>(), pp);
}
AAFRESULT IAAFParameter::GetTypeDefinition(IAAFTypeDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    FileHandle& f = *mH->file;
    std::optional<AUID> type;
    // The definition has first say on the type. ParameterDefType may come back empty for the id,
    // in which case type stays empty and the stored values are asked instead.
    if (auto id = o->Auid(kAAFPid_Parameter_Definition)) type = ParameterDefType(*f.store, *id);
    if (!type) {
        // A constant value carries its type inside its own indirect value. A varying value has no
        // such property, so its first control point speaks for the whole list; with an empty list
        // the type stays unknown.
        if (auto iv = o->Indirect(kAAFPid_ConstantValue_Value)) type = iv->type;
        else if (o->Count(kAAFPid_VaryingValue_PointList))
            if (auto cv = o->ElementAt(kAAFPid_VaryingValue_PointList, 0)->Indirect(kAAFPid_ControlPoint_Value)) type = cv->type;
    }
    if (!type) return AAFRESULT_PROP_NOT_PRESENT;
    // From here the type id is known, so a failure means that no interface could be made for that
    // type. It gets a different code from the case above, where no type id was found.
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
    // A definition needs both an identification and a type. The outputs are written only after
    // this test, so they are untouched on failure and callers must not read them then.
    if (!i || !t) return AAFRESULT_NOT_INITIALIZED;
    *id = *i;
    *type = *t;
    return AAFRESULT_SUCCESS;
}
} // namespace

// The value's type is taken from the definition, never from the caller. All steps that report
// failure come before the two writes, so a refused definition or value leaves the object as it
// was.
AAFRESULT IAAFConstantValue::Initialize(IAAFParameterDef* pParameterDef, aafUInt32 valueSize, const void* pValue) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    AUID id, type;
    if (AAFRESULT r = ParamDefType(pParameterDef, &id, &type); r < 0) return r;
    Bytes v;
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
// Replaces the bytes but keeps the type already stored, without consulting the parameter
// definition. Initialize must therefore have stored a value first.
AAFRESULT IAAFConstantValue::SetValue(aafUInt32 valueSize, const void* pValue) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    auto iv = o->Indirect(kAAFPid_ConstantValue_Value);
    if (!iv) return AAFRESULT_NOT_INITIALIZED;
    Bytes v;
    if (AAFRESULT r = MakeIndirect(*mH->file, iv->type, valueSize, pValue, &v); r < 0) return r;
    o->SetData(kAAFPid_ConstantValue_Value, v);
    return AAFRESULT_SUCCESS;
}

namespace {
// Finds the type that the control points must share: the definition's if it is known, else that of
// the first point. IAAFVaryingValue::AddControlPoint and IAAFControlPoint::Initialize both depend
// on this order.
std::optional<AUID> VaryingType(FileHandle& f, Object* vv) {
    if (auto id = vv->Auid(kAAFPid_Parameter_Definition))
        if (auto t = ParameterDefType(*f.store, *id)) return t;
    if (vv->Count(kAAFPid_VaryingValue_PointList))
        if (auto iv = vv->ElementAt(kAAFPid_VaryingValue_PointList, 0)->Indirect(kAAFPid_ControlPoint_Value)) return iv->type;
    return std::nullopt;
}
} // namespace

// The type is fetched so that a definition without one is refused; it is not stored here.
// VaryingType looks it up again through the definition id whenever it is needed.
AAFRESULT IAAFVaryingValue::Initialize(IAAFParameterDef* pParameterDef, IAAFInterpolationDef* pInterpolation) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    AUID id, type;
    if (AAFRESULT r = ParamDefType(pParameterDef, &id, &type); r < 0) return r;
    o->SetAuid(kAAFPid_Parameter_Definition, id);
    // An existing list is kept, so a second Initialize does not drop the points already added.
    if (!o->Has(kAAFPid_VaryingValue_PointList)) o->CreateVector(kAAFPid_VaryingValue_PointList);
    // The interpolation is optional, and null leaves that property alone. By this step the
    // definition id and the list are already in place, whatever WeakToDef returns.
    if (pInterpolation)
        return WeakToDef(*mH->file, o, kAAFPid_VaryingValue_Interpolation, kAAFPid_Dictionary_InterpolationDefinitions, pInterpolation);
    return AAFRESULT_SUCCESS;
}
// The point must already hold a value. The working order is Initialize on the varying value,
// Initialize on the point with that varying value, then this call.
AAFRESULT IAAFVaryingValue::AddControlPoint(IAAFControlPoint* pPoint) {
    AAF_CHECK_PTR(pPoint);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* cp = Access::Obj(pPoint);
    auto iv = cp ? cp->Indirect(kAAFPid_ControlPoint_Value) : std::nullopt;
    if (!iv) return AAFRESULT_NOT_INITIALIZED;
    auto mine = VaryingType(*mH->file, o);
    // With no known type the check is skipped and the point is accepted. For example, if the
    // definition yields no type and the list is empty, the first point's type becomes the one that
    // the second is compared with.
    if (mine && !(*mine == iv->type)) return AAFRESULT_TYPE_SEMANTIC;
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

// The varying value only lends its type for encoding; the point is not added to it here. That
// takes a separate AddControlPoint call.
AAFRESULT IAAFControlPoint::Initialize(IAAFVaryingValue* pVaryingValue, const aafRational_t& time, aafUInt32 valueSize, const void* pValue) {
    AAF_CHECK_PTR(pVaryingValue);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* vv = Access::Obj(pVaryingValue);
    auto type = vv ? VaryingType(*mH->file, vv) : std::nullopt;
    // Reached when the varying value has neither a definition with a known type nor a first point
    // with a value to take the type from.
    if (!type) return AAFRESULT_NOT_INITIALIZED;
    Bytes v;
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
// Encodes with the type already stored, so changing a point that is in a list cannot make its type
// differ from its neighbours'.
AAFRESULT IAAFControlPoint::SetValue(aafUInt32 valueSize, const void* pValue) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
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
    // The point answers from its own value, so this works before it has been added to a varying
    // value.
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
    // There is no parameter definition to consult here, so the type recorded with the stored value
    // is the only source.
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

} // namespace aafstore
