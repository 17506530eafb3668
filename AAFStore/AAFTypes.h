// Value types, enumerations and result codes of the AAF interface layer.
#pragma once
#include <cstdint>
#include "AAFStore/StoreTypes.h"

namespace aafstore {

// ---- results ----------------------------------------------------------------------------------
// 32-bit results: 0 is success, negative is failure. The values the callers test follow AAF's;
// the others are this layer's own and stay clear of the codes the reader uses for itself.
using AAFRESULT = int32_t;
// The codes are written as unsigned hex with the top bit set, which does not fit an int32_t. The
// cast wraps them to negative numbers, as the failure test needs: 0x8012006F is 2148663407
// unsigned and becomes -2146303889.
constexpr AAFRESULT ResultCode(uint32_t v) { return static_cast<AAFRESULT>(v); }

inline constexpr AAFRESULT AAFRESULT_SUCCESS = 0;
inline constexpr AAFRESULT AAFRESULT_SMALLBUF = ResultCode(0x8012006F);
inline constexpr AAFRESULT AAFRESULT_PROP_NOT_PRESENT = ResultCode(0x801200CF);
inline constexpr AAFRESULT AAFRESULT_MOB_NOT_FOUND = ResultCode(0x80120106);
inline constexpr AAFRESULT AAFRESULT_NO_MORE_OBJECTS = ResultCode(0x80120111);
inline constexpr AAFRESULT AAFRESULT_ABSTRACT_CLASS = ResultCode(0x801201CA);
// This is the standard COM E_NOINTERFACE value, which is why it lies outside the 0x8012 range of
// its neighbours.
inline constexpr AAFRESULT AAFRESULT_E_NOINTERFACE = ResultCode(0x80004002); // failed type test
// This layer's own codes.
inline constexpr AAFRESULT AAFRESULT_NULL_PARAM = ResultCode(0x80120301);
// The layer's own codes run without a gap from 0x80120301 to 0x80120321. A new one belongs after
// the last, since reusing a number would make two failures indistinguishable to callers.
inline constexpr AAFRESULT AAFRESULT_BADINDEX = ResultCode(0x80120302);
inline constexpr AAFRESULT AAFRESULT_NOT_AAF_FILE = ResultCode(0x80120303);    // cannot open / not AAF
inline constexpr AAFRESULT AAFRESULT_BIG_ENDIAN = ResultCode(0x80120304);      // big-endian file refused
inline constexpr AAFRESULT AAFRESULT_FILE_EXISTS = ResultCode(0x80120305);
inline constexpr AAFRESULT AAFRESULT_NOT_OPEN = ResultCode(0x80120306);        // file closed
inline constexpr AAFRESULT AAFRESULT_WRONG_OPENMODE = ResultCode(0x80120307);  // write on a read-only file
// Separate from AAFRESULT_PROP_NOT_PRESENT: the parameter type getters return this one when a type
// id was found but no type definition interface came of it.
inline constexpr AAFRESULT AAFRESULT_OBJECT_NOT_FOUND = ResultCode(0x80120308);
// An alias, not a code of its own. A switch that has case labels for both names will not compile,
// and a name looked up from the value cannot tell them apart.
inline constexpr AAFRESULT AAFRESULT_NO_MORE_MOBS = AAFRESULT_NO_MORE_OBJECTS;
inline constexpr AAFRESULT AAFRESULT_DUPLICATE_MOBID = ResultCode(0x80120309);
inline constexpr AAFRESULT AAFRESULT_DUPLICATE_ESSENCE = ResultCode(0x8012030A);
inline constexpr AAFRESULT AAFRESULT_OBJECT_ALREADY_ATTACHED = ResultCode(0x8012030B);
inline constexpr AAFRESULT AAFRESULT_INVALID_DATADEF = ResultCode(0x8012030C);
inline constexpr AAFRESULT AAFRESULT_LEADING_TRAN = ResultCode(0x8012030D);
inline constexpr AAFRESULT AAFRESULT_ADJACENT_TRAN = ResultCode(0x8012030E);
inline constexpr AAFRESULT AAFRESULT_INSUFF_TRAN_MATERIAL = ResultCode(0x8012030F);
inline constexpr AAFRESULT AAFRESULT_EVENT_SEMANTICS = ResultCode(0x80120310);
inline constexpr AAFRESULT AAFRESULT_ILLEGAL_VALUE = ResultCode(0x80120311);
// IAAFVaryingValue::AddControlPoint returns this when a point's value has another type than the
// varying value expects.
inline constexpr AAFRESULT AAFRESULT_TYPE_SEMANTIC = ResultCode(0x80120312);
inline constexpr AAFRESULT AAFRESULT_BAD_TYPE = ResultCode(0x80120313);        // value/type mismatch
inline constexpr AAFRESULT AAFRESULT_BAD_SIZE = ResultCode(0x80120314);
inline constexpr AAFRESULT AAFRESULT_BAD_PROP = ResultCode(0x80120315);        // property not of this class
// The parameter setters return this when no value is stored yet, because they take the type for
// encoding from the old value.
inline constexpr AAFRESULT AAFRESULT_NOT_INITIALIZED = ResultCode(0x80120316);
inline constexpr AAFRESULT AAFRESULT_ALREADY_INITIALIZED = ResultCode(0x80120317);
inline constexpr AAFRESULT AAFRESULT_INVALID_OBJ = ResultCode(0x80120318);     // object not usable here
inline constexpr AAFRESULT AAFRESULT_PROPERTY_DUPLICATE = ResultCode(0x80120319);
inline constexpr AAFRESULT AAFRESULT_NO_MORE_PIDS = ResultCode(0x8012031A);
inline constexpr AAFRESULT AAFRESULT_DATA_CORRUPT = ResultCode(0x8012031B);    // damaged stored value
inline constexpr AAFRESULT AAFRESULT_WRITE_FAILED = ResultCode(0x8012031C);
inline constexpr AAFRESULT AAFRESULT_NOT_IN_FILE = ResultCode(0x8012031D);     // object of another file
inline constexpr AAFRESULT AAFRESULT_NOT_SUPPORTED = ResultCode(0x8012031E);
inline constexpr AAFRESULT AAFRESULT_INVALID_PARAM = ResultCode(0x8012031F);
inline constexpr AAFRESULT AAFRESULT_EOF = ResultCode(0x80120320);
inline constexpr AAFRESULT AAFRESULT_INTERNAL_ERROR = ResultCode(0x80120321);

// Tests the sign and not equality with zero, so a positive result would also count as success. The
// two helpers are exact opposites.
constexpr bool AAFRESULT_SUCCEEDED(AAFRESULT r) { return r >= 0; }
constexpr bool AAFRESULT_FAILED(AAFRESULT r) { return r < 0; }
// "AAFRESULT_SMALLBUF" and so on; "AAFRESULT_0x...." for a value this layer does not know.
const char* ResultName(AAFRESULT r);

// ---- plain types ------------------------------------------------------------------------------
using aafInt8 = int8_t;
using aafInt16 = int16_t;
using aafInt32 = int32_t;
using aafInt64 = int64_t;
using aafUInt8 = uint8_t;
using aafUInt16 = uint16_t;
using aafUInt32 = uint32_t;
using aafUInt64 = uint64_t;
using aafBoolean_t = aafUInt8; // kAAFFalse 0, kAAFTrue 1
using aafCharacter = char16_t;  // text is UTF-16, never wchar_t
using aafString_t = aafCharacter*;
using aafMemPtr_t = aafUInt8*;
using aafPosition_t = aafInt64;
using aafLength_t = aafInt64;
using aafFrameOffset_t = aafInt64;
using aafSlotID_t = aafUInt32;
using aafNumSlots_t = aafUInt32;
using aafPhaseFrame_t = aafInt32;
using aafPropertyID_t = aafUInt16; // a property's local pid
// The boolean is a plain byte, so it can hold more than these two values. A byte of 2 is true in
// an if but does not equal kAAFTrue.
inline constexpr aafBoolean_t kAAFFalse = 0;
inline constexpr aafBoolean_t kAAFTrue = 1;

// The AUID, mob id and rational of the object store (AAFStore/StoreTypes.h), as the interfaces
// name them.
using aafUID_t = AUID;
using aafIID_t = aafUID_t; // interface ids
using aafClassID_t = aafUID_t;
using aafCLSID_t = aafUID_t;
using aafMobID_t = MobID;
using aafRational_t = Rational;

// Byte order of the stored (little-endian) form: the order of mob enumeration.
int CompareMobIDs(const aafMobID_t& a, const aafMobID_t& b);
// 32 stored bytes <-> in-memory value.
aafMobID_t MobIDFromBytes(const uint8_t bytes[32]);
// The array bound in the parameter is not enforced by the language; it decays to a pointer. The
// caller must supply room for all 32 bytes, or 16 for the UID functions below.
void MobIDToBytes(const aafMobID_t& id, uint8_t bytes[32]);
aafUID_t UIDFromBytes(const uint8_t bytes[16]);
void UIDToBytes(const aafUID_t& id, uint8_t bytes[16]);

struct aafSourceRef_t {
    aafMobID_t sourceID;
    aafSlotID_t sourceSlotID = 0;
    aafPosition_t startTime = 0;
};

enum aafDropType_e : aafInt32 { kAAFTcNonDrop = 0, kAAFTcDrop = 1 };
using aafDropType_t = aafDropType_e;
// startFrame is a frame count, not packed digits. At 25 fps non-drop, 01:00:00:00 is frame 90000.
// At 30 fps drop it is 107892, because drop counting skips labels, not frames. fps starts at 0, so
// set it before dividing by it.
struct aafTimecode_t {
    aafFrameOffset_t startFrame = 0;
    aafDropType_t drop = kAAFTcNonDrop;
    aafUInt16 fps = 0;
};

// Month and day start at 0, which no calendar date has, so a default value can be told from a real
// date.
struct aafDateStruct_t { aafInt16 year = 0; aafUInt8 month = 0; aafUInt8 day = 0; };
struct aafTimeStruct_t { aafUInt8 hour = 0, minute = 0, second = 0, fraction = 0; };
// There is no time zone field, so both sides must agree on the zone by other means.
struct aafTimeStamp_t { aafDateStruct_t date; aafTimeStruct_t time; };

enum aafProductReleaseType_e : aafUInt8 {
    kAAFVersionUnknown = 0, kAAFVersionReleased = 1, kAAFVersionDebug = 2,
    kAAFVersionPatched = 3, kAAFVersionBeta = 4, kAAFVersionPrivateBuild = 5
};
// The members fill nine bytes, but with the usual two-byte alignment the struct takes ten. Code
// that stores it should therefore go member by member and not copy the raw struct.
struct aafProductVersion_t {
    aafUInt16 major = 0, minor = 0, tertiary = 0, patchLevel = 0;
    aafProductReleaseType_e type = kAAFVersionUnknown;
};
// What AAFFileOpenNewModify writes into the new file's Identification.
struct aafProductIdentification_t {
    // The text pointers are borrowed: the struct neither copies nor frees them, and copying the
    // struct copies only the addresses. The caller keeps the text alive while the struct is in
    // use.
    const aafCharacter* companyName = nullptr;
    const aafCharacter* productName = nullptr;
    const aafCharacter* productVersionString = nullptr;
    aafUID_t productID;
    const aafCharacter* platform = nullptr;       // optional
    // Also borrowed, and null unless the caller sets it, so test it before following it.
    aafProductVersion_t* productVersion = nullptr; // optional
};

// ---- enumerations -------------------------------------------------------------------------------
enum aafSearchTag_e : aafInt32 {
    kAAFNoSearch = 0, kAAFByMobID = 1, kAAFByMobKind = 2, kAAFByName = 3, kAAFByClass = 4,
    kAAFByDataDef = 5, kAAFByMediaCrit = 6, kAAFByUsageCode = 7
};
enum aafMobKind_e : aafInt32 {
    kAAFCompMob = 0, kAAFMasterMob = 1, kAAFFileMob = 2, kAAFTapeMob = 3, kAAFFilmMob = 4,
    kAAFPrimaryMob = 5, kAAFAllMob = 6, kAAFPhysicalMob = 7
};
using aafMobKind_t = aafMobKind_e;
// searchTag says which union member holds the argument: mobID for kAAFByMobID, mobKind for
// kAAFByMobKind, name for kAAFByName, objClass for kAAFByClass, datadef for kAAFByDataDef and
// usageCode for kAAFByUsageCode. kAAFNoSearch needs none, and kAAFByMediaCrit has no member here.
struct aafSearchCrit_t {
    aafSearchTag_e searchTag = kAAFNoSearch;
    // The members share storage, so set the tag and its member together. Writing one overwrites
    // the others, and reading a member other than the one last written is undefined.
    union Tags {
        aafMobID_t mobID;
        aafMobKind_t mobKind;
        const aafCharacter* name;
        aafUID_t objClass;
        aafUID_t datadef;
        aafUID_t usageCode;
        // A union gets no usable default constructor when a member's own is not trivial, so one is
        // given here. It makes mobID the active member, in line with no search being selected yet.
        Tags() : mobID() {}
    } tags;
};

enum aafPulldownKind_e : aafInt32 {
    kAAFTwoThreePD = 0, kAAFPALPD = 1, kAAFOneToOneNTSC = 2, kAAFOneToOnePAL = 3,
    kAAFVideoTapNTSC = 4, kAAFOneToOneHDSixty = 5, kAAFTwentyFourToSixtyPD = 6, kAAFTwoToOnePD = 7
};
using aafPulldownKind_t = aafPulldownKind_e;
// The direction tells which way the pulldown ratio applies. With two-three pulldown four film
// frames fill five video frames, so 80 film frames correspond to 100 on tape.
enum aafPulldownDir_e : aafInt32 { kAAFTapeToFilmSpeed = 0, kAAFFilmToTapeSpeed = 1 };
using aafPulldownDir_t = aafPulldownDir_e;

enum aafFrameLayout_e : aafInt32 {
    kAAFFullFrame = 0, kAAFSeparateFields = 1, kAAFOneField = 2, kAAFMixedFields = 3,
    kAAFSegmentedFrame = 4
};
using aafFrameLayout_t = aafFrameLayout_e;

// The values are not consecutive: they jump from 4 to 7 and from 9 to 15. Keep the explicit
// numbers, and do not use them as indexes into a table sized by the number of names.
enum aafElectroSpatialFormulation_e : aafInt32 {
    kAAFEsDefault = 0, kAAFEsTwoChannelMode = 1, kAAFEsSingleChannelMode = 2,
    kAAFEsPrimarySecondaryMode = 3, kAAFEsStereophonicMode = 4, kAAFEsSingleChannelDoubleSamplingFrequencyMode = 7,
    kAAFEsStereoLeftChannelDoubleSamplingFrequencyMode = 8,
    kAAFEsStereoRightChannelDoubleSamplingFrequencyMode = 9, kAAFEsMultiChannelMode = 15
};

enum eAAFTypeCategory_e : aafInt32 {
    kAAFTypeCatUnknown = 0, kAAFTypeCatInt = 1, kAAFTypeCatCharacter = 2, kAAFTypeCatStrongObjRef = 3,
    kAAFTypeCatWeakObjRef = 4, kAAFTypeCatRename = 5, kAAFTypeCatEnum = 6, kAAFTypeCatFixedArray = 7,
    kAAFTypeCatVariableArray = 8, kAAFTypeCatSet = 9, kAAFTypeCatRecord = 10, kAAFTypeCatStream = 11,
    // An indirect value carries its own type id, which is what lets the parameter, control point
    // and tagged value getters report a type without a definition.
    kAAFTypeCatString = 12, kAAFTypeCatExtEnum = 13, kAAFTypeCatIndirect = 14, kAAFTypeCatOpaque = 15,
    kAAFTypeCatEncrypted = 16
};
using eAAFTypeCategory_t = eAAFTypeCategory_e;

// File open mode flags (only 0 is used).
using aafFileMode_t = aafUInt32;

} // namespace aafstore
