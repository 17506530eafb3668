// The COM-style interfaces of the AAF layer.
//
// One interface object stands for one AAF object. Interfaces of objects follow the AAF class
// hierarchy (IAAFSourceClip derives from IAAFSourceReference, IAAFSegment, IAAFComponent and
// IAAFObject), so QueryInterface is a type test on the object's class; an object of a class this
// layer has no interface for answers as its nearest ancestor that has one, as the file's
// MetaDictionary gives the ancestry. The "2" interfaces are the same interfaces under a second id.
//
// Conventions of every call:
// - Results are 32-bit, negative on failure (AAFTypes.h). Out parameters get a new reference.
// - Text is UTF-16. `...BufLen` gives the size in bytes including the terminating NUL; the getters
//   take a byte size and fail with AAFRESULT_SMALLBUF when the text and its NUL do not fit, and
//   always deliver a terminated text.
// - An optional name that is absent (Mob Name, MobSlot SlotName) answers success and an empty
//   text; any other absent optional property answers AAFRESULT_PROP_NOT_PRESENT.
// - Index getters check the index and fail with AAFRESULT_BADINDEX.
// - Enumerations: mobs in the byte order of their stored MobIDs, properties in ascending pid
//   order, everything else in stored order. The end is AAFRESULT_NO_MORE_OBJECTS.
// - Setters that build new objects check what AAF requires (sequence lengths and transitions,
//   duplicate ids, sizes of indirect values); the object store below writes what it is given.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "AAFStore/AAFPtr.h"

namespace aafstore {

namespace detail {
// The handle types are incomplete in this header, so interfaces can hold pointers to them but
// cannot reach inside. Code that uses or deletes a handle has to sit where its full definition is
// visible.
struct ObjectHandle;   // one AAF object of an open file
struct DefHandle;      // one class, property or type definition of an open file
struct ValueHandle;    // one typed value
struct FileHandle;     // one open file
class Access;          // the implementation's access to the handles
} // namespace detail

// This is the layer's plain definition record, a different type from the reference-counted
// IAAFPropertyDef. IAAFProperty can start from it and make the interface later.
struct PropertyDef;
class IAAFObject; class IAAFHeader; class IAAFDictionary; class IAAFIdentification;
class IAAFMob; class IAAFMobSlot; class IAAFComponent; class IAAFSegment; class IAAFDataDef;
class IAAFSourceMob; class IAAFEssenceDescriptor; class IAAFLocator; class IAAFParameter;
class IAAFControlPoint; class IAAFOperationDef; class IAAFParameterDef; class IAAFCodecDef;
class IAAFContainerDef; class IAAFInterpolationDef; class IAAFClassDef; class IAAFPropertyDef;
class IAAFTypeDef; class IAAFProperty; class IAAFPropertyValue; class IAAFOperationGroup;
class IAAFEssenceData; class IAAFTimelineMobSlot; class IAAFVaryingValue; class IAAFTaggedValue;
class IAAFDefObject;

// ---- enumerators --------------------------------------------------------------------------------
// The elements as they were when the enumerator was made: held, or (for files opened for
// reading) made one at a time as the enumeration reaches them.
template <class T> class IEnumAAF final : public IUnknown {
public:
    using Maker = std::function<Ptr<T>(size_t)>;
    // Held mode: the finished list is moved into shared storage so that clones can walk the same
    // vector. mCount stays 0 here because Count takes the vector's size instead.
    explicit IEnumAAF(std::vector<Ptr<T>> items)
        : mItems(std::allocate_shared<std::vector<Ptr<T>>>(pool::Allocator<std::vector<Ptr<T>>>(), std::move(items))) {}
    // On-demand mode: make is called with an index below count when NextOne reaches it, and it may
    // answer an empty pointer for an element that cannot be delivered. The function object is
    // shared with clones, so anything it captured lives until the last of them is gone.
    IEnumAAF(size_t count, Maker make)
        : mCount(count), mMake(std::allocate_shared<Maker>(pool::Allocator<Maker>(), std::move(make))) {}
    // Delivers the next element that exists and passes over empty ones. With three positions of
    // which index 1 is empty, the first call gives element 0, the second tries 1 and gives 2, and
    // the third reports the end. The out pointer is cleared before the search, so it is null when
    // the end is reached.
    AAFRESULT NextOne(T** pp) {
        if (!pp) return AAFRESULT_NULL_PARAM;
        *pp = nullptr;
        // The loop ends because the position grows on each pass, and the position never goes
        // beyond Count, which Skip relies on.
        while (mPos < Count()) {
            // Whether mItems is set decides the mode. The local Ptr holds its own reference to the
            // element, which detach below hands to the caller without a release.
            Ptr<T> p = mItems ? (*mItems)[mPos] : (*mMake)(mPos);
            // The position moves on before the element is tested; otherwise an empty element would
            // be tried again without end.
            ++mPos;
            if (p) {
                *pp = p.detach();
                return AAFRESULT_SUCCESS;
            }
        }
        return AAFRESULT_NO_MORE_OBJECTS;
    }
    // Fills pp, which needs room for count pointers, and stops at the first failure. With 5
    // elements, position 3 and count 4, pp[0] and pp[1] are filled, pp[2] is set to null by the
    // failing NextOne, pp[3] is left untouched, and fetched is 2 with AAFRESULT_NO_MORE_OBJECTS.
    // The elements already delivered belong to the caller even though the result is a failure.
    AAFRESULT Next(aafUInt32 count, T** pp, aafUInt32* fetched) {
        if (!pp) return AAFRESULT_NULL_PARAM;
        // A count of 0 skips the loop, so n equals count and the call succeeds without delivering
        // anything, even at the end of the enumeration.
        aafUInt32 n = 0;
        while (n < count && NextOne(&pp[n]) == AAFRESULT_SUCCESS) ++n;
        // The fetched count is optional, but a caller that asks for more than one element needs it
        // to know how many entries to release after a short read.
        if (fetched) *fetched = n;
        return n == count ? AAFRESULT_SUCCESS : AAFRESULT_NO_MORE_OBJECTS;
    }
    // Moves over positions without making the elements, so an on-demand enumerator does no work
    // for what it skips. Empty elements count as positions here, although NextOne would pass over
    // them.
    AAFRESULT Skip(aafUInt32 count) {
        // The remaining number is compared instead of adding count to the position, so a very
        // large count cannot wrap. With 10 elements and position 7, Skip(3) lands on 10 and
        // succeeds, while Skip(4) also ends on 10 but answers AAFRESULT_NO_MORE_OBJECTS.
        if (Count() - mPos < count) { mPos = Count(); return AAFRESULT_NO_MORE_OBJECTS; }
        mPos += count;
        return AAFRESULT_SUCCESS;
    }
    // Elements are not cached, so after a reset an on-demand enumerator calls its maker again for
    // the same indexes. A caller should not expect the same interface pointers on a second pass.
    AAFRESULT Reset() { mPos = 0; return AAFRESULT_SUCCESS; }
    // The clone starts at the current position, not at the beginning, and from then on the two
    // move independently. Call Reset on the clone for a walk from the start.
    AAFRESULT Clone(IEnumAAF** pp) {
        if (!pp) return AAFRESULT_NULL_PARAM;
        auto* e = new IEnumAAF(*this);
        *pp = e;
        return AAFRESULT_SUCCESS;
    }
    // The total number of positions, not what remains after mPos. Empty elements are included, so
    // fewer interfaces than this may be delivered.
    size_t Count() const { return mItems ? mItems->size() : mCount; }

private:
    // Private, so a copy is made through Clone. The base is default-constructed on purpose: the
    // copy is a new object with a reference count of its own and must not take over the count of
    // its source. Only the shared pointers are copied, not the list or the maker.
    IEnumAAF(const IEnumAAF& o) : IUnknown(), mItems(o.mItems), mCount(o.mCount), mMake(o.mMake), mPos(o.mPos) {}
    // Set in held mode and null in on-demand mode; the other methods test this pointer to tell the
    // modes apart. The vector is not changed after construction, which is what lets clones share
    // it.
    std::shared_ptr<std::vector<Ptr<T>>> mItems;
    // Meaningful only while mItems is null.
    size_t mCount = 0;
    // Set in on-demand mode only, and called just when mItems is null, so one of the two pointers
    // has to be present whenever Count is above 0.
    std::shared_ptr<Maker> mMake;
    // Index of the next position to try, from 0 up to and including Count.
    size_t mPos = 0;
};
class IAAFTimelineMobSlot;
using IEnumAAFMobs = IEnumAAF<IAAFMob>;
using IEnumAAFMobSlots = IEnumAAF<IAAFMobSlot>;
using IEnumAAFComponents = IEnumAAF<IAAFComponent>;
using IEnumAAFSegments = IEnumAAF<IAAFSegment>;
using IEnumAAFParameters = IEnumAAF<IAAFParameter>;
using IEnumAAFControlPoints = IEnumAAF<IAAFControlPoint>;
using IEnumAAFLocators = IEnumAAF<IAAFLocator>;
using IEnumAAFIdentifications = IEnumAAF<IAAFIdentification>;
using IEnumAAFEssenceData = IEnumAAF<IAAFEssenceData>;
using IEnumAAFProperties = IEnumAAF<IAAFProperty>;
using IEnumAAFPropertyValues = IEnumAAF<IAAFPropertyValue>;
using IEnumAAFPropertyDefs = IEnumAAF<IAAFPropertyDef>;
using IEnumAAFDataDefs = IEnumAAF<IAAFDataDef>;
using IEnumAAFTaggedValues = IEnumAAF<IAAFTaggedValue>;

// ---- files ----------------------------------------------------------------------------------------
class IAAFFile final : public IUnknown {
public:
    // A reference to the interface id, so generic code can write T::kIID and get the id that
    // belongs to the static type. The CreateInstance and CreateMetaInstance templates of the
    // dictionary depend on this.
    static constexpr const aafIID_t& kIID = IID_IAAFFile;
    AAFRESULT GetHeader(IAAFHeader** ppHeader);
    // Writes the whole file (compound file, then the AAF signature in its header). Files opened
    // for reading answer AAFRESULT_WRONG_OPENMODE.
    AAFRESULT Save();
    // Why the last Save failed, in the store's words; empty when it did not fail.
    const std::string& GetSaveError() const { return mSaveError; }
    // Ends the file's use (without saving). Interfaces still held stay valid objects; GetHeader
    // and Save answer AAFRESULT_NOT_OPEN afterwards.
    AAFRESULT Close();
    // Sector size of the container: 4096 (default for new files) or 512.
    AAFRESULT GetSectorSize(aafUInt32* pSize);

