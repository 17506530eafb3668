// Plain value types of the model: Rational, Ratio, AUID, MobID.
#pragma once
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include "AAFStore/AAFTypes.h"
#include "Platform/kvoMediaTypes.h"

// The AAF value types, defined once in the AAF layer (AAFStore/StoreTypes.h; AAFStore/AAFTypes.h
// gives them the interfaces' names) and named here as the model names them. Rational: edit rates,
// sample rates, speed ratios, parameter values, control-point times (numerator first). AUID: a
// 16-byte identifier in GUID layout (the three first fields in machine byte order); == compares
// its 16 bytes, < its fields in order. MobID: the 32-byte mob id in the SMPTE UMID layout, its
// material number an AUID; == and < compare its 32 bytes.
using Rational = aafstore::aafRational_t;
using AUID = aafstore::aafUID_t;
using MobID = aafstore::aafMobID_t;
static_assert(sizeof(AUID) == 16 && sizeof(MobID) == 32);

// An unsigned ratio: pixel aspect ratios.
class Ratio {
public:
    constexpr Ratio() = default;
    constexpr Ratio(uint32_t numerator, uint32_t denominator)
        : mNumerator(numerator), mDenominator(denominator) {}

    constexpr uint32_t GetNumerator() const { return mNumerator; }
    constexpr uint32_t GetDenominator() const { return mDenominator; }
    constexpr bool operator==(const Ratio&) const = default;

private:
    uint32_t mNumerator = 1;
    uint32_t mDenominator = 1;
};

// Builds an AUID from the four 32-bit words the definitions are written as:
// {Data1, Data2 << 16 | Data3, Data4[0..3] big-endian, Data4[4..7] big-endian}.
AUID MakeAUID(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

// The value type id of a rational parameter value: {03010100-0000-0000-060E2B3401040101}.
inline constexpr AUID kRationalTypeID{0x03010100, 0x0000, 0x0000,
                                      {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x04, 0x01, 0x01}};

// The null mob id: 32 zero bytes.
inline constexpr MobID kNullMobID{};

// All 32 bytes equal.
bool MobIDEquals(const MobID& a, const MobID& b);
// Byte-wise order of the 32 bytes as unsigned values; the key order of mob-id maps.
bool MobIDLess(const MobID& a, const MobID& b);
bool IsNullMobID(const MobID& id);

// Between a MobID and its 32 bytes in memory order.
using aafstore::MobIDFromBytes;
using aafstore::MobIDToBytes;

// Key order for std::map<MobID, ...>.
struct MobIDOrder {
    bool operator()(const MobID& a, const MobID& b) const { return MobIDLess(a, b); }
};

// Hash of all 32 bytes, for std::unordered_map<MobID, ...>.
struct MobIDHash {
    size_t operator()(const MobID& id) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&id), sizeof id));
    }
};

// The host's pixel aspect ratios as model ratios.
constexpr Ratio ToRatio(const kvomediatypes::PixelAspectRatio& par)
{
    return Ratio{par.GetNumerator(), par.GetDenominator()};
}
inline constexpr Ratio kPixelAspectDVNTSC = ToRatio(kvomediatypes::kPixelAspectRatio_DVNTSC);
inline constexpr Ratio kPixelAspectDVNTSCWide = ToRatio(kvomediatypes::kPixelAspectRatio_DVNTSCWide);
inline constexpr Ratio kPixelAspectDVPAL = ToRatio(kvomediatypes::kPixelAspectRatio_DVPAL);
inline constexpr Ratio kPixelAspectDVPALWide = ToRatio(kvomediatypes::kPixelAspectRatio_DVPALWide);
