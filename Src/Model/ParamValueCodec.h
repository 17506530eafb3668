// Effect parameter values: dB and gain, and byte blobs of rationals (Avid
// position, scale, crop) in a given byte order.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>
#include "Model/AAFTypes.h"

// Byte-order codes: 0x4949 ("II") is little-endian, any other value big-endian.
inline constexpr uint16_t kByteOrderLittleEndian = 0x4949;
inline constexpr uint16_t kByteOrderBigEndian = 0x4D4D;

// trunc(2^(dB / 6) * 2^29) / 2^29; where the numerator would not fit 32 bits the
// denominator is halved until it does (from +12 dB on), and clamped beyond 2^31.
Rational DecibelsToGain(double dB);
// 6 * log2(gain) for gain > 0, else -200.0.
double GainToDecibels(double gain);

// Always 0x4949: every blob written is little-endian.
uint16_t NativeByteOrder();
// The value's two bytes, low byte first.
std::vector<uint8_t> EncodeUInt16Bytes(uint16_t value);
// A rational parameter value: numerator, then denominator, 4 bytes each in machine byte order.
std::vector<uint8_t> EncodeRationalValueBytes(int32_t numerator, int32_t denominator);
// The rational in the first 8 bytes of a value, read as EncodeRationalValueBytes writes it;
// none when bytes is null, the value is shorter than 8 bytes or the denominator is zero.
std::optional<Rational> DecodeRationalValueBytes(const uint8_t* bytes, size_t byteCount);
// The same as numerator / denominator in double precision.
std::optional<double> DecodeRationalValueNumber(const uint8_t* bytes, size_t byteCount);

// rational = trunc(v * 65536) / 65536.
void SetFixedRational(Rational& rational, double v);

// "AvidPosition": horizontal, vertical, third value.
struct AvidPositionValue {
    std::array<Rational, 3> values{{{0, 65536}, {0, 65536}, {1000, 65536}}};
};

// "AvidScale": horizontal, vertical.
struct AvidScaleValue {
    std::array<Rational, 2> values{{{1, 400}, {1, 400}}};
    void Set(double x, double y);
};

// "AvidCrop": four values, the last two negated by Set.
struct AvidCropValue {
    std::array<Rational, 4> values{{{0, 1}, {0, 1}, {0, 1}, {0, 1}}};
    void Set(double a, double b, double c, double d);
};

// byteCount bytes: each rational's numerator and denominator, little-endian, from
// the start; rationals beyond byteCount are cut, missing ones leave zero bytes.
std::vector<uint8_t> EncodeRationalBlob(const std::vector<Rational>& rationals, size_t byteCount);
std::vector<uint8_t> EncodeRational2(const std::array<Rational, 2>& values);
std::vector<uint8_t> EncodeRational3(const std::array<Rational, 3>& values);
std::vector<uint8_t> EncodeRational4(const std::array<Rational, 4>& values);

// byteCount / 8 rationals, each 32-bit field read in the given byte order as a
// two's-complement signed value.
std::vector<Rational> DecodeRationalBlob(const uint8_t* bytes, size_t byteCount, uint16_t byteOrder);
// The first two, three or four rationals; false (out untouched) when the value
// holds fewer than 16, 24 or 32 bytes.
bool DecodeRational2(const uint8_t* bytes, size_t byteCount, uint16_t byteOrder, std::array<Rational, 2>& out);
bool DecodeRational3(const uint8_t* bytes, size_t byteCount, uint16_t byteOrder, std::array<Rational, 3>& out);
bool DecodeRational4(const uint8_t* bytes, size_t byteCount, uint16_t byteOrder, std::array<Rational, 4>& out);