    // The handle is shared, not taken over: interfaces of the file's objects keep the file alive
    // through their own handles, so releasing the IAAFFile does not pull the file away from under
    // them.
    explicit IAAFFile(std::shared_ptr<detail::FileHandle> f);
    ~IAAFFile() override;
protected:
    // Answers the address of the object as the interface iid. The result is an untyped pointer, so
    // it has to be converted to the requested interface class before it becomes void, or the
    // caller's cast would be wrong.
    void* CastTo(const aafIID_t& iid) override;
private:
    // Friendship is not inherited in C++, which is why the derived interfaces below repeat this
    // line.
    friend class detail::Access;
    std::shared_ptr<detail::FileHandle> mFile;
    // GetSaveError returns a reference to this member, so a caller that needs the text after
    // another Save or after releasing the file has to copy it.
    std::string mSaveError;
};

class IAAFPluginManager final : public IUnknown {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFPluginManager;
    // Kept so that callers written for the usual start-up sequence get a success; it changes no
    // state and can be called repeatedly or left out.
    AAFRESULT RegisterSharedPlugins() { return AAFRESULT_SUCCESS; } // no codecs here
    // The manager has no fields and needs no file, so it can be created before a file is opened.
    IAAFPluginManager() = default;
protected:
    void* CastTo(const aafIID_t& iid) override;
};

// ---- the object base ------------------------------------------------------------------------------
class IAAFObject : public IUnknown {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFObject;
    // The present properties, in ascending pid order.
    AAFRESULT GetProperties(IEnumAAFProperties** ppEnum);
    // Counts the properties present on this object, not those its class defines; optional ones
    // that are absent make the two differ.
    AAFRESULT CountProperties(aafUInt32* pCount);
    // The definition is the key. Get it from IAAFClassDef::LookupPropertyDef, which also searches
    // the ancestor classes, or from an IAAFProperty of the enumeration.
    AAFRESULT GetPropertyValue(IAAFPropertyDef* pPropDef, IAAFPropertyValue** ppValue);
    AAFRESULT SetPropertyValue(IAAFPropertyDef* pPropDef, IAAFPropertyValue* pValue);
    // Lets a caller tell an absent optional property from another failure beforehand. The answer
    // is in pResult; the return code only says whether the question could be answered.
    AAFRESULT IsPropertyPresent(IAAFPropertyDef* pPropDef, aafBoolean_t* pResult);
    AAFRESULT RemoveOptionalProperty(IAAFPropertyDef* pPropDef);
    // Gives the class definition, from which the property definitions and the ancestry can be
    // walked. GetClassID gives the bare id instead and needs no definition object.
    AAFRESULT GetDefinition(IAAFClassDef** ppClassDef);
    // IAAFHeader declares a method with the same name and parameters. Neither is declared virtual,
    // so the static type of the pointer decides which one runs.
    AAFRESULT GetDictionary(IAAFDictionary** ppDictionary);
    // The stored class id (may be a class this layer has no interface for).
    AAFRESULT GetClassID(aafUID_t* pClassID);

    // Takes ownership of h, so a handle must be given to a single interface object; a second owner
    // would release it again. Derived interfaces inherit this constructor with their using lines
    // and add no set-up of their own.
    explicit IAAFObject(detail::ObjectHandle* h); // made by the layer only
    // Defined outside the header because ObjectHandle is incomplete here, and deleting a pointer
    // to an incomplete class would not run its destructor properly.
    ~IAAFObject() override;
protected:
    // The derived object interfaces do not override this, so this one function has to answer for
    // the whole object hierarchy. A new interface class therefore needs an entry in its
    // implementation as well as a kIID, or QueryInterface cannot reach it.
    void* CastTo(const aafIID_t& iid) override;
    friend class detail::Access;
    // The derived interfaces add no fields, so this pointer is the complete state of an object
    // interface. Anything an object has to remember belongs behind the handle, where other
    // interfaces of the same object could see it too.
    detail::ObjectHandle* mH; // owned; the handle keeps its file alive
};

// ---- header, identification, content ----------------------------------------------------------------
class IAAFHeader : public IAAFObject {
public:
    // Each interface declares its own kIID. If one left it out, T::kIID would still compile but
    // name the base interface's id, and a typed create call would then ask for the wrong
    // interface.
    static constexpr const aafIID_t& kIID = IID_IAAFHeader;
    // Hides the IAAFObject method of the same name for callers that hold an IAAFHeader pointer.
    AAFRESULT GetDictionary(IAAFDictionary** ppDictionary);
    AAFRESULT GetMobs(aafSearchCrit_t* pSearchCriteria, IEnumAAFMobs** ppEnum); // null: all mobs
    // Counts mobs of one kind, while IAAFContentStorage::CountMobs takes no kind.
    AAFRESULT CountMobs(aafMobKind_t mobKind, aafNumSlots_t* pResult);
    AAFRESULT LookupMob(const aafMobID_t& mobID, IAAFMob** ppMob);       // AAFRESULT_MOB_NOT_FOUND
    // Set the final MobID before this call: it is checked against the mobs already there, and
    // IAAFMob::SetMobID is refused afterwards.
    AAFRESULT AddMob(IAAFMob* pMob);                                     // DUPLICATE_MOBID
    // Essence data is found by the MobID of the file source mob it belongs to, the same id that
    // IAAFEssenceData::GetFileMobID answers; it has no id of its own in this interface.
    AAFRESULT LookupEssenceData(const aafMobID_t& fileMobID, IAAFEssenceData** ppEssenceData);
    // The file mob's id is the key for the duplicate check, so IAAFEssenceData::Initialize has to
    // come first. One file mob can have one essence data object.
    AAFRESULT AddEssenceData(IAAFEssenceData* pEssenceData);             // DUPLICATE_ESSENCE
    AAFRESULT CountEssenceData(aafUInt32* pResult);
    AAFRESULT EnumEssenceData(IEnumAAFEssenceData** ppEnum);
    AAFRESULT GetLastIdentification(IAAFIdentification** ppIdentification);
    AAFRESULT CountIdentifications(aafUInt32* pResult);
    // The index runs from 0 to CountIdentifications minus 1, in stored order.
    AAFRESULT GetIdentificationAt(aafUInt32 index, IAAFIdentification** ppIdentification);
    AAFRESULT GetIdentifications(IEnumAAFIdentifications** ppEnum);
    // IAAFHeader2
    AAFRESULT GetOperationalPattern(aafUID_t* pPattern);
    AAFRESULT SetOperationalPattern(const aafUID_t& pattern);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};
using IAAFHeader2 = IAAFHeader;

class IAAFIdentification : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFIdentification;
    // Usual text protocol: ask for the size, provide that many bytes, then call the getter. A
    // three-character name needs (3 + 1) * 2 = 8 bytes, so a bufSize of 8 succeeds and 6 gives
    // AAFRESULT_SMALLBUF.
    AAFRESULT GetCompanyNameBufLen(aafUInt32* pBufSize);
    // bufSize counts bytes, not characters. For an array of 64 aafCharacter pass 128; passing 64
    // would limit the text to 31 characters and the NUL.
    AAFRESULT GetCompanyName(aafCharacter* pName, aafUInt32 bufSize);
    AAFRESULT GetProductNameBufLen(aafUInt32* pBufSize);
    AAFRESULT GetProductName(aafCharacter* pName, aafUInt32 bufSize);
    // The version as text. GetProductVersion fills a structure instead, which is the form to use
    // for comparing versions.
    AAFRESULT GetProductVersionStringBufLen(aafUInt32* pBufSize);
    AAFRESULT GetProductVersionString(aafCharacter* pVersion, aafUInt32 bufSize);
    AAFRESULT GetPlatformBufLen(aafUInt32* pBufSize);
    AAFRESULT GetPlatform(aafCharacter* pPlatform, aafUInt32 bufSize);
    AAFRESULT GetProductVersion(aafProductVersion_t* pVersion);
    AAFRESULT GetProductID(aafUID_t* pProductID);
    AAFRESULT GetDate(aafTimeStamp_t* pTimestamp);
    AAFRESULT GetGenerationID(aafUID_t* pGeneration);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// ---- definitions ---------------------------------------------------------------------------------------
class IAAFDefObject : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFDefObject;
    // Gives a new definition the id under which the dictionary's Lookup calls find it, so call it
    // between CreateInstance and the matching Register call. The data, operation, codec, container
    // and interpolation definitions use this method as it is.
    AAFRESULT Initialize(const aafUID_t& id, const aafCharacter* pName, const aafCharacter* pDescription = nullptr);
    AAFRESULT GetAUID(aafUID_t* pAuid);
    AAFRESULT SetName(const aafCharacter* pName);
    AAFRESULT GetNameBufLen(aafUInt32* pBufSize);
    AAFRESULT GetName(aafCharacter* pName, aafUInt32 bufSize);
    AAFRESULT SetDescription(const aafCharacter* pDescription);
    // A missing description is not treated like a missing mob name: by the file's convention it
    // answers AAFRESULT_PROP_NOT_PRESENT rather than the size of an empty text.
    AAFRESULT GetDescriptionBufLen(aafUInt32* pBufSize);
    AAFRESULT GetDescription(aafCharacter* pDescription, aafUInt32 bufSize);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

class IAAFDataDef : public IAAFDefObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFDataDef;
    // Picture: Picture or LegacyPicture only. Sound: Sound or LegacySound. Timecode: Timecode or
    // LegacyTimecode.
    AAFRESULT IsPictureKind(aafBoolean_t* bIsPictureKind);
    // In these kind tests a negative answer is still a success. Check the return code first and
    // then the out value; testing the return code alone would take every definition for a match.
    AAFRESULT IsMatteKind(aafBoolean_t* bIsMatteKind);
    AAFRESULT IsPictureWithMatteKind(aafBoolean_t* bIsPictureWithMatteKind);
    AAFRESULT IsSoundKind(aafBoolean_t* bIsSoundKind);
    AAFRESULT IsDataKind(aafBoolean_t* bIsDataKind);
    AAFRESULT IsEdgecodeKind(aafBoolean_t* bIsEdgecodeKind);
    AAFRESULT IsTimecodeKind(aafBoolean_t* bIsTimecodeKind); // IAAFDataDef2
    AAFRESULT IsDescriptiveMetadataKind(aafBoolean_t* bIsDescriptiveMetadataKind);
    AAFRESULT IsDataDefOf(IAAFDataDef* pDataDef, aafBoolean_t* bIsDataDefOf);
    // Legacy and current picture, sound and timecode convert into each other.
    AAFRESULT DoesDataDefConvertTo(IAAFDataDef* pDataDef, aafBoolean_t* bDoesConvertTo);
public:
    using IAAFDefObject::IAAFDefObject;
    friend class detail::Access;
};
using IAAFDataDef2 = IAAFDataDef;

