// Interfaces of the AAF object model: components.
#include "AAFStore/AAFStoreHelpers.h"

namespace aafstore {

using namespace detail;

// ---- components ----------------------------------------------------------------------------------------------------
AAFRESULT IAAFComponent::SetLength(aafLength_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_Component_Length, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFComponent::GetLength(aafLength_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Component_Length, p); }
// The definition is held as a weak reference into the dictionary's data definitions, not as a
// child of the component. GetDataDef resolves it with the same two property ids, so the two
// methods have to change together.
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
// Shared first step of most Initialize methods in this file. A null length means the Length
// property is left as it is: a sequence starts its own at 0 and a scope reference writes none.
// Negative results are failures, so the tests use r < 0 and not a comparison with success.
AAFRESULT InitComponent(IAAFComponent* c, IAAFDataDef* dd, const aafLength_t* length) {
    AAF_CHECK_PTR(dd);
    if (AAFRESULT r = c->SetDataDef(dd); r < 0) return r;
    if (length) return c->SetLength(*length);
    return AAFRESULT_SUCCESS;
}
} // namespace

// The operation group is tested before anything is written, so a null one leaves the transition as
// it was. The cut point is stored as given and is not compared with the length.
AAFRESULT IAAFTransition::Initialize(IAAFDataDef* pDataDef, aafLength_t length, aafPosition_t cutPoint, IAAFOperationGroup* pOpGroup) {
    AAF_CHECK_PTR(pOpGroup);
    if (AAFRESULT r = InitComponent(this, pDataDef, &length); r < 0) return r;
    // InitComponent has come through SetDataDef and SetLength, which both hold the object and
    // write checks, so the property can be set straight on mH->obj.
    mH->obj->SetInt64(kAAFPid_Transition_CutPoint, cutPoint);
    return SetOperationGroup(pOpGroup);
}
AAFRESULT IAAFTransition::GetCutPoint(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Transition_CutPoint, p); }
AAFRESULT IAAFTransition::SetCutPoint(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_Transition_CutPoint, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTransition::GetOperationGroup(IAAFOperationGroup** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_Transition_OperationGroup, pp); }
// The group is attached as a child object and read back through ChildAs, in contrast to the data
// definition, which is a reference to something the dictionary holds.
AAFRESULT IAAFTransition::SetOperationGroup(IAAFOperationGroup* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return AttachChild(*mH->file, o, kAAFPid_Transition_OperationGroup, p);
}

AAFRESULT IAAFSequence::Initialize(IAAFDataDef* pDataDef) {
    OBJ_OR_FAIL;
    // Just the absent properties are created, so a repeated Initialize keeps the components and
    // length already there. A new sequence gets an empty vector and length 0, the starting point
    // for the running total in AppendComponent.
    if (!o->Has(kAAFPid_Sequence_Components)) o->CreateVector(kAAFPid_Sequence_Components);
    if (!o->Has(kAAFPid_Component_Length)) o->SetInt64(kAAFPid_Component_Length, 0);
    return InitComponent(this, pDataDef, nullptr);
}

