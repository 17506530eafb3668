// Interfaces of the AAF object model: mobs and mob slots.
#include "AAFStore/AAFStoreHelpers.h"

namespace aafstore {

using namespace detail;

// ---- mobs ----------------------------------------------------------------------------------------------------------
AAFRESULT IAAFMob::GetMobID(aafMobID_t* p) { OBJ_OR_FAIL; return GetMob(o, kAAFPid_Mob_MobID, p); }
// Changes the mob's id. A mob outside the content just gets the new value, but one inside must
// also move within the set that is keyed by it.
AAFRESULT IAAFMob::SetMobID(const aafMobID_t& mobID) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    MobID id = mobID;
    Object* parent = o->Parent();
    if (parent && o->ParentPid() == kAAFPid_ContentStorage_Mobs) {
        // In the content: keyed by its id, so it is taken out and put back under the new one.
        if (auto cur = o->MobId(kAAFPid_Mob_MobID); cur && *cur == id) return AAFRESULT_SUCCESS;
        // This must come after the test for an unchanged id, or a mob given its own id would find
        // itself here and be refused as a duplicate.
        if (parent->FindInSet(kAAFPid_ContentStorage_Mobs, id)) return AAFRESULT_DUPLICATE_MOBID;
        // The set offers removal by index, so the mob's position is found by comparing pointers.
        for (size_t i = 0; i < parent->Count(kAAFPid_ContentStorage_Mobs); ++i)
            if (parent->ElementAt(kAAFPid_ContentStorage_Mobs, i) == o) {
                // RemoveAt hands ownership to mine, which keeps the object, and so o, alive while
                // it is outside the set. The id changes only in between: altering it in place
                // would leave the entry filed under its old key. The loop ends here because
                // indexes may have shifted.
                auto mine = parent->RemoveAt(kAAFPid_ContentStorage_Mobs, i);
                mine->SetMobID(kAAFPid_Mob_MobID, id);
                parent->Append(kAAFPid_ContentStorage_Mobs, std::move(mine));
                return AAFRESULT_SUCCESS;
            }
    }
    // Reached by a mob not yet added to the content, such as a new one being given its id before
    // AddMob. No duplicate test is made here; AddMob makes it later.
    o->SetMobID(kAAFPid_Mob_MobID, id);
    return AAFRESULT_SUCCESS;
}
// A null name is refused, but an empty string is accepted and stored.
AAFRESULT IAAFMob::SetName(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_Mob_Name, p);
    return AAFRESULT_SUCCESS;
}
// The last argument is AbsentEmpty, true here and for slot names, where the identification texts
// pass false.
TEXT_GETTERS(IAAFMob, Name, kAAFPid_Mob_Name, true)
AAFRESULT IAAFMob::CountSlots(aafNumSlots_t* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Mob_Slots, p); }
// In a writable file the enumerator is a snapshot, so slots appended while it is in use don't
// appear in it.
AAFRESULT IAAFMob::GetSlots(IEnumAAFMobSlots** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFMobSlot>(mH->file, o, kAAFPid_Mob_Slots);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::GetSlotAt(aafUInt32 index, IAAFMobSlot** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_Mob_Slots, index, pp); }
// Searches by slot id, not by position: with slots numbered 1, 2 and 5, id 5 is found at index 2.
// Slots without a readable id are passed over, and if two share an id the earlier one is returned.
AAFRESULT IAAFMob::LookupSlot(aafSlotID_t slotId, IAAFMobSlot** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    OBJ_OR_FAIL;
    for (size_t i = 0; i < o->Count(kAAFPid_Mob_Slots); ++i) {
        Object* s = o->ElementAt(kAAFPid_Mob_Slots, i);
        if (auto id = s->UInt(kAAFPid_MobSlot_SlotID); id && *id == slotId)
            return ElementAs(mH->file, o, kAAFPid_Mob_Slots, aafUInt32(i), pp);
    }
    return AAFRESULT_OBJECT_NOT_FOUND;
}
// AppendChild does the remaining checks: pSlot must not be null, must belong to this file and must
// still be free to attach. On success the mob takes over the object.
AAFRESULT IAAFMob::AppendSlot(IAAFMobSlot* pSlot) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return AppendChild(*mH->file, o, kAAFPid_Mob_Slots, pSlot);
}
// Builds a timeline slot around pSegment and appends it to this mob. The segment must be free to
// attach, because the slot takes it over.
AAFRESULT IAAFMob::AppendNewTimelineSlot(const aafRational_t& editRate, IAAFSegment* pSegment, aafSlotID_t slotID,
                                         const aafCharacter* pSlotName, aafPosition_t origin, IAAFTimelineMobSlot** pp) {
    AAF_CHECK_PTR(pSegment);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Ptr<IAAFDictionary> dict;
    if (AAFRESULT r = GetDictionary(&dict); r < 0) return r;
    Ptr<IAAFTimelineMobSlot> slot;
    if (AAFRESULT r = dict->CreateInstance(kAAFClassID_TimelineMobSlot, &slot); r < 0) return r;
    slot->SetEditRate(editRate);
    slot->SetOrigin(origin);
    slot->SetSlotID(slotID);
    if (pSlotName) slot->SetName(pSlotName);
    // The slot is completed before it joins the mob, so if the segment is refused the mob's slot
    // list is unchanged. If AppendSlot fails after this, the segment already belongs to the new
    // slot.
    if (AAFRESULT r = slot->SetSegment(pSegment); r < 0) return r;
    if (AAFRESULT r = AppendSlot(slot.get()); r < 0) return r;
    // pp is optional; a caller that passes null still gets the slot appended.
    if (pp) return GiveOut(slot, pp);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFMob::GetModTime(aafTimeStamp_t* p) { OBJ_OR_FAIL; return GetStamp(o, kAAFPid_Mob_LastModified, p); }
AAFRESULT IAAFMob::SetModTime(const aafTimeStamp_t& t) {
    OBJ_OR_FAIL;
    // Copies field by field between the public and the stored time types, the reverse of what
    // GetStamp does for GetModTime. The values are not range checked.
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
    o->SetAuid(kAAFPid_Mob_UsageCode, u);
    return AAFRESULT_SUCCESS;
}
// Adds a name and value pair as a TaggedValue object. Existing names are not searched, so using a
// name twice gives two entries and does not replace the first.
AAFRESULT IAAFMob::AppendAttribute(const aafCharacter* pName, const aafCharacter* pValue) {
    AAF_CHECK_PTR(pName);
    AAF_CHECK_PTR(pValue);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    FileHandle& f = *mH->file;
    auto tv = f.store->NewObject(kAAFClassID_TaggedValue);
    tv->SetString(kAAFPid_TaggedValue_Name, pName);
    // The value property is indirect: it carries its own type id in front of the data, so a reader
    // learns from the value itself that it holds a string.
    IndirectValue iv;
    iv.type = kAAFTypeID_String;
    iv.data = EncodeString(pValue);
    tv->SetIndirect(kAAFPid_TaggedValue_Value, iv);
    // Values of this type now occur in the file, so its type definition is flagged as declared, as
    // MakeIndirect does for other indirect values.
    MarkTypeDeclared(f, iv.type);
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

// The name is required, because SetName refuses null.
AAFRESULT IAAFCompositionMob::Initialize(const aafCharacter* pName) { return SetName(pName); }
// Writes nothing; it only reports whether this handle has an object behind it.
AAFRESULT IAAFMasterMob::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFSourceMob::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
// ChildAs tells apart a descriptor that is absent, one that is present but unreadable, and one
// that doesn't answer the interface asked for.
AAFRESULT IAAFSourceMob::GetEssenceDescriptor(IAAFEssenceDescriptor** pp) {
    OBJ_OR_FAIL;
    return ChildAs(mH->file, o, kAAFPid_SourceMob_EssenceDescription, pp);
}
// Replaces any descriptor already set; AttachChild passes the old one to Access::PreserveSubtree
// first. Null is refused, so this can't be used to remove a descriptor.
AAFRESULT IAAFSourceMob::SetEssenceDescriptor(IAAFEssenceDescriptor* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return AttachChild(*mH->file, o, kAAFPid_SourceMob_EssenceDescription, p);
}

// ---- slots ----------------------------------------------------------------------------------------------------------
AAFRESULT IAAFMobSlot::GetSegment(IAAFSegment** pp) { OBJ_OR_FAIL; return ChildAs(mH->file, o, kAAFPid_MobSlot_Segment, pp); }
// The segment must come from the same file and be free to attach. A segment set earlier is
// replaced in the way described for descriptors.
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
// A slot without a track number gives AAFRESULT_PROP_NOT_PRESENT, not 0, so callers must check the
// result before using *p.
AAFRESULT IAAFMobSlot::GetPhysicalNum(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_MobSlot_PhysicalTrackNumber, p); }
AAFRESULT IAAFMobSlot::SetPhysicalNum(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_MobSlot_PhysicalTrackNumber, v); return AAFRESULT_SUCCESS; }
// A slot stores no data definition of its own, so the answer comes from its segment. A slot
// without a segment fails with the error from GetSegment, and *pp stays null.
AAFRESULT IAAFMobSlot::GetDataDef(IAAFDataDef** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    Ptr<IAAFSegment> seg;
    if (AAFRESULT r = GetSegment(&seg); r < 0) return r;
    return seg->GetDataDef(pp);
}
AAFRESULT IAAFMobSlot::GetSlotID(aafSlotID_t* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_MobSlot_SlotID, p); }
// Only the number is stored; other slots of the mob are not consulted. LookupSlot relies on ids
// being distinct to reach every slot.
AAFRESULT IAAFMobSlot::SetSlotID(aafSlotID_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_MobSlot_SlotID, v); return AAFRESULT_SUCCESS; }