// Ties a parameter id to a value type. IAAFConstantValue and IAAFVaryingValue are initialised with
// this definition and no separate type, so the type given here decides how their value bytes are
// read and what size they must have.
class IAAFParameterDef : public IAAFDefObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFParameterDef;
    // Hides the shorter Initialize of IAAFDefObject, so a caller with an IAAFParameterDef pointer
    // cannot leave out the type by mistake.
    AAFRESULT Initialize(const aafUID_t& id, const aafCharacter* pName, const aafCharacter* pDescription, IAAFTypeDef* pType);
    AAFRESULT GetTypeDefinition(IAAFTypeDef** ppTypeDef);
    AAFRESULT SetDisplayUnits(const aafCharacter* pDisplayUnits);
    AAFRESULT GetDisplayUnitsBufLen(aafUInt32* pBufSize);
    AAFRESULT GetDisplayUnits(aafCharacter* pDisplayUnits, aafUInt32 bufSize);
public:
    using IAAFDefObject::IAAFDefObject;
    friend class detail::Access;
};

// Describes a kind of effect once for the whole file; the single uses of it are IAAFOperationGroup
// objects that refer to this definition. A change here therefore affects all groups that refer to
// it.
class IAAFOperationDef : public IAAFDefObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFOperationDef;
    AAFRESULT GetDataDef(IAAFDataDef** ppDataDef);
    // The definition passed is normally one from IAAFDictionary::LookupDataDef, so that the
    // reference resolves inside the file.
    AAFRESULT SetDataDef(IAAFDataDef* pDataDef);
    AAFRESULT IsTimeWarp(aafBoolean_t* bIsTimeWarp);
    AAFRESULT SetIsTimeWarp(aafBoolean_t isTimeWarp);
    AAFRESULT GetNumberInputs(aafInt32* pNumberInputs);
    AAFRESULT SetNumberInputs(aafInt32 numberInputs);
    AAFRESULT GetBypass(aafUInt32* pBypassTrack);
    AAFRESULT SetBypass(aafUInt32 bypassTrack);
    AAFRESULT GetCategory(aafUID_t* pCategory);
    AAFRESULT SetCategory(const aafUID_t& category);
    AAFRESULT AddParameterDef(IAAFParameterDef* pParameterDef);
    AAFRESULT CountParametersDefs(aafUInt32* pResult);
public:
    using IAAFDefObject::IAAFDefObject;
    friend class detail::Access;
};

class IAAFCodecDef : public IAAFDefObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFCodecDef;
    // Takes a class definition, as IAAFDictionary::LookupClassDef gives it, and not a descriptor
    // object: it names the class of descriptor that goes with the codec.
    AAFRESULT SetFileDescriptorClass(IAAFClassDef* pClass);
    AAFRESULT GetFileDescriptorClass(IAAFClassDef** ppClass);
    // Adds one kind to a list, so a codec that handles picture and sound needs two calls.
    // IsEssenceKindSupported then tests a definition against that list.
    AAFRESULT AddEssenceKind(IAAFDataDef* pEssenceKind);
    AAFRESULT CountEssenceKinds(aafUInt32* pResult);
    AAFRESULT IsEssenceKindSupported(IAAFDataDef* pEssenceKind, aafBoolean_t* pIsSupported);
public:
    using IAAFDefObject::IAAFDefObject;
    friend class detail::Access;
};

// Adds no calls to IAAFDefObject. The separate type keeps container definitions apart at compile
// time and gives QueryInterface something to test for.
class IAAFContainerDef : public IAAFDefObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFContainerDef;
public:
    using IAAFDefObject::IAAFDefObject;
    friend class detail::Access;
};

// Names how values between two control points are computed. The layer carries the reference, and
// the interface offers no call that computes such a value.
class IAAFInterpolationDef : public IAAFDefObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFInterpolationDef;
public:
    using IAAFDefObject::IAAFDefObject;
    friend class detail::Access;
};

// ---- dictionary ------------------------------------------------------------------------------------------
class IAAFDictionary : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFDictionary;
    // A new object of a concrete class, not yet in the file: attach it with AddMob, AppendSlot,
    // SetSegment and so on. Abstract classes answer AAFRESULT_ABSTRACT_CLASS.
    AAFRESULT CreateInstance(const aafUID_t& classId, const aafIID_t& iid, IUnknown** ppNewObject);
    // Takes the id from T, so the interface asked for and the pointer type cannot disagree as they
    // could with a hand-written iid. The cast stores the result through an IUnknown** and so
    // relies on T being derived from IUnknown by single inheritance, with both at the same
    // address; a second base class placed first would break it.
    template <class T> AAFRESULT CreateInstance(const aafUID_t& classId, T** pp) {
        return CreateInstance(classId, T::kIID, reinterpret_cast<IUnknown**>(pp));
    }
    // A new class, property or type definition (kAAFClassID_TypeDefinitionFixedArray ...), to be
    // initialised and then registered.
    AAFRESULT CreateMetaInstance(const aafUID_t& classId, const aafIID_t& iid, IUnknown** ppMetaObject);
    // Same scheme for definitions. T should be a class derived from IAAFMetaDefinition that fits
    // classId; the compiler does not check that pairing, so a mismatch shows up as a failing
    // result at run time.
    template <class T> AAFRESULT CreateMetaInstance(const aafUID_t& classId, T** pp) {
        return CreateMetaInstance(classId, T::kIID, reinterpret_cast<IUnknown**>(pp));
    }

    AAFRESULT LookupClassDef(const aafUID_t& classId, IAAFClassDef** ppClassDef);
    // A new class is initialised with its parent's definition, so define and register classes from
    // the ancestor downwards.
    AAFRESULT RegisterClassDef(IAAFClassDef* pClassDef);
    AAFRESULT LookupTypeDef(const aafUID_t& typeId, IAAFTypeDef** ppTypeDef);
    // Array types are initialised with an element type, so the element type has to exist before
    // the array type that uses it.
    AAFRESULT RegisterTypeDef(IAAFTypeDef* pTypeDef);
    // Data and container definitions of the built-in tables are added to the file's Dictionary
    // the first time they are looked up, so references to them resolve inside the file.
    AAFRESULT LookupDataDef(const aafUID_t& dataDefId, IAAFDataDef** ppDataDef);
    AAFRESULT RegisterDataDef(IAAFDataDef* pDataDef);
    // Because looking up a built-in definition can add it to the Dictionary, this number may rise
    // by one after a mere LookupDataDef. Do not keep it across lookups as a loop limit.
    AAFRESULT CountDataDefs(aafUInt32* pResult);
    // The enumerator shows the list as it was at this call, so definitions registered or added by
    // a lookup during the walk do not disturb it and do not appear in it.
    AAFRESULT GetDataDefs(IEnumAAFDataDefs** ppEnum);
    AAFRESULT LookupContainerDef(const aafUID_t& containerId, IAAFContainerDef** ppContainerDef);
    AAFRESULT RegisterContainerDef(IAAFContainerDef* pContainerDef);
    AAFRESULT LookupOperationDef(const aafUID_t& operationId, IAAFOperationDef** ppOperationDef);
    // The order is CreateInstance, Initialize with the id, then this call. LookupOperationDef
    // searches by that id, so a definition registered without one could not be found again.
    AAFRESULT RegisterOperationDef(IAAFOperationDef* pOperationDef);
    AAFRESULT CountOperationDefs(aafUInt32* pResult);
    AAFRESULT LookupParameterDef(const aafUID_t& parameterId, IAAFParameterDef** ppParameterDef);
    AAFRESULT RegisterParameterDef(IAAFParameterDef* pParameterDef);
    AAFRESULT CountParameterDefs(aafUInt32* pResult);
    AAFRESULT LookupCodecDef(const aafUID_t& codecId, IAAFCodecDef** ppCodecDef);
    AAFRESULT RegisterCodecDef(IAAFCodecDef* pCodecDef);
    AAFRESULT CountCodecDefs(aafUInt32* pResult);
    AAFRESULT LookupInterpolationDef(const aafUID_t& interpolationId, IAAFInterpolationDef** ppInterpolationDef);
    AAFRESULT RegisterInterpolationDef(IAAFInterpolationDef* pInterpolationDef);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// ---- meta definitions (classes, properties, types) -----------------------------------------------------------
class IAAFMetaDefinition : public IUnknown {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFMetaDefinition;
    // The AUID identifies a definition across files; a property's local id from GetLocalID belongs
    // to one file.
    AAFRESULT GetAUID(aafUID_t* pAuid);
    AAFRESULT GetNameBufLen(aafUInt32* pBufSize);
    AAFRESULT GetName(aafCharacter* pName, aafUInt32 bufSize);
    AAFRESULT GetDescriptionBufLen(aafUInt32* pBufSize);
    AAFRESULT GetDescription(aafCharacter* pDescription, aafUInt32 bufSize);
    // The description can be changed, but there is no call to change the name or the id, which are
    // given when the definition is initialised or registered.
    AAFRESULT SetDescription(const aafCharacter* pDescription);

    // Wraps a DefHandle and not an ObjectHandle: definitions are not IAAFObject interfaces, so the
    // generic property calls are not available on them.
    explicit IAAFMetaDefinition(detail::DefHandle* h); // made by the layer only
    ~IAAFMetaDefinition() override;
protected:
    // Answers for class, property and type definitions together, since the derived interfaces
    // declare no override. A new type interface has to be handled in its implementation.
    void* CastTo(const aafIID_t& iid) override;
    friend class detail::Access;
    detail::DefHandle* mH; // owned
};

// The entry point for working with properties generically: it leads from a class to its property
// definitions, which IAAFObject takes as keys for reading and writing values.
class IAAFClassDef : public IAAFMetaDefinition {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFClassDef;
    // The parent is given as a definition object, so it must be looked up or created first.
    // isConcrete set to false makes a class that serves as an ancestor and cannot be instantiated.
    AAFRESULT Initialize(const aafUID_t& classId, IAAFClassDef* pParentClass, const aafCharacter* pName, aafBoolean_t isConcrete);
    // A loop that climbs the ancestry must stop on IsRoot. Waiting for a null parent would go
    // round forever at the root.
    AAFRESULT GetParent(IAAFClassDef** ppParentClass); // a root class answers itself
    AAFRESULT IsConcrete(aafBoolean_t* pResult);
    AAFRESULT IsRoot(aafBoolean_t* pResult);
    // For the number of properties an object of this class may carry, add up the counts while
    // walking through GetParent to the root.
    AAFRESULT CountPropertyDefs(aafUInt32* pCount);                        // this class's own
    AAFRESULT GetPropertyDefs(IEnumAAFPropertyDefs** ppEnum);              // this class's own
    // Searches this class and then its ancestors.
    AAFRESULT LookupPropertyDef(const aafUID_t& propertyId, IAAFPropertyDef** ppPropDef);
    // Adds an optional extension property with a dynamic pid (handed out downwards from 0xFFFF).
    // A property already defined with the same id answers AAFRESULT_PROPERTY_DUPLICATE.
    AAFRESULT RegisterOptionalPropertyDef(const aafUID_t& propertyId, const aafCharacter* pName,
                                          IAAFTypeDef* pTypeDef, IAAFPropertyDef** ppPropDef);
    // The class is the one this definition stands for, so just the interface is named. IsConcrete
    // tells beforehand whether an instance can be made.
    AAFRESULT CreateInstance(const aafIID_t& iid, IUnknown** ppObject);
public:
    using IAAFMetaDefinition::IAAFMetaDefinition;
    friend class detail::Access;
};