// Runs all its own tests before it changes anything, then works out the new sequence length,
// appends, and stores the length last. The order of appending matters, because a component is
// judged against the first and the last element already present.
AAFRESULT IAAFSequence::AppendComponent(IAAFComponent* pComponent) {
    AAF_CHECK_PTR(pComponent);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    FileHandle& f = *mH->file;
    Object* c = Access::Obj(pComponent);
    if (!c) return AAFRESULT_INVALID_OBJ;
    auto seqDD = o->WeakAuid(kAAFPid_Component_DataDefinition);
    auto compDD = c->WeakAuid(kAAFPid_Component_DataDefinition);
    // The sequence needs its data definition first, so Initialize has to come before the first
    // append. A component without a definition gets a different error, the same one as for a
    // definition that does not convert.
    if (!seqDD) return AAFRESULT_NOT_INITIALIZED;
    // The two definitions need not be equal. The component's is passed first and the sequence's
    // second, and swapping them would ask the opposite question.
    if (!compDD || !Converts(*compDD, *seqDD)) return AAFRESULT_INVALID_DATADEF;

    const bool isTran = IsA(f, c, kAAFClassID_Transition);
    const bool isEvent = IsA(f, c, kAAFClassID_Event);
    // An absent length counts as 0 throughout this method, so such a component is accepted but
    // adds nothing to the total.
    const int64_t len = c->Int(kAAFPid_Component_Length).value_or(0);
    const size_t n = o->Count(kAAFPid_Sequence_Components);
    Object* last = n ? o->ElementAt(kAAFPid_Sequence_Components, n - 1) : nullptr;
    const bool lastTran = last && IsA(f, last, kAAFClassID_Transition);
    const int64_t lastLen = last ? last->Int(kAAFPid_Component_Length).value_or(0) : 0;

    // Events and other components may not be mixed. Comparing with element 0 is enough, since each
    // earlier append passed the same test; an empty sequence takes either kind and thereby fixes
    // it for later appends.
    if (n) {
        Object* first = o->ElementAt(kAAFPid_Sequence_Components, 0);
        if (IsA(f, first, kAAFClassID_Event) != isEvent) return AAFRESULT_EVENT_SEMANTICS;
    }
    // A transition overlaps the component before it and the one after it, so it cannot come first,
    // cannot follow another transition, and cannot be longer than its neighbour. After a filler of
    // length 8, a transition of 10 is refused and one of 8 is accepted.
    if (isTran) {
        if (!last) return AAFRESULT_LEADING_TRAN;
        if (lastTran) return AAFRESULT_ADJACENT_TRAN;
        if (len > lastLen) return AAFRESULT_INSUFF_TRAN_MATERIAL;
    } else if (lastTran && len < lastLen) {
        // The other half of the overlap rule, tested when the following component arrives: after a
        // transition of 10, a clip of 6 is refused. Until then a transition may stand at the end
        // of the sequence.
        return AAFRESULT_INSUFF_TRAN_MATERIAL;
    }

    int64_t seqLen = o->Int(kAAFPid_Component_Length).value_or(0);
    // Events are placed by position, so the length is the span from the first event's position to
    // the furthest end, not a sum. Events at 100 with length 1 and at 150 with length 5 give 1 and
    // then 155 - 100 = 55.
    if (isEvent) {
        // In an empty sequence the new event is its own starting point, so the span is just its
        // length.
        Object* first = n ? o->ElementAt(kAAFPid_Sequence_Components, 0) : c;
        int64_t start = first->Int(kAAFPid_Event_Position).value_or(0);
        int64_t end = c->Int(kAAFPid_Event_Position).value_or(0) + len;
        // The maximum keeps the span from shrinking: a further event at 120 with length 1 reaches
        // only 21, and the length stays 55.
        seqLen = std::max(seqLen, end - start);
    } else {
        // A transition is subtracted because its material is already counted in both neighbours. A
        // clip of 100, a transition of 10 and a clip of 50 take the length through 100, 90 and
        // 140.
        seqLen += isTran ? -len : len;
    }
    // The length is stored after the append has succeeded; the other way round, a refused
    // component would still change the total.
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

// A filler has no properties of its own to set, so the shared step is the whole initialization.
AAFRESULT IAAFFiller::Initialize(IAAFDataDef* pDataDef, aafLength_t length) { return InitComponent(this, pDataDef, &length); }

AAFRESULT IAAFSourceReference::GetSourceID(aafMobID_t* p) { OBJ_OR_FAIL; return GetMob(o, kAAFPid_SourceReference_SourceID, p); }
AAFRESULT IAAFSourceReference::SetSourceID(const aafMobID_t& id) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetMobID(kAAFPid_SourceReference_SourceID, id); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSourceReference::GetSourceMobSlotID(aafSlotID_t* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_SourceReference_SourceMobSlotID, p); }
AAFRESULT IAAFSourceReference::SetSourceMobSlotID(aafSlotID_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_SourceReference_SourceMobSlotID, v); return AAFRESULT_SUCCESS; }
// An absent property is reported as 0 channels with success, whereas GetChannelIDs answers
// PROP_NOT_PRESENT for it. Ids take 4 bytes each, so 12 stored bytes count as 3.
AAFRESULT IAAFSourceReference::CountChannelIDs(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_SourceReference_ChannelIDs);
    *p = d ? aafUInt32(d->size() / 4) : 0;
    return AAFRESULT_SUCCESS;
}
// The result is in bytes: 3 ids give 12. The null test on p is left to CountChannelIDs, which runs
// before p is used here.
AAFRESULT IAAFSourceReference::GetChannelIDsSize(aafUInt32* p) {
    if (AAFRESULT r = CountChannelIDs(p); r < 0) return r;
    *p *= 4;
    return AAFRESULT_SUCCESS;
}
// numberElements is the capacity in ids, not bytes. A larger buffer is fine and its tail stays
// untouched, but the number copied is not returned, so callers take it from CountChannelIDs.
AAFRESULT IAAFSourceReference::GetChannelIDs(aafUInt32 numberElements, aafUInt32* pIds) {
    AAF_CHECK_PTR(pIds);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_SourceReference_ChannelIDs);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    size_t n = d->size() / 4;
    if (numberElements < n) return AAFRESULT_SMALLBUF;
    for (size_t i = 0; i < n; ++i) pIds[i] = le::Get32(d->data() + 4 * i);
    return AAFRESULT_SUCCESS;
}
// Replaces the whole list. With numberElements 0 the pointer may be null and an empty list is
// stored.
AAFRESULT IAAFSourceReference::SetChannelIDs(aafUInt32 numberElements, const aafUInt32* pIds) {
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
// The three values are collected in a local first, so *p is written only when all of them could be
// read.
AAFRESULT IAAFSourceClip::GetSourceReference(aafSourceRef_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    aafSourceRef_t r;
    if (AAFRESULT e = GetMob(o, kAAFPid_SourceReference_SourceID, &r.sourceID); e < 0) return e;
    if (AAFRESULT e = GetU(o, kAAFPid_SourceReference_SourceMobSlotID, &r.sourceSlotID); e < 0) return e;
    if (AAFRESULT e = GetI(o, kAAFPid_SourceClip_StartTime, &r.startTime); e < 0) return e;
    *p = r;
    return AAFRESULT_SUCCESS;
}
// The mob id and slot id go into the source reference properties, so the IAAFSourceReference
// getters see the same values. The start time is the one property belonging to the clip itself.
AAFRESULT IAAFSourceClip::SetSourceReference(const aafSourceRef_t& r) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetMobID(kAAFPid_SourceReference_SourceID, r.sourceID);
    o->SetUInt32(kAAFPid_SourceReference_SourceMobSlotID, r.sourceSlotID);
    o->SetInt64(kAAFPid_SourceClip_StartTime, r.startTime);
    return AAFRESULT_SUCCESS;
}

