// Basic AAF value types of the object store: AUID, MobID, Rational, TimeStamp and friends, with
// their stored (little-endian) encodings, and the stored-form codes of the "properties" stream.
#pragma once
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace aafstore {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// The 16-byte identifier (AUID), in GUID layout: Data1, Data2 and Data3 in machine byte order,
// then Data4. Stored as Data1, Data2, Data3 little-endian followed by Data4 as is, which is also
// its memory image on this host. The interface layer and the model name it aafUID_t and AUID.
struct AUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    static constexpr size_t kSize = 16;
    // Decodes 16 stored bytes; nullopt when the view is not 16 bytes long.
    static std::optional<AUID> FromBytes(ByteView bytes);
    // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (braces allowed, any case).
    static std::optional<AUID> Parse(std::string_view text);
    // Parse for literals known to be valid; an invalid text gives the null AUID.
    static AUID Of(std::string_view text) { return Parse(text).value_or(AUID{}); }
    std::array<uint8_t, 16> ToBytes() const;
    void AppendTo(Bytes& out) const;
    std::string ToString() const; // lowercase, without braces
    bool IsNull() const;

    friend constexpr bool operator==(const AUID& a, const AUID& b) {
        if (std::is_constant_evaluated())
            return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
                   std::equal(a.Data4, a.Data4 + 8, b.Data4);
        return std::memcmp(&a, &b, 16) == 0;
    }
    // Field by field, Data1 first as a number: the key order of the model's AUID maps.
    friend constexpr auto operator<=>(const AUID&, const AUID&) = default;
};
static_assert(sizeof(AUID) == 16);

struct AUIDHash {
    size_t operator()(const AUID& a) const noexcept;
};

// The 32-byte mob id (SMPTE UMID): 12-byte label, length, three instance bytes, material AUID.
// The stored bytes are its memory image on this host. The interface layer names it aafMobID_t.
struct MobID {
    uint8_t SMPTELabel[12] = {};
    uint8_t length = 0;
    uint8_t instanceHigh = 0;
    uint8_t instanceMid = 0;
    uint8_t instanceLow = 0;
    AUID material;

    static constexpr size_t kSize = 32;
    static std::optional<MobID> FromBytes(ByteView bytes);
    std::array<uint8_t, 32> ToBytes() const;
    void AppendTo(Bytes& out) const;
    std::string ToString() const; // "urn:smpte:umid:" form, as stored byte order
    friend constexpr bool operator==(const MobID& a, const MobID& b) {
        if (std::is_constant_evaluated())
            return std::equal(a.SMPTELabel, a.SMPTELabel + 12, b.SMPTELabel) && a.length == b.length &&
                   a.instanceHigh == b.instanceHigh && a.instanceMid == b.instanceMid &&
                   a.instanceLow == b.instanceLow && a.material == b.material;
        return std::memcmp(&a, &b, 32) == 0;
    }
    // Byte-wise order of the memory image, as unsigned bytes: the key order of mob-id maps.
    friend bool operator<(const MobID& a, const MobID& b) { return std::memcmp(&a, &b, 32) < 0; }
};
static_assert(sizeof(MobID) == 32);

// Edit rates, sample rates and other ratios (numerator first). The interface layer names it
// aafRational_t.
struct Rational {
    int32_t numerator = 0;
    int32_t denominator = 1;
    friend constexpr bool operator==(const Rational&, const Rational&) = default;
};

// TimeStamp: DateStruct + TimeStruct, 8 bytes; fraction in 1/100 s.
struct TimeStamp {
    int16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    static TimeStamp Now(); // UTC
    friend bool operator==(const TimeStamp&, const TimeStamp&) = default;
};

struct VersionType {
    int8_t major = 0, minor = 0;
    friend bool operator==(const VersionType&, const VersionType&) = default;
};

// ProductVersion: four u16 and the u8 ProductReleaseType, 9 bytes stored.
struct ProductVersion {
    uint16_t major = 0, minor = 0, tertiary = 0, patchLevel = 0;
    uint8_t type = 0;
    friend bool operator==(const ProductVersion&, const ProductVersion&) = default;
};

// Stored forms of the "properties" stream.
enum class StoredForm : uint16_t {
    Data = 0x82,
    StrongRef = 0x22,
    StrongRefVector = 0x32,
    StrongRefSet = 0x3A,
    WeakRef = 0x02,
    WeakRefVector = 0x12,
    WeakRefSet = 0x1A,
    DataStream = 0x42,
};
const char* StoredFormName(StoredForm form); // "data", "strong reference", ...; "form 0x.." else

// Little-endian encoding helpers for stored values.
namespace le {
inline void Put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void Put32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
inline void Put64(Bytes& b, uint64_t v) { for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i))); }
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32); }
} // namespace le

// Stored encodings of the record types (all fixed size, little-endian).
Bytes Encode(const AUID& v);
Bytes Encode(const MobID& v);
Bytes Encode(const Rational& v);
Bytes Encode(const TimeStamp& v);
Bytes Encode(const VersionType& v);
Bytes Encode(const ProductVersion& v);
std::optional<Rational> DecodeRational(ByteView b);       // 8 bytes
std::optional<TimeStamp> DecodeTimeStamp(ByteView b);     // 8 bytes
std::optional<VersionType> DecodeVersionType(ByteView b); // 2 bytes
std::optional<ProductVersion> DecodeProductVersion(ByteView b); // 9 bytes

// aafString: UTF-16LE with one terminating NUL. Decoding stops at the first NUL and accepts a
// value without one (the text is then the whole value); an odd byte count is dropped.
Bytes EncodeString(std::u16string_view text);
std::u16string DecodeString(ByteView b);
// String arrays (ElementNames, MemberNames): terminated strings one after another.
Bytes EncodeStringArray(const std::vector<std::u16string>& texts);
std::vector<std::u16string> DecodeStringArray(ByteView b);

// Text conversions for messages and the dump (no dependency on the host libraries).
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace aafstore

template <> struct std::hash<aafstore::AUID> {
    size_t operator()(const aafstore::AUID& a) const noexcept { return aafstore::AUIDHash{}(a); }
};