// The key for IAAFObject::GetPropertyValue and its companions. It describes the property in
// general and holds no value of a particular object.
class IAAFPropertyDef : public IAAFMetaDefinition {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFPropertyDef;
    AAFRESULT GetTypeDef(IAAFTypeDef** ppTypeDef);
    // RemoveOptionalProperty is meant for properties that answer true here; the others are
    // required by their class.
    AAFRESULT GetIsOptional(aafBoolean_t* pIsOptional);
    AAFRESULT GetIsUniqueIdentifier(aafBoolean_t* pIsUniqueIdentifier);
    // Extension properties get their pid in order of registration, for example 0xFFFF for one and
    // 0xFFFE for the next. Another file may register them the other way round, so do not store a
    // pid for use with a different file; keep the AUID.
    AAFRESULT GetLocalID(aafPropertyID_t* pPid); // the pid in this file
public:
    using IAAFMetaDefinition::IAAFMetaDefinition;
    friend class detail::Access;
};

// The common base of the type interfaces. The concrete ones below do the reading and building of
// values: a value is passed to the interface of its type, together with a buffer or an index.
class IAAFTypeDef : public IAAFMetaDefinition {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDef;
    // Tells which concrete interface to ask for with QueryInterface. Check it before choosing a
    // reader, since a property can have an integer, a record, a rename of either, and so on.
    AAFRESULT GetTypeCategory(eAAFTypeCategory_t* pTid);
public:
    using IAAFMetaDefinition::IAAFMetaDefinition;
    friend class detail::Access;
};

// Widening follows the type's sign. A stored 16-bit 0xFFFE read with valSize 4 becomes 0xFFFFFFFE,
// which is -2, when the type is signed, and 0x0000FFFE, which is 65534, when it is unsigned.
// Reading the same value with valSize 1 is refused, because it is smaller than the type.
class IAAFTypeDefInt : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefInt;
    // intSize is in bytes, so a 32-bit integer type is made with 4, not 32.
    AAFRESULT Initialize(const aafUID_t& id, aafUInt8 intSize, aafBoolean_t isSigned, const aafCharacter* pName);
    AAFRESULT CreateValue(const void* pVal, aafUInt32 valSize, IAAFPropertyValue** ppPropVal);
    // valSize 1, 2, 4 or 8 and at least the type's size: the value sign-extended (signed) or
    // zero-filled (unsigned) to valSize. Enumeration values are accepted too.
    AAFRESULT GetInteger(IAAFPropertyValue* pPropVal, void* pVal, aafUInt32 valSize);
    AAFRESULT SetInteger(IAAFPropertyValue* pPropVal, const void* pVal, aafUInt32 valSize);
    AAFRESULT GetSize(aafUInt32* pSize);
    // Needed to pick the right C type for the result of GetInteger, since the buffer alone does
    // not show whether the top bit is a sign.
    AAFRESULT IsSigned(aafBoolean_t* pSigned);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// Reads a single UTF-16 unit, which is why GetCharacter takes no buffer size. Text is handled by
// IAAFTypeDefString.
class IAAFTypeDefCharacter : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefCharacter;
    AAFRESULT GetCharacter(IAAFPropertyValue* pPropVal, aafCharacter* pCharacter);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

class IAAFTypeDefString : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefString;
    AAFRESULT GetType(IAAFTypeDef** ppTypeDef); // the element type (Character)
    // For the text "ab" stored with its NUL this gives 3, and GetElements then needs 3 * 2 = 6
    // bytes. When no NUL was stored the answer is 2, so use the count to find the end of the
    // copied elements instead of searching for a terminator.
    AAFRESULT GetCount(IAAFPropertyValue* pPropVal, aafUInt32* pCount); // elements, NUL included if stored
    // Copies the elements into pBuffer (bufferSize bytes); SMALLBUF when they do not fit.
    AAFRESULT GetElements(IAAFPropertyValue* pPropVal, aafMemPtr_t pBuffer, aafUInt32 bufferSize);
    // A value from text (the NUL is added when missing); size in bytes.
    AAFRESULT CreateValueFromCString(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** ppPropVal);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// An indirect value carries its own type next to its data, so the type definition alone does not
// tell how to read it. Ask for GetActualType and GetActualSize first, and then take the bytes with
// GetActualData or a typed value with GetActualValue.
class IAAFTypeDefIndirect : public IAAFTypeDef {
public:
    // IAAFTypeDefOpaque is an alias of this class, so T::kIID gives this same id for both names.
    // GetTypeCategory is the way to tell the two kinds of type apart.
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefIndirect;
    AAFRESULT CreateValueFromActualData(IAAFTypeDef* pActualType, const void* pInitData,
                                        aafUInt32 initDataSize, IAAFPropertyValue** ppIndirectPropVal);
    // The result is a value of the actual type, ready to be passed to that type's own interface;
    // the indirect value itself would not fit there.
    AAFRESULT GetActualValue(IAAFPropertyValue* pIndirectPropVal, IAAFPropertyValue** ppActualPropVal);
    AAFRESULT GetActualSize(IAAFPropertyValue* pIndirectPropVal, aafUInt32* pActualSize);
    AAFRESULT GetActualType(IAAFPropertyValue* pIndirectPropVal, IAAFTypeDef** ppActualType);
    AAFRESULT GetActualData(IAAFPropertyValue* pIndirectPropVal, aafMemPtr_t pData, aafUInt32 dataSize);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};
using IAAFTypeDefOpaque = IAAFTypeDefIndirect;

class IAAFTypeDefVariableArray : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefVariableArray;
    AAFRESULT Initialize(const aafUID_t& id, IAAFTypeDef* pElementType, const aafCharacter* pName);
    AAFRESULT GetType(IAAFTypeDef** ppTypeDef); // the element type
    // The length belongs to the value and differs between two values of the same type, so the
    // value has to be passed. The fixed array's GetCount needs none.
    AAFRESULT GetCount(IAAFPropertyValue* pPropVal, aafUInt32* pCount);
    AAFRESULT GetElementValue(IAAFPropertyValue* pPropVal, aafUInt32 index, IAAFPropertyValue** ppOutPropVal);
    AAFRESULT GetElements(IAAFPropertyValue* pPropVal, IEnumAAFPropertyValues** ppEnum);
    // Start for building an array piece by piece: create the empty value, call AppendElement for
    // each member, then store the result with SetPropertyValue.
    AAFRESULT CreateEmptyValue(IAAFPropertyValue** ppPropVal);
    AAFRESULT AppendElement(IAAFPropertyValue* pInPropVal, IAAFPropertyValue* pMemberPropVal);
    // initDataSize is in bytes, so three 4-byte elements are passed with 12 and give an array
    // whose count is 3.
    AAFRESULT CreateValueFromCArray(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** ppPropVal);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