AAFRESULT IAAFTimelineMobSlot::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFTimelineMobSlot::GetEditRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_TimelineMobSlot_EditRate, p); }
AAFRESULT IAAFTimelineMobSlot::SetEditRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_TimelineMobSlot_EditRate, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTimelineMobSlot::GetOrigin(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_TimelineMobSlot_Origin, p); }
AAFRESULT IAAFTimelineMobSlot::SetOrigin(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_TimelineMobSlot_Origin, v); return AAFRESULT_SUCCESS; }
// Marks are optional: one never set gives AAFRESULT_PROP_NOT_PRESENT, which differs from a mark
// set at position 0.
AAFRESULT IAAFTimelineMobSlot::GetMarkIn(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_TimelineMobSlot_MarkIn, p); }
AAFRESULT IAAFTimelineMobSlot::SetMarkIn(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_TimelineMobSlot_MarkIn, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFTimelineMobSlot::GetMarkOut(aafPosition_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_TimelineMobSlot_MarkOut, p); }
// Stored as given, without comparing it to the mark in or to the segment's length.
AAFRESULT IAAFTimelineMobSlot::SetMarkOut(aafPosition_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_TimelineMobSlot_MarkOut, v); return AAFRESULT_SUCCESS; }
// Event slots keep their edit rate in a property of their own, so the timeline slot's accessors
// can't be used for them.
AAFRESULT IAAFEventMobSlot::GetEditRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_EventMobSlot_EditRate, p); }
AAFRESULT IAAFEventMobSlot::SetEditRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_EventMobSlot_EditRate, r); return AAFRESULT_SUCCESS; }

} // namespace aafstore
