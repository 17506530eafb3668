// Interfaces of the AAF object model: the header, content storage and identification.
#include "AAFStore/AAFStoreHelpers.h"

namespace aafstore {

using namespace detail;

// ---- header ------------------------------------------------------------------------------------------------
AAFRESULT IAAFHeader::GetDictionary(IAAFDictionary** pp) { return IAAFObject::GetDictionary(pp); }

namespace {
// Decides whether one mob passes the filter of GetMobs. A null crit and kAAFNoSearch let
// everything through, while an unlisted searchTag matches nothing, so a new tag finds no mobs
// until it has a case here.
bool MobMatches(FileHandle& f, Object* mob, const aafSearchCrit_t* crit) {
    if (!crit || crit->searchTag == kAAFNoSearch) return true;
    switch (crit->searchTag) {
    case kAAFByMobID: {
        // The id is optional: a mob whose id can't be read never matches, whatever id is asked
        // for.
        auto id = mob->MobId(kAAFPid_Mob_MobID);
        return id && *id == crit->tags.mobID;
    }
    case kAAFByMobKind: {
        // The descriptor is read for source mobs only. For other mobs desc stays null and IsA
        // answers false for null, so asking kAAFFileMob of a composition mob gives false without a
        // class test in each case.
        Object* desc = IsA(f, mob, kAAFClassID_SourceMob) ? mob->Child(kAAFPid_SourceMob_EssenceDescription) : nullptr;
        switch (crit->tags.mobKind) {
        case kAAFCompMob: return IsA(f, mob, kAAFClassID_CompositionMob);
        case kAAFMasterMob: return IsA(f, mob, kAAFClassID_MasterMob);
        case kAAFFileMob: return IsA(f, desc, kAAFClassID_FileDescriptor);
        case kAAFTapeMob: return IsA(f, desc, kAAFClassID_TapeDescriptor);
        case kAAFFilmMob: return IsA(f, desc, kAAFClassID_FilmDescriptor);
        // Physical means a descriptor that is not a file descriptor, so a tape source mob matches
        // both kAAFTapeMob and kAAFPhysicalMob. The null test has to stay: the negated IsA alone
        // would be true for a mob without a descriptor.
        case kAAFPhysicalMob: return desc && !IsA(f, desc, kAAFClassID_FileDescriptor);
        case kAAFAllMob: return true;
        default: return false;
        }
    }
    case kAAFByName: {
        auto n = mob->String(kAAFPid_Mob_Name);
        // The whole name must be equal, case included. A null search name and a mob without a name
        // both give no match.
        return crit->tags.name && n && *n == crit->tags.name;
    }
    case kAAFByClass: return IsA(f, mob, crit->tags.objClass);
    case kAAFByUsageCode: {
        auto u = mob->Auid(kAAFPid_Mob_UsageCode);
        return u && *u == crit->tags.usageCode;
    }
    default: return false;
    }
}
} // namespace

// Gathers the matching mobs, sorts them by id and returns an enumerator over that fixed list,
// built differently for reading and writing. Mobs added after the call do not appear in it.
AAFRESULT IAAFHeader::GetMobs(aafSearchCrit_t* pCrit, IEnumAAFMobs** pp) {
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    FileHandle& f = *mH->file;
    Object* content = f.store->Content();
    if (!content) return AAFRESULT_DATA_CORRUPT;
    // The id bytes are copied next to the pointer so that the sort can compare them without
    // fetching the property again for each comparison.
    struct Item { std::array<uint8_t, 32> key; Object* mob; };
    std::vector<Item> items;
    size_t n = content->Count(kAAFPid_ContentStorage_Mobs);
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Object* m = content->ElementAt(kAAFPid_ContentStorage_Mobs, i);
        if (!m || !MobMatches(f, m, pCrit)) continue;
        // The braces zero the key, which is what a mob keeps when its id is absent or not 32 bytes
        // long. Such mobs are still listed, ahead of those with nonzero ids.
        Item it{};
        if (auto d = m->Data(kAAFPid_Mob_MobID); d && d->size() == 32) std::copy(d->begin(), d->end(), it.key.begin());
        it.mob = m;
        items.push_back(it);
    }
    // Keys compare byte by byte from the first, so an id starting 01 comes before one starting 02
    // whatever follows. Equal keys keep their stored order because the sort is stable.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    // A file open for reading doesn't change, so plain object pointers stay good and each mob is
    // wrapped only when the enumerator reaches it.
    if (!f.writable) {
        auto sorted = std::make_shared<std::vector<Object*>>();
        sorted->reserve(items.size());
        for (const Item& it : items) sorted->push_back(it.mob);
        // The lambda keeps its own share of the file handle and of the sorted list, since the
        // enumerator can outlive this header object and the locals here.
        auto file = mH->file;
        *pp = new IEnumAAFMobs(sorted->size(), [file, sorted](size_t i) { return Access::WrapAs<IAAFMob>(file, (*sorted)[i]); });
        return AAFRESULT_SUCCESS;
    }
    // In a writable file the mobs are wrapped now, because the content may change during the
    // enumeration. Those that don't answer IAAFMob are left out.
    std::vector<Ptr<IAAFMob>> mobs;
    mobs.reserve(items.size());
    for (const Item& it : items)
        if (auto w = Access::WrapAs<IAAFMob>(mH->file, it.mob)) mobs.push_back(std::move(w));
    *pp = new IEnumAAFMobs(std::move(mobs));
    return AAFRESULT_SUCCESS;
}