class IAAFTypeDefFixedArray : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefFixedArray;
    // nElements becomes part of the type. Arrays of another length need another type definition
    // with its own id.
    AAFRESULT Initialize(const aafUID_t& id, IAAFTypeDef* pElementType, aafUInt32 nElements, const aafCharacter* pName);
    AAFRESULT GetType(IAAFTypeDef** ppTypeDef);
    // Comes from the type alone and is the same for all values of it.
    AAFRESULT GetCount(aafUInt32* pCount);
    AAFRESULT GetElementValue(IAAFPropertyValue* pPropVal, aafUInt32 index, IAAFPropertyValue** ppOutPropVal);
    AAFRESULT CreateValueFromCArray(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** ppPropVal);
    // The buffer has to take the whole array: for 4 elements of 2 bytes that is 8.
    AAFRESULT GetCArray(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// A set has no index getter, because position carries no meaning in it. Walk it with GetElements,
// and do not rely on the order for identity.
class IAAFTypeDefSet : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefSet;
    AAFRESULT GetElementType(IAAFTypeDef** ppTypeDef);
    AAFRESULT GetCount(IAAFPropertyValue* pSetPropVal, aafUInt32* pCount);
    AAFRESULT GetElements(IAAFPropertyValue* pSetPropVal, IEnumAAFPropertyValues** ppEnum);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

class IAAFTypeDefRecord : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefRecord;
    // The number of members of the type, which bounds the index in the member calls and in
    // GetValue. It needs no value, since a record's layout is fixed.
    AAFRESULT GetCount(aafUInt32* pCount);
    AAFRESULT GetMemberType(aafUInt32 index, IAAFTypeDef** ppTypeDef);
    AAFRESULT GetMemberNameBufLen(aafUInt32 index, aafUInt32* pBufSize);
    AAFRESULT GetMemberName(aafUInt32 index, aafCharacter* pName, aafUInt32 bufSize);
    // Gives one member as a value of its own type. For a rational, index 0 is the numerator and
    // index 1 the denominator, each to be read through the integer type interface.
    AAFRESULT GetValue(IAAFPropertyValue* pInPropVal, aafUInt32 index, IAAFPropertyValue** ppOutPropVal);
    // The packed little-endian member bytes (on this host the same as aafUID_t, aafRational_t...).
    AAFRESULT CreateValueFromStruct(const void* pInitData, aafUInt32 initDataSize, IAAFPropertyValue** ppPropVal);
    // Gives the same packed layout that CreateValueFromStruct takes. A record of an 8-bit and a
    // 32-bit member occupies 5 bytes here, whereas the matching C struct is usually 8 with
    // padding, so such a struct cannot be used as the buffer directly.
    AAFRESULT GetStruct(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// A type that is another type under a new name. To read such a value, unwrap it with GetBaseValue
// and look at the category again; the base can itself be a rename, so this is best done in a loop.
class IAAFTypeDefRename : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefRename;
    AAFRESULT GetBaseType(IAAFTypeDef** ppBaseType);
    AAFRESULT GetBaseValue(IAAFPropertyValue* pInPropVal, IAAFPropertyValue** ppOutPropVal);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// Stores an integer but gives the permitted values names. Elements are listed by index, and the
// value is looked up from it.
class IAAFTypeDefEnum : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefEnum;
    AAFRESULT GetElementType(IAAFTypeDef** ppTypeDef);
    AAFRESULT GetIntegerValue(IAAFPropertyValue* pPropValue, aafInt64* pValueOut);
    AAFRESULT CreateValueFromInteger(aafInt64 value, IAAFPropertyValue** ppPropVal);
    AAFRESULT CountElements(aafUInt32* pCount);
    // The index is a position in the list and not the value: an enumeration whose first element
    // stands for 5 answers 5 for index 0. Comparing a result of GetIntegerValue with an index
    // would be wrong for such a type.
    AAFRESULT GetElementValue(aafUInt32 index, aafInt64* pOutValue);
    // The size is in bytes with the NUL, as for the other names, so it can be passed on as bufSize
    // of GetElementName.
    AAFRESULT GetElementNameBufLen(aafUInt32 index, aafUInt32* pLen);
    AAFRESULT GetElementName(aafUInt32 index, aafCharacter* pOutValue, aafUInt32 bufSize);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// Like IAAFTypeDefEnum, but the values are AUIDs instead of integers. This interface has no call
// for element names, so elements are identified by their AUID.
class IAAFTypeDefExtEnum : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefExtEnum;
    AAFRESULT GetAUIDValue(IAAFPropertyValue* pPropValue, aafUID_t* pValueOut);
    AAFRESULT CreateValueFromAUID(const aafUID_t& value, IAAFPropertyValue** ppPropVal);
    AAFRESULT CountElements(aafUInt32* pCount);
    AAFRESULT GetElementValue(aafUInt32 index, aafUID_t* pOutValue);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

class IAAFTypeDefStream : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefStream;
    // The size is 64-bit while Read takes a 32-bit length, so a large stream has to be read in
    // several pieces.
    AAFRESULT GetSize(IAAFPropertyValue* pStreamPropertyValue, aafInt64* pSize);
    // bytesRead tells how much of pData is filled; do not assume it equals dataSize. There is no
    // call here to move within the stream; IAAFEssenceData offers SetPosition for essence.
    AAFRESULT Read(IAAFPropertyValue* pStreamPropertyValue, aafUInt32 dataSize, aafMemPtr_t pData, aafUInt32* bytesRead);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};

// Turns a property value into the object it refers to, so that a generic walk can descend from one
// object to the next. Follow strong references for such a walk; following weak ones as well would
// visit definitions repeatedly and could run in circles.
class IAAFTypeDefObjectRef : public IAAFTypeDef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefObjectRef;
    // The class the reference is declared for. The object found may belong to a derived class, so
    // ask the object itself for its definition when the exact class matters.
    AAFRESULT GetObjectType(IAAFClassDef** ppObjType);
    // The referenced object as the interface iid (strong references, and weak references that
    // resolve in the file).
    AAFRESULT GetObject(IAAFPropertyValue* pPropVal, const aafIID_t& iid, IUnknown** ppObject);
    AAFRESULT CreateValue(IUnknown* pObj, IAAFPropertyValue** ppPropVal);
public:
    using IAAFTypeDef::IAAFTypeDef;
    friend class detail::Access;
};
// A strong reference contains its target: the object belongs to the one that refers to it. It adds
// no calls of its own, and the type serves to tell it from a weak one.
class IAAFTypeDefStrongObjRef : public IAAFTypeDefObjectRef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefStrongObjRef;
public:
    using IAAFTypeDefObjectRef::IAAFTypeDefObjectRef;
    friend class detail::Access;
};
// A weak reference points to an object that is owned elsewhere in the file, such as a definition
// in the Dictionary, so it may fail to resolve.
class IAAFTypeDefWeakObjRef : public IAAFTypeDefObjectRef {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTypeDefWeakObjRef;
public:
    using IAAFTypeDefObjectRef::IAAFTypeDefObjectRef;
    friend class detail::Access;
};

// ---- generic property access -------------------------------------------------------------------------------------
class IAAFPropertyValue final : public IUnknown {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFPropertyValue;
    // Reading a value starts here: take its type, choose the concrete type interface by category,
    // and pass this value back to that interface. The value itself has no call that gives out its
    // data.
    AAFRESULT GetType(IAAFTypeDef** ppTypeDef);
    AAFRESULT IsDefinedType(aafBoolean_t* pIsDefined);

    // Takes ownership of the handle, as the object interfaces do.
    explicit IAAFPropertyValue(detail::ValueHandle* h);
    ~IAAFPropertyValue() override;
protected:
    void* CastTo(const aafIID_t& iid) override;
private:
    friend class detail::Access;
    detail::ValueHandle* mH; // owned
};

// One pair of definition and value, as delivered by IAAFObject::GetProperties.
class IAAFProperty final : public IUnknown {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFProperty;
    AAFRESULT GetDefinition(IAAFPropertyDef** ppPropDef);
    AAFRESULT GetValue(IAAFPropertyValue** ppValue);

    // For callers that already have the definition's interface; mDefToWrap keeps its null default
    // and nothing has to be made later.
    IAAFProperty(Ptr<IAAFPropertyDef> def, Ptr<IAAFPropertyValue> value);
    // The definition's interface made when first asked for (a walk of values needs none).
    IAAFProperty(const PropertyDef* def, Ptr<IAAFPropertyValue> value);
protected:
    void* CastTo(const aafIID_t& iid) override;
private:
    // Empty at first when the object was built from a plain PropertyDef, until GetDefinition is
    // asked, so other code must go through that method rather than read this field.
    Ptr<IAAFPropertyDef> mDef;
    // A plain pointer that does not keep the definition alive by itself. It has to remain valid
    // until GetDefinition has wrapped it.
    const PropertyDef* mDefToWrap = nullptr;
    Ptr<IAAFPropertyValue> mValue;
};

// ---- mobs and slots -----------------------------------------------------------------------------------------------
class IAAFMob : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFMob;
    AAFRESULT GetMobID(aafMobID_t* pMobID);
    AAFRESULT SetMobID(const aafMobID_t& mobID); // refused once the mob is in a file's content
    AAFRESULT SetName(const aafCharacter* pName);
    AAFRESULT GetNameBufLen(aafUInt32* pBufSize);  // an absent name: 2 (the NUL)
    AAFRESULT GetName(aafCharacter* pName, aafUInt32 bufSize);
    // Bounds the index of GetSlotAt. It has nothing to do with the highest slot id, which can be
    // larger.
    AAFRESULT CountSlots(aafNumSlots_t* pNumSlots);
    AAFRESULT GetSlots(IEnumAAFMobSlots** ppEnum);
    // The index is the stored position, not the slot id. In a mob whose two slots have the ids 10
    // and 20, GetSlotAt(1) and LookupSlot(20) give the same slot, while GetSlotAt(20) fails with
    // AAFRESULT_BADINDEX.
    AAFRESULT GetSlotAt(aafUInt32 index, IAAFMobSlot** ppSlot);
    // Use this to follow a source clip: the reference names a slot by id, and ids stay valid when
    // positions shift.
    AAFRESULT LookupSlot(aafSlotID_t slotId, IAAFMobSlot** ppSlot);
    // Give the slot its id before appending, because duplicate ids within a mob are checked when
    // the slot is attached.
    AAFRESULT AppendSlot(IAAFMobSlot* pSlot);
    // Does in one call what otherwise takes a new slot with its edit rate, segment, id, name and
    // origin set, followed by AppendSlot. The new slot is handed back for further settings such as
    // the marks.
    AAFRESULT AppendNewTimelineSlot(const aafRational_t& editRate, IAAFSegment* pSegment, aafSlotID_t slotID,
                                    const aafCharacter* pSlotName, aafPosition_t origin,
                                    IAAFTimelineMobSlot** ppNewSlot);
    AAFRESULT GetModTime(aafTimeStamp_t* pLastModified);
    AAFRESULT SetModTime(const aafTimeStamp_t& modTime);
    // There is no matching setter here, in contrast to the modification time.
    AAFRESULT GetCreateTime(aafTimeStamp_t* pCreationTime);
    // IAAFMob2
    AAFRESULT GetUsageCode(aafUID_t* pUsageCode);
    AAFRESULT SetUsageCode(const aafUID_t& usageCode);
    // Stores a pair of texts. It is read back through GetAttributes, where IAAFTaggedValue gives
    // the name and the value.
    AAFRESULT AppendAttribute(const aafCharacter* pName, const aafCharacter* pValue); // Attributes 0x4409
    AAFRESULT CountAttributes(aafUInt32* pNumAttributes);
    AAFRESULT GetAttributes(IEnumAAFTaggedValues** ppEnum);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};
using IAAFMob2 = IAAFMob;

// A composition is given its name at initialisation, while master and source mobs are initialised
// without one and named with SetName.
class IAAFCompositionMob : public IAAFMob {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFCompositionMob;
    AAFRESULT Initialize(const aafCharacter* pName);
public:
    using IAAFMob::IAAFMob;
    friend class detail::Access;
};

// Stands between compositions and source mobs: clips in a composition refer to it, and its own
// slots refer to the source mobs that hold or describe the material.
class IAAFMasterMob : public IAAFMob {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFMasterMob;
    AAFRESULT Initialize();
public:
    using IAAFMob::IAAFMob;
    friend class detail::Access;
};

// The mob for material at its origin. Its descriptor tells what that origin is, for example a
// media file, a tape or an import, so code that needs media files has to look at the descriptor's
// class and not just at the mob's.
class IAAFSourceMob : public IAAFMob {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSourceMob;
    AAFRESULT Initialize();
    AAFRESULT GetEssenceDescriptor(IAAFEssenceDescriptor** ppEssence);
    // A source mob has one descriptor. For several essence descriptions in one file there is the
    // class behind IAAFMultipleDescriptor.
    AAFRESULT SetEssenceDescriptor(IAAFEssenceDescriptor* pEssence);
public:
    using IAAFMob::IAAFMob;
    friend class detail::Access;
};