// Takes no data definition from the caller: the timecode definition is obtained from the file's
// dictionary. pTimecode is tested here as well as in SetTimecode so that a null one stops the call
// before the length is written.
AAFRESULT IAAFTimecode::Initialize(aafLength_t length, const aafTimecode_t* pTimecode) {
    AAF_CHECK_PTR(pTimecode);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* dd = EnsureDef(*mH->file, kAAFPid_Dictionary_DataDefinitions, kAAFDataDef_Timecode);
    if (dd) o->SetWeakTo(kAAFPid_Component_DataDefinition, *dd);
    o->SetInt64(kAAFPid_Component_Length, length);
    return SetTimecode(pTimecode);
}
AAFRESULT IAAFTimecode::GetTimecode(aafTimecode_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    aafTimecode_t t;
    uint64_t drop = 0;
    if (AAFRESULT e = GetI(o, kAAFPid_Timecode_Start, &t.startFrame); e < 0) return e;
    if (AAFRESULT e = GetU(o, kAAFPid_Timecode_FPS, &t.fps); e < 0) return e;
    if (AAFRESULT e = GetU(o, kAAFPid_Timecode_Drop, &drop); e < 0) return e;
    // Any nonzero stored value reads as drop.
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
    // Stored as a plain boolean, so every value except kAAFTcNonDrop is written as true and comes
    // back as kAAFTcDrop.
    o->SetBool(kAAFPid_Timecode_Drop, p->drop != kAAFTcNonDrop);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFPulldown::GetInputSegment(IAAFSegment** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_Pulldown_InputSegment, pp); }
