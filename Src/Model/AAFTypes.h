// Plain value types of the model: Rational, Ratio, AUID, MobID.
#pragma once
#include <compare>
#include <cstdint>
#include <cstring>
#include "Platform/kvoMediaTypes.h"

// A signed rational: edit rates, sample rates, speed ratios, parameter values,
// control-point times. Laid out as AAF stores it (numerator first).
struct Rational {
    int32_t numerator = 0;
    int32_t denominator = 1;

    constexpr bool operator==(const Rational&) const = default;
};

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

// A 16-byte AAF identifier (operation, parameter, type definitions), GUID layout:
// the three first fields in machine byte order.
struct AUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    constexpr bool operator==(const AUID&) const = default;
    constexpr auto operator<=>(const AUID&) const = default;
};
static_assert(sizeof(AUID) == 16);

// Builds an AUID from the four 32-bit words the definitions are written as:
// {Data1, Data2 << 16 | Data3, Data4[0..3] big-endian, Data4[4..7] big-endian}.
AUID MakeAUID(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

// The value type id of a rational parameter value: {03010100-0000-0000-060E2B3401040101}.
inline constexpr AUID kRationalTypeID{0x03010100, 0x0000, 0x0000,
                                      {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x04, 0x01, 0x01}};

// The 32-byte AAF mob id in the SMPTE UMID layout; the material number is held as
// a GUID (its first three fields in machine byte order).
struct MobID {
    uint8_t SMPTELabel[12] = {};
    uint8_t length = 0;
    uint8_t instanceHigh = 0;
    uint8_t instanceMid = 0;
    uint8_t instanceLow = 0;
    AUID material;

    // Byte-wise comparison of all 32 bytes (as MobIDEquals and MobIDLess).
    bool operator==(const MobID& o) const;
    bool operator<(const MobID& o) const;
};
static_assert(sizeof(MobID) == 32);

// The null mob id: 32 zero bytes.
inline constexpr MobID kNullMobID{};

// All 32 bytes equal.
bool MobIDEquals(const MobID& a, const MobID& b);
// Byte-wise order of the 32 bytes as unsigned values; the key order of mob-id maps.
bool MobIDLess(const MobID& a, const MobID& b);
bool IsNullMobID(const MobID& id);

// Copies between a MobID and its 32 bytes in memory order.
MobID MobIDFromBytes(const uint8_t bytes[32]);
void MobIDToBytes(const MobID& id, uint8_t bytes[32]);

// Key order for std::map<MobID, ...>.
struct MobIDOrder {
    bool operator()(const MobID& a, const MobID& b) const { return MobIDLess(a, b); }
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