// One track of a mob: an id, an optional name and a single segment. Several clips on one track are
// put into an IAAFSequence, which is then the segment.
class IAAFMobSlot : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFMobSlot;
    AAFRESULT GetSegment(IAAFSegment** ppResult);
    AAFRESULT SetSegment(IAAFSegment* pSegment);
    AAFRESULT GetNameBufLen(aafUInt32* pBufSize); // an absent name: 2 (the NUL)
    AAFRESULT GetName(aafCharacter* pName, aafUInt32 bufSize);
    AAFRESULT SetName(const aafCharacter* pName);
    // A number for the physical track, separate from the slot id. References use the slot id, so
    // this number can change without breaking them.
    AAFRESULT GetPhysicalNum(aafUInt32* pResult);
    AAFRESULT SetPhysicalNum(aafUInt32 number);
    // The slot has no data definition of its own and hence no setter; to change it, set it on the
    // segment. A slot without a segment has none to give.
    AAFRESULT GetDataDef(IAAFDataDef** ppResult); // the segment's
    AAFRESULT GetSlotID(aafSlotID_t* pResult);
    AAFRESULT SetSlotID(aafSlotID_t value);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// The edit rate gives the unit for the positions and lengths on this track. At 25/1 a length of
// 100 is 4 seconds, and at 50/1 the same number is 2 seconds, so numbers from slots with different
// rates must be converted before they are compared.
class IAAFTimelineMobSlot : public IAAFMobSlot {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTimelineMobSlot;
    AAFRESULT Initialize();
    AAFRESULT GetEditRate(aafRational_t* pEditRate);
    AAFRESULT SetEditRate(const aafRational_t& editRate);
    AAFRESULT GetOrigin(aafPosition_t* pOrigin);
    AAFRESULT SetOrigin(aafPosition_t origin);
    // IAAFTimelineMobSlot2
    AAFRESULT GetMarkIn(aafPosition_t* pResult);
    AAFRESULT SetMarkIn(aafPosition_t value);
    AAFRESULT GetMarkOut(aafPosition_t* pResult);
    AAFRESULT SetMarkOut(aafPosition_t value);
public:
    using IAAFMobSlot::IAAFMobSlot;
    friend class detail::Access;
};
using IAAFTimelineMobSlot2 = IAAFTimelineMobSlot;

// Holds events placed by position. It has an edit rate to give those positions a unit, but no
// origin or marks.
class IAAFEventMobSlot : public IAAFMobSlot {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFEventMobSlot;
    AAFRESULT GetEditRate(aafRational_t* pEditRate);
    AAFRESULT SetEditRate(const aafRational_t& editRate);
public:
    using IAAFMobSlot::IAAFMobSlot;
    friend class detail::Access;
};

// Material without a relation to time, so there is no edit rate, and lengths within it may be
// absent.
class IAAFStaticMobSlot : public IAAFMobSlot {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFStaticMobSlot;
public:
    using IAAFMobSlot::IAAFMobSlot;
    friend class detail::Access;
};

// ---- components and segments ------------------------------------------------------------------------------------
class IAAFComponent : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFComponent;
    // Counted in edit units of the slot that contains the component, so the same object under
    // another edit rate means another duration.
    AAFRESULT SetLength(aafLength_t length);
    AAFRESULT GetLength(aafLength_t* pLength);
    AAFRESULT SetDataDef(IAAFDataDef* pDataDef);
    // The definition in the file's Dictionary. A definition the Dictionary lacks still answers
    // an object that carries its id (and its built-in name, or an empty one); this holds for
    // every definition reference (operation, codec, container, interpolation) too.
    AAFRESULT GetDataDef(IAAFDataDef** ppDatadef);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// Adds no calls but draws a line: a transition is a component and not a segment. It can therefore
// go into a sequence, while the compiler refuses it for a slot, an effect input or an essence
// group choice.
class IAAFSegment : public IAAFComponent {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSegment;
public:
    using IAAFComponent::IAAFComponent;
    friend class detail::Access;
};

// Overlaps the end of the component before it with the start of the one after it, so it needs a
// neighbour on both sides and shortens the sequence instead of lengthening it.
class IAAFTransition : public IAAFComponent {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTransition;
    AAFRESULT Initialize(IAAFDataDef* pDataDef, aafLength_t length, aafPosition_t cutPoint, IAAFOperationGroup* pOpGroup);
    // Counted from the start of the transition: where a plain cut would fall if the transition
    // were replaced by one. With length 10 and cut point 5 the cut lies in the middle.
    AAFRESULT GetCutPoint(aafPosition_t* pCutPoint);
    AAFRESULT SetCutPoint(aafPosition_t cutPoint);
    AAFRESULT GetOperationGroup(IAAFOperationGroup** ppEffObj);
    AAFRESULT SetOperationGroup(IAAFOperationGroup* pEffObj);
public:
    using IAAFComponent::IAAFComponent;
    friend class detail::Access;
};

// Transitions are subtracted from the length because they overlap. A clip of 50, a transition of
// 10 and a clip of 60 give 50 - 10 + 60 = 100. A transition of 60 after the clip of 50 would be
// refused, since there is not enough material to overlap.
class IAAFSequence : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSequence;
    // Has to come before the first AppendComponent, which compares each component's data
    // definition with the one set here.
    AAFRESULT Initialize(IAAFDataDef* pDataDef);
    // Keeps the sequence's Length (plus each component, minus each transition; events from
    // their positions) and refuses: a data definition that does not convert
    // (INVALID_DATADEF), a leading transition (LEADING_TRAN), two transitions in a row
    // (ADJACENT_TRAN), a transition longer than the component before it
    // (INSUFF_TRAN_MATERIAL), events mixed with other components (EVENT_SEMANTICS).
    AAFRESULT AppendComponent(IAAFComponent* pComponent);
    // Transitions count as components too, so clip, transition, clip answers 3. A loop that needs
    // positions on the timeline has to treat them separately and step back by their length.
    AAFRESULT CountComponents(aafUInt32* pResult);
    AAFRESULT GetComponentAt(aafUInt32 index, IAAFComponent** ppComponent);
    AAFRESULT GetComponents(IEnumAAFComponents** ppEnum);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// Fills a gap in a track. Without it the components after the gap would move forward, because a
// sequence places them one after the other.
class IAAFFiller : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFFiller;
    AAFRESULT Initialize(IAAFDataDef* pDataDef, aafLength_t length);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// The shared part of references to another mob: a mob id and a slot id, optionally narrowed to
// some channels. The target is named by id and not by pointer, so it may be missing from the file.
class IAAFSourceReference : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSourceReference;
    AAFRESULT GetSourceID(aafMobID_t* pSourceID);
    AAFRESULT SetSourceID(const aafMobID_t& sourceID);
    AAFRESULT GetSourceMobSlotID(aafSlotID_t* pMobSlotID);
    AAFRESULT SetSourceMobSlotID(aafSlotID_t mobSlotID);
    // IAAFSourceReference2. CountChannelIDs gives the number of ids; GetChannelIDsSize gives
    // their size in bytes (4 each), as the SDK does. Both answer 0 when there are none.
    AAFRESULT CountChannelIDs(aafUInt32* pCount);
    // For two channel ids CountChannelIDs gives 2 and this gives 8. Allocate by this number, but
    // pass the count, not the bytes, to GetChannelIDs.
    AAFRESULT GetChannelIDsSize(aafUInt32* pBytes);
    AAFRESULT GetChannelIDs(aafUInt32 numberElements, aafUInt32* pChannelIDs);
    // numberElements is the number of ids in the array, not its size in bytes.
    AAFRESULT SetChannelIDs(aafUInt32 numberElements, const aafUInt32* pChannelIDs);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};
using IAAFSourceReference2 = IAAFSourceReference;

// To follow a clip, take the mob id of its reference to IAAFHeader::LookupMob and the slot id to
// LookupSlot on the result. Both steps can fail in a valid file, so handle a missing target.
class IAAFSourceClip : public IAAFSourceReference {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSourceClip;
    AAFRESULT Initialize(IAAFDataDef* pDataDef, const aafLength_t& length, const aafSourceRef_t& sourceRef);
    // Fails with PROP_NOT_PRESENT when SourceID or StartTime is absent.
    AAFRESULT GetSourceReference(aafSourceRef_t* pSourceRef);
    // Sets mob, slot and start position together. With the separate setters of the base class a
    // clip could for a moment name the new mob with the old slot.
    AAFRESULT SetSourceReference(const aafSourceRef_t& sourceRef);
public:
    using IAAFSourceReference::IAAFSourceReference;
    friend class detail::Access;
};

// A track segment that gives a start timecode and counts on from there over its length. Initialize
// takes no data definition, unlike that of a filler or a source clip.
class IAAFTimecode : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTimecode;
    AAFRESULT Initialize(aafLength_t length, const aafTimecode_t* pTimecode);
    AAFRESULT GetTimecode(aafTimecode_t* pTimecode);
    AAFRESULT SetTimecode(const aafTimecode_t* pTimecode);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// Converts between film and video frame rates for the segment inside it. Kind, direction and phase
// belong together: the same input read with another phase or direction maps to different frames.
class IAAFPulldown : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFPulldown;
    AAFRESULT GetInputSegment(IAAFSegment** ppInputSegment);
    AAFRESULT SetInputSegment(IAAFSegment* pInputSegment);
    AAFRESULT GetPulldownKind(aafPulldownKind_t* pPulldownKind);
    AAFRESULT SetPulldownKind(aafPulldownKind_t pulldownKind);
    AAFRESULT GetPulldownDirection(aafPulldownDir_t* pPulldownDirection);
    AAFRESULT SetPulldownDirection(aafPulldownDir_t pulldownDirection);
    AAFRESULT GetPhaseFrame(aafPhaseFrame_t* pPhaseFrame);
    AAFRESULT SetPhaseFrame(aafPhaseFrame_t phaseFrame);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// Holds alternatives for the same content, for example at different resolutions. A reader picks
// one choice; adding their lengths as in a sequence would be wrong.
class IAAFEssenceGroup : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFEssenceGroup;
    AAFRESULT AppendChoice(IAAFSegment* pChoice);
    AAFRESULT CountChoices(aafUInt32* pCount);
    AAFRESULT GetChoiceAt(aafUInt32 index, IAAFSegment** ppChoice);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// One use of an effect: the definition tells what it does, the input segments what it works on,
// and the parameters how it is adjusted.
class IAAFOperationGroup : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFOperationGroup;
    AAFRESULT Initialize(IAAFDataDef* pDataDef, aafLength_t length, IAAFOperationDef* pOperationDef);
    AAFRESULT GetOperationDefinition(IAAFOperationDef** ppOperationDef);
    AAFRESULT SetOperationDefinition(IAAFOperationDef* pOperationDef);
    AAFRESULT CountSourceSegments(aafUInt32* pResult); // 0 when InputSegments is absent
    AAFRESULT GetInputSegmentAt(aafUInt32 index, IAAFSegment** ppInputSegment);
    // Inputs are told apart by their position, so the order of these calls matters for effects
    // with more than one input.
    AAFRESULT AppendInputSegment(IAAFSegment* pSegment);
    AAFRESULT CountParameters(aafUInt32* pResult);     // 0 when Parameters is absent
    AAFRESULT GetParameters(IEnumAAFParameters** ppEnum);
    // One parameter per definition: a second one with the same definition is refused.
    AAFRESULT AddParameter(IAAFParameter* pParameter);
    // argID is the AUID of the parameter's definition, the same as
    // IAAFParameter::GetParameterDefID gives. Since a definition can occur once per group, one
    // match at most exists.
    AAFRESULT LookupParameter(const aafUID_t& argID, IAAFParameter** ppParameter);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// Its segments act as slots of an inner scope. Scope references count these slots by position, so