AAFRESULT IAAFPulldown::SetInputSegment(IAAFSegment* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AttachChild(*mH->file, o, kAAFPid_Pulldown_InputSegment, p); }
AAFRESULT IAAFPulldown::GetPulldownKind(aafPulldownKind_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    // The number is read at full width and then cast without a range test, so a value outside the
    // enumeration reaches the caller unchanged.
    int64_t v;
    if (AAFRESULT r = GetI(o, kAAFPid_Pulldown_PulldownKind, &v); r < 0) return r;
    *p = aafPulldownKind_t(v);
    return AAFRESULT_SUCCESS;
}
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

AAFRESULT IAAFEssenceGroup::AppendChoice(IAAFSegment* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AppendChild(*mH->file, o, kAAFPid_EssenceGroup_Choices, p); }
AAFRESULT IAAFEssenceGroup::CountChoices(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_EssenceGroup_Choices, p); }
AAFRESULT IAAFEssenceGroup::GetChoiceAt(aafUInt32 index, IAAFSegment** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_EssenceGroup_Choices, index, pp); }

AAFRESULT IAAFOperationGroup::Initialize(IAAFDataDef* pDataDef, aafLength_t length, IAAFOperationDef* pOperationDef) {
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
// Parameters sit in a vector but are unique by definition id, which is why the definition has to
// be set on the parameter before it is added.
AAFRESULT IAAFOperationGroup::AddParameter(IAAFParameter* pParameter) {
    AAF_CHECK_PTR(pParameter);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Object* p = Access::Obj(pParameter);
    // An invalid object and a parameter without a definition both end as an empty optional, so one
    // test covers the two.
    auto def = p ? p->Auid(kAAFPid_Parameter_Definition) : std::nullopt;
    if (!def) return AAFRESULT_NOT_INITIALIZED;
    // def is known to hold a value here, so an existing parameter with no definition does not
    // count as a duplicate.
    for (size_t i = 0; i < o->Count(kAAFPid_OperationGroup_Parameters); ++i)
        if (o->ElementAt(kAAFPid_OperationGroup_Parameters, i)->Auid(kAAFPid_Parameter_Definition) == def)
            return AAFRESULT_PROPERTY_DUPLICATE;
    return AppendChild(*mH->file, o, kAAFPid_OperationGroup_Parameters, pParameter);
}
// *pp is cleared before the search, so a failed lookup leaves null there. The first match is
// returned, and AddParameter keeps a second one from being added.
AAFRESULT IAAFOperationGroup::LookupParameter(const aafUID_t& argID, IAAFParameter** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    for (size_t i = 0; i < o->Count(kAAFPid_OperationGroup_Parameters); ++i)
        if (o->ElementAt(kAAFPid_OperationGroup_Parameters, i)->Auid(kAAFPid_Parameter_Definition) == argID)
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

// No length is written. Unless SetLength is called before the reference is appended to a sequence,
// it counts as 0 in the sequence's total.
AAFRESULT IAAFScopeReference::Initialize(IAAFDataDef* pDataDef, aafUInt32 relativeScope, aafUInt32 relativeSlot) {
    if (AAFRESULT r = InitComponent(this, pDataDef, nullptr); r < 0) return r;
    mH->obj->SetUInt32(kAAFPid_ScopeReference_RelativeScope, relativeScope);
    mH->obj->SetUInt32(kAAFPid_ScopeReference_RelativeSlot, relativeSlot);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFScopeReference::GetRelativeScope(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_ScopeReference_RelativeScope, p); }
AAFRESULT IAAFScopeReference::GetRelativeSlot(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_ScopeReference_RelativeSlot, p); }
AAFRESULT IAAFSelector::GetSelectedSegment(IAAFSegment** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_Selector_Selected, pp); }

AAFRESULT IAAFEvent::GetPosition(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_Event_Position, p); }
// AppendComponent reads the position at the moment of appending, so it should be set before that;
// moving the event later does not recompute the length of its sequence.
AAFRESULT IAAFEvent::SetPosition(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_Event_Position, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFEvent::SetComment(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_Event_Comment, p);
    return AAFRESULT_SUCCESS;
}
// Supplies the reading side of SetComment from the same property id.
TEXT_GETTERS(IAAFEvent, Comment, kAAFPid_Event_Comment, false)

} // namespace aafstore