// Counts by running the full GetMobs search, so it costs a scan and a sort. Kinds overlap: a file
// source mob counts under kAAFFileMob and again under kAAFAllMob, so the counts don't add up to a
// total.
AAFRESULT IAAFHeader::CountMobs(aafMobKind_t kind, aafNumSlots_t* p) {
    AAF_CHECK_PTR(p);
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
    AAF_CHECK_PTR(pp);
    *pp = nullptr;
    Object* content = file->store->Content();
    Object* o = content ? content->FindInSet(set, id) : nullptr;
    // A missing content storage, an unknown id and an object that doesn't answer T share this one
    // code. LookupEssenceData therefore reports a mob not found as well.
    if (!o) return AAFRESULT_MOB_NOT_FOUND;
    auto w = Access::WrapAs<T>(file, o);
    if (!w) return AAFRESULT_MOB_NOT_FOUND;
    return GiveOut(w, pp);
}

AAFRESULT IAAFHeader::LookupMob(const aafMobID_t& mobID, IAAFMob** pp) {
    return LookupInContent(mH->file, kAAFPid_ContentStorage_Mobs, mobID, pp);
}

// Moves a new mob into the content storage. Its id must be set beforehand, since the set is keyed
// by it.
AAFRESULT IAAFHeader::AddMob(IAAFMob* pMob) {
    AAF_CHECK_PTR(pMob);
    WRITABLE_OR_FAIL;
    Object* m = Access::Obj(pMob);
    Object* content = mH->file->store->Content();
    if (!m || !content) return AAFRESULT_INVALID_OBJ;
    auto id = m->MobId(kAAFPid_Mob_MobID);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    // The id is already in use. If pMob itself sits in this content it was added before; otherwise
    // another mob holds the id, and the caller must choose a new one.
    if (content->FindInSet(kAAFPid_ContentStorage_Mobs, *id)) {
        return m->Parent() == content ? AAFRESULT_OBJECT_ALREADY_ATTACHED : AAFRESULT_DUPLICATE_MOBID;
    }
    // The id is free, but the handle no longer owns its object, which means the mob is already
    // attached somewhere and can't be added a second time.
    if (!Access::H(pMob).owned) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    return AppendChild(*mH->file, content, kAAFPid_ContentStorage_Mobs, pMob);
}

AAFRESULT IAAFHeader::LookupEssenceData(const aafMobID_t& fileMobID, IAAFEssenceData** pp) {
    return LookupInContent(mH->file, kAAFPid_ContentStorage_EssenceData, fileMobID, pp);
}

// Follows the same order of checks as AddMob, keyed by the id of the file mob the data belongs to,
// so a file mob has at most one essence data object.
AAFRESULT IAAFHeader::AddEssenceData(IAAFEssenceData* pData) {
    AAF_CHECK_PTR(pData);
    WRITABLE_OR_FAIL;
    Object* e = Access::Obj(pData);
    Object* content = mH->file->store->Content();
    if (!e || !content) return AAFRESULT_INVALID_OBJ;
    auto id = e->MobId(kAAFPid_EssenceData_MobID);
    if (!id) return AAFRESULT_NOT_INITIALIZED;
    if (content->FindInSet(kAAFPid_ContentStorage_EssenceData, *id))
        return e->Parent() == content ? AAFRESULT_OBJECT_ALREADY_ATTACHED : AAFRESULT_DUPLICATE_ESSENCE;
    if (!Access::H(pData).owned) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    return AppendChild(*mH->file, content, kAAFPid_ContentStorage_EssenceData, pData);
}

// Without a content storage this succeeds with 0, whereas EnumEssenceData returns
// AAFRESULT_DATA_CORRUPT in that case.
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
    // The empty list must be caught here: n - 1 would wrap around to a huge index. With three
    // identifications the index asked for is 2, the one appended last.
    if (n == 0) return AAFRESULT_OBJECT_NOT_FOUND;
    return ElementAs(mH->file, o, kAAFPid_Header_IdentificationList, aafUInt32(n - 1), pp);
}
AAFRESULT IAAFHeader::CountIdentifications(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_Header_IdentificationList, p); }
// ElementAs checks both pp and the range, so an index equal to the count gives AAFRESULT_BADINDEX
// and a null result.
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
    o->SetAuid(kAAFPid_Header_OperationalPattern, pattern);
    return AAFRESULT_SUCCESS;
}

AAFRESULT IAAFContentStorage::CountMobs(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_ContentStorage_Mobs, p); }

// ---- identification --------------------------------------------------------------------------------------------
TEXT_GETTERS(IAAFIdentification, CompanyName, kAAFPid_Identification_CompanyName, false)
TEXT_GETTERS(IAAFIdentification, ProductName, kAAFPid_Identification_ProductName, false)
TEXT_GETTERS(IAAFIdentification, ProductVersionString, kAAFPid_Identification_ProductVersionString, false)
TEXT_GETTERS(IAAFIdentification, Platform, kAAFPid_Identification_Platform, false)
AAFRESULT IAAFIdentification::GetProductVersion(aafProductVersion_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_Identification_ProductVersion);
    // An absent version and one that fails to decode get different codes. In both cases *p is left
    // as it was, since it is filled only after decoding succeeds.
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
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

} // namespace aafstore