// inserting or reordering them changes what the references mean.
class IAAFNestedScope : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFNestedScope;
    AAFRESULT AppendSegment(IAAFSegment* pSegment);
    AAFRESULT CountSegments(aafUInt32* pResult);
    AAFRESULT GetSegmentAt(aafUInt32 index, IAAFSegment** ppSegment);
    AAFRESULT GetSegments(IEnumAAFSegments** ppEnum);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

class IAAFScopeReference : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFScopeReference;
    // Both numbers are relative to the place of the reference. With relativeScope 0 and
    // relativeSlot 1, a reference in the third slot of a scope means the second slot of that same
    // scope; moving it to another slot changes its target.
    AAFRESULT Initialize(IAAFDataDef* pDataDef, aafUInt32 relativeScope, aafUInt32 relativeSlot);
    AAFRESULT GetRelativeScope(aafUInt32* pRelativeScope);
    AAFRESULT GetRelativeSlot(aafUInt32* pRelativeSlot);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// Offers the chosen segment alone. The other candidates of the object can be read through the
// generic property calls of IAAFObject.
class IAAFSelector : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSelector;
    AAFRESULT GetSelectedSegment(IAAFSegment** ppSelSegment);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// An event carries its own position, whereas other components in a sequence are placed by the
// lengths before them. This is why a sequence does not mix the two kinds.
class IAAFEvent : public IAAFSegment {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFEvent;
    AAFRESULT GetPosition(aafPosition_t* pPosition);
    AAFRESULT SetPosition(aafPosition_t position);
    AAFRESULT SetComment(const aafCharacter* pComment);
    AAFRESULT GetCommentBufLen(aafUInt32* pBufSize); // PROP_NOT_PRESENT when absent
    AAFRESULT GetComment(aafCharacter* pComment, aafUInt32 bufSize);
public:
    using IAAFSegment::IAAFSegment;
    friend class detail::Access;
};

// Adds no calls; the comment text is read through IAAFEvent.
class IAAFCommentMarker : public IAAFEvent {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFCommentMarker;
public:
    using IAAFEvent::IAAFEvent;
    friend class detail::Access;
};

class IAAFDescriptiveMarker : public IAAFCommentMarker {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFDescriptiveMarker;
public:
    using IAAFCommentMarker::IAAFCommentMarker;
    friend class detail::Access;
};

// ---- parameters ---------------------------------------------------------------------------------------------------
class IAAFParameter : public IAAFObject {
public:
    // The base of constant and varying parameters. Ask with QueryInterface for one or the other
    // before reading a value, since this interface has no value getter.
    static constexpr const aafIID_t& kIID = IID_IAAFParameter;
    // The definition registered in the Dictionary, or, when the file does not register it, a
    // definition object that carries only the stored AUID.
    AAFRESULT GetParameterDefinition(IAAFParameterDef** ppParmDef);
    // The cheaper and more direct choice for recognising a parameter, as it needs no definition
    // object and works for files that do not register the definition.
    AAFRESULT GetParameterDefID(aafUID_t* pId); // the stored Definition AUID
    AAFRESULT GetTypeDefinition(IAAFTypeDef** ppTypeDef);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// Values of parameters and control points are indirect: GetValue gives the actual data only,
// fixed-size types in native order. Initialize and SetValue check the size of fixed-size types
// (ILLEGAL_VALUE).
class IAAFConstantValue : public IAAFParameter {
public:
    // One value for the whole duration of the effect.
    static constexpr const aafIID_t& kIID = IID_IAAFConstantValue;
    AAFRESULT Initialize(IAAFParameterDef* pParameterDef, aafUInt32 valueSize, const void* pValue);
    // Ask GetValueBufLen first and provide that many bytes. The bytes start with the data itself,
    // with no type id in front.
    AAFRESULT GetValue(aafUInt32 valueSize, aafMemPtr_t pValue, aafUInt32* bytesRead);
    AAFRESULT GetValueBufLen(aafUInt32* pLen);
    // For a parameter of type rational the size is 8; passing 4 is answered with
    // AAFRESULT_ILLEGAL_VALUE. The type comes from the definition, so Initialize has to precede
    // this call.
    AAFRESULT SetValue(aafUInt32 valueSize, const void* pValue);
public:
    using IAAFParameter::IAAFParameter;
    friend class detail::Access;
};

// A value that changes over the effect, given by control points and an interpolation between them.
// It must be initialised before points are added, because each point's type is compared with that
// of its parameter definition.
class IAAFVaryingValue : public IAAFParameter {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFVaryingValue;
    AAFRESULT Initialize(IAAFParameterDef* pParameterDef, IAAFInterpolationDef* pInterpolation);
    // The point's value type must be the varying value's (TYPE_SEMANTIC).
    AAFRESULT AddControlPoint(IAAFControlPoint* pControlPoint);
    AAFRESULT GetControlPoints(IEnumAAFControlPoints** ppEnum);
    AAFRESULT CountControlPoints(aafUInt32* pResult);
    // The index is the stored position and says nothing about time; read GetTime for that.
    AAFRESULT GetControlPointAt(aafUInt32 index, IAAFControlPoint** ppControlPoint);
    AAFRESULT GetInterpolationDefinition(IAAFInterpolationDef** ppInterpolation);
public:
    using IAAFParameter::IAAFParameter;
    friend class detail::Access;
};

class IAAFControlPoint : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFControlPoint;
    // The varying value is passed here to supply the value type. Attaching the point is a separate
    // step, AddControlPoint on that same varying value.
    AAFRESULT Initialize(IAAFVaryingValue* pVaryingValue, const aafRational_t& time, aafUInt32 valueSize, const void* pValue);
    // A fraction of the effect's duration, not a position in edit units. In an effect of length
    // 100 a time of 1/2 means position 50, so points keep their relative place when the effect is
    // trimmed.
    AAFRESULT GetTime(aafRational_t* pTime);
    AAFRESULT SetTime(const aafRational_t& time);
    AAFRESULT GetValueBufLen(aafUInt32* pLen);
    AAFRESULT GetValue(aafUInt32 valueSize, aafMemPtr_t pValue, aafUInt32* bytesRead);
    AAFRESULT SetValue(aafUInt32 valueSize, const void* pValue);
    AAFRESULT GetTypeDefinition(IAAFTypeDef** ppTypeDef);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// A named value with its own type, such as a mob attribute. It has getters only;
// IAAFMob::AppendAttribute is the call that makes new ones.
class IAAFTaggedValue : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTaggedValue;
    AAFRESULT GetNameBufLen(aafUInt32* pBufSize);
    AAFRESULT GetName(aafCharacter* pName, aafUInt32 bufSize);
    // Look at the type before interpreting the bytes from GetValue. Attributes added by
    // AppendAttribute are text, but a file can hold other types.
    AAFRESULT GetTypeDefinition(IAAFTypeDef** ppTypeDef);
    AAFRESULT GetValueBufLen(aafUInt32* pLen);
    AAFRESULT GetValue(aafUInt32 valueSize, aafMemPtr_t pValue, aafUInt32* bytesRead);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// ---- descriptors, locators, essence data ---------------------------------------------------------------------------
class IAAFEssenceDescriptor : public IAAFObject {
public:
    // The common base for files, tapes and imports. It offers the locators, which say where the
    // essence may be found.
    static constexpr const aafIID_t& kIID = IID_IAAFEssenceDescriptor;
    AAFRESULT CountLocators(aafUInt32* pResult);
    // Locators are kept in the order they are added, and GetLocators gives them in that order, so
    // append the preferred place first.
    AAFRESULT AppendLocator(IAAFLocator* pLocator);
    AAFRESULT GetLocatorAt(aafUInt32 index, IAAFLocator** ppLocator);
    AAFRESULT GetLocators(IEnumAAFLocators** ppEnum);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// Describes essence stored as a file. Its length counts units of its own sample rate: 96000 at
// 48000/1 is 2 seconds. That rate can differ from the edit rate of the slot, so the two lengths
// are not directly comparable.
class IAAFFileDescriptor : public IAAFEssenceDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFFileDescriptor;
    AAFRESULT SetLength(aafLength_t length);
    AAFRESULT GetLength(aafLength_t* pLength);
    AAFRESULT SetCodecDef(IAAFCodecDef* pDef);
    AAFRESULT GetCodecDef(IAAFCodecDef** ppDef); // PROP_NOT_PRESENT without one
    AAFRESULT SetSampleRate(const aafRational_t& rate);
    AAFRESULT GetSampleRate(aafRational_t* pRate);
    // A definition from IAAFDictionary::LookupContainerDef is already part of the file's
    // Dictionary, so the reference resolves there.
    AAFRESULT SetContainerFormat(IAAFContainerDef* pFormat);
    AAFRESULT GetContainerFormat(IAAFContainerDef** ppFormat);
public:
    using IAAFEssenceDescriptor::IAAFEssenceDescriptor;
    friend class detail::Access;
};

// Defaults of a new one, as AAF gives them: StoredHeight/Width 0, FrameLayout FullFrame,
// ImageAspectRatio 0/1, VideoLineMap {0, 1} (and for CDCI ComponentWidth 8,
// HorizontalSubsampling 1).
class IAAFDigitalImageDescriptor : public IAAFFileDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFDigitalImageDescriptor;
    AAFRESULT SetCompression(const aafUID_t& compression);
    AAFRESULT GetCompression(aafUID_t* pCompression); // PROP_NOT_PRESENT when absent
    // Height comes before width, here and in the other view calls. A 1920 by 1080 picture is
    // SetStoredView(1080, 1920); both are plain integers, so the compiler does not notice a swap.
    AAFRESULT SetStoredView(aafUInt32 storedHeight, aafUInt32 storedWidth);
    AAFRESULT GetStoredView(aafUInt32* pStoredHeight, aafUInt32* pStoredWidth);
    // The sampled area lies inside the stored one, and the offsets are signed and relative to it.
    // Height and width come first again, but the X offset precedes the Y offset.
    AAFRESULT SetSampledView(aafUInt32 sampledHeight, aafUInt32 sampledWidth, aafInt32 sampledXOffset, aafInt32 sampledYOffset);
    AAFRESULT GetSampledView(aafUInt32* pSampledHeight, aafUInt32* pSampledWidth, aafInt32* pSampledXOffset, aafInt32* pSampledYOffset);
    AAFRESULT SetDisplayView(aafUInt32 displayHeight, aafUInt32 displayWidth, aafInt32 displayXOffset, aafInt32 displayYOffset);
    // PROP_NOT_PRESENT unless all four Display properties are present.
    AAFRESULT GetDisplayView(aafUInt32* pDisplayHeight, aafUInt32* pDisplayWidth, aafInt32* pDisplayXOffset, aafInt32* pDisplayYOffset);
    AAFRESULT SetFrameLayout(aafFrameLayout_t frameLayout);
    AAFRESULT GetFrameLayout(aafFrameLayout_t* pFrameLayout);
    AAFRESULT SetVideoLineMap(aafUInt32 numberElements, const aafInt32* pVideoLineMap);
    // Gives the number of elements and not bytes, unlike GetChannelIDsSize. A new descriptor with
    // its map {0, 1} answers 2, which needs 8 bytes.
    AAFRESULT GetVideoLineMapSize(aafUInt32* pNumberElements);
    AAFRESULT GetVideoLineMap(aafUInt32 numberElements, aafInt32* pVideoLineMap);
    AAFRESULT SetImageAspectRatio(const aafRational_t& imageAspectRatio);
    // A new descriptor answers 0/1 until a ratio is set, so check for zero before dividing by the
    // result.
    AAFRESULT GetImageAspectRatio(aafRational_t* pImageAspectRatio);
public:
    using IAAFFileDescriptor::IAAFFileDescriptor;
    friend class detail::Access;
};

// For component (luma and colour difference) pictures. Subsampling is given as a divisor per
// direction: horizontal 2 with vertical 1 is 4:2:2, both 2 is 4:2:0, and both 1 is 4:4:4.
class IAAFCDCIDescriptor : public IAAFDigitalImageDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFCDCIDescriptor;
    AAFRESULT Initialize();
    AAFRESULT SetComponentWidth(aafInt32 componentWidth);
    AAFRESULT GetComponentWidth(aafInt32* pComponentWidth);
    AAFRESULT SetHorizontalSubsampling(aafUInt32 horizontalSubsampling);
    AAFRESULT GetHorizontalSubsampling(aafUInt32* pHorizontalSubsampling);
    // Not among the defaults listed above, so set it explicitly when the picture format is known
    // rather than expect a 1 to be there.
    AAFRESULT SetVerticalSubsampling(aafUInt32 verticalSubsampling);
    AAFRESULT GetVerticalSubsampling(aafUInt32* pVerticalSubsampling);
public:
    using IAAFDigitalImageDescriptor::IAAFDigitalImageDescriptor;
    friend class detail::Access;
};

// For RGB pictures. The pixel layout has no calls here and is reached through the generic property
// calls.
class IAAFRGBADescriptor : public IAAFDigitalImageDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFRGBADescriptor;
public:
    using IAAFDigitalImageDescriptor::IAAFDigitalImageDescriptor;
    friend class detail::Access;
};

// Several properties here can be set but have no getter, such as the locked flag and the reference
// level; read those with GetPropertyValue.
class IAAFSoundDescriptor : public IAAFFileDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFSoundDescriptor;
    AAFRESULT SetCompression(const aafUID_t& compression);
    AAFRESULT SetChannelCount(aafUInt32 channelCount);
    AAFRESULT GetChannelCount(aafUInt32* pChannelCount);
    // A property separate from the sample rate of IAAFFileDescriptor, which gives the unit of the
    // length. Setting one does not stand in for setting the other.
    AAFRESULT SetAudioSamplingRate(const aafRational_t& rate);
    AAFRESULT GetAudioSamplingRate(aafRational_t* pRate);
    AAFRESULT SetLocked(aafBoolean_t locked);
    AAFRESULT SetAudioRefLevel(aafInt8 level);
    AAFRESULT SetElectroSpatialFormulation(aafElectroSpatialFormulation_e formulation);
    AAFRESULT SetDialNorm(aafInt8 dialNorm);
    AAFRESULT SetQuantizationBits(aafUInt32 bitsCount);
    AAFRESULT GetQuantizationBits(aafUInt32* pBitsCount);
public:
    using IAAFFileDescriptor::IAAFFileDescriptor;
    friend class detail::Access;
};

class IAAFPCMDescriptor : public IAAFSoundDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFPCMDescriptor;
    AAFRESULT Initialize();
    // Bytes for one sample of all channels together: two channels of 24 bits take 2 * 3 = 6.
    AAFRESULT SetBlockAlign(aafUInt16 blockAlign);
    AAFRESULT GetBlockAlign(aafUInt16* pBlockAlign);
    // In bytes per second, not bits: a block of 6 bytes at 48000 Hz gives 288000.
    AAFRESULT SetAverageBPS(aafUInt32 bps);
    AAFRESULT GetAverageBPS(aafUInt32* pBps);
public:
    using IAAFSoundDescriptor::IAAFSoundDescriptor;
    friend class detail::Access;
};

// Keeps the format as the header bytes of the WAVE file. It derives from the file descriptor and
// not from the sound descriptor, so channel count and bit depth have to be taken from the summary.
class IAAFWAVEDescriptor : public IAAFFileDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFWAVEDescriptor;
    AAFRESULT Initialize();
    AAFRESULT GetSummaryBufferSize(aafUInt32* pSize);
    // Use the size from GetSummaryBufferSize for the buffer. The result is raw file header data,
    // so its fields must be parsed and not read as a C structure.
    AAFRESULT GetSummary(aafUInt32 size, aafMemPtr_t pSummary);
    AAFRESULT SetSummary(aafUInt32 size, const void* pSummary);
public:
    using IAAFFileDescriptor::IAAFFileDescriptor;
    friend class detail::Access;
};

// The same arrangement as for WAVE, with the header of an AIFC file. Its numbers are big-endian,
// so they need swapping on this little-endian host.
class IAAFAIFCDescriptor : public IAAFFileDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFAIFCDescriptor;
    AAFRESULT Initialize();
    AAFRESULT GetSummaryBufferSize(aafUInt32* pSize);
    AAFRESULT GetSummary(aafUInt32 size, aafMemPtr_t pSummary);
    AAFRESULT SetSummary(aafUInt32 size, const void* pSummary);
public:
    using IAAFFileDescriptor::IAAFFileDescriptor;
    friend class detail::Access;
};

// Stands for a file with several essence tracks. The descriptors of the single tracks have no
// calls here and are reached through the generic property calls.
class IAAFMultipleDescriptor : public IAAFFileDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFMultipleDescriptor;
public:
    using IAAFFileDescriptor::IAAFFileDescriptor;
    friend class detail::Access;
};

// Derived directly from IAAFEssenceDescriptor, so a tape has no sample rate, length, codec or
// container to ask for. Code that reads those must first query for IAAFFileDescriptor.
class IAAFTapeDescriptor : public IAAFEssenceDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTapeDescriptor;
    AAFRESULT Initialize();
public:
    using IAAFEssenceDescriptor::IAAFEssenceDescriptor;
    friend class detail::Access;
};

class IAAFPhysicalDescriptor : public IAAFEssenceDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFPhysicalDescriptor;
public:
    using IAAFEssenceDescriptor::IAAFEssenceDescriptor;
    friend class detail::Access;
};

// Marks material that came from a source outside the AAF mob chain. As with tapes, the calls of
// the file descriptor are not available.
class IAAFImportDescriptor : public IAAFPhysicalDescriptor {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFImportDescriptor;
    AAFRESULT Initialize();
public:
    using IAAFPhysicalDescriptor::IAAFPhysicalDescriptor;
    friend class detail::Access;
};

// The path calls are declared on this base although they work for network locators only, so be
// ready for a failure when walking a mixed list of locators.
class IAAFLocator : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFLocator;
    // NetworkLocator URLString. A TextLocator (or another locator) answers ABSTRACT_CLASS.
    AAFRESULT SetPath(const aafCharacter* pPath);
    // The text is a URL and not a plain file path, so it has to be decoded before it is used with
    // the file system.
    AAFRESULT GetPathBufLen(aafUInt32* pBufSize);
    AAFRESULT GetPath(aafCharacter* pPath, aafUInt32 bufSize);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

class IAAFNetworkLocator : public IAAFLocator {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFNetworkLocator;
    AAFRESULT Initialize();
public:
    using IAAFLocator::IAAFLocator;
    friend class detail::Access;
};

// Describes a place in words for a person to read. Use the name calls; the inherited path calls
// answer AAFRESULT_ABSTRACT_CLASS.
class IAAFTextLocator : public IAAFLocator {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFTextLocator;
    AAFRESULT Initialize();
    AAFRESULT SetName(const aafCharacter* pName);
    AAFRESULT GetNameBufLen(aafUInt32* pBufSize);
    AAFRESULT GetName(aafCharacter* pName, aafUInt32 bufSize);
public:
    using IAAFLocator::IAAFLocator;
    friend class detail::Access;
};

// The Data stream of an EssenceData object, with a read/write position.
class IAAFEssenceData : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFEssenceData;
    // Links the data to its file source mob by taking that mob's id, so the mob needs its final
    // MobID before this call.
    AAFRESULT Initialize(IAAFSourceMob* pFileMob);
    AAFRESULT GetFileMobID(aafMobID_t* pFileMobID);
    AAFRESULT GetSize(aafLength_t* pSize);
    // The class has no field for the position, so it is kept outside this interface object. Set it
    // explicitly before reading instead of assuming a fresh interface starts at 0.
    AAFRESULT SetPosition(aafPosition_t offset);
    AAFRESULT GetPosition(aafPosition_t* pOffset);
    // Fewer bytes at the end, 0 at the end of the data (success in both cases).
    AAFRESULT Read(aafUInt32 bytes, aafMemPtr_t pBuffer, aafUInt32* bytesRead);
    // Writes at the current position, the same one that Read uses. After writing, go back with
    // SetPosition before reading the data again. Compare bytesWritten with bytes as well as
    // checking the result.
    AAFRESULT Write(aafUInt32 bytes, const void* pBuffer, aafUInt32* bytesWritten);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

// The object that holds a file's mobs and essence data. IAAFHeader offers the calls for finding
// and adding them, so this interface is seldom needed beyond counting.
class IAAFContentStorage : public IAAFObject {
public:
    static constexpr const aafIID_t& kIID = IID_IAAFContentStorage;
    AAFRESULT CountMobs(aafUInt32* pResult);
public:
    using IAAFObject::IAAFObject;
    friend class detail::Access;
};

} // namespace aafstore
