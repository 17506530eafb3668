/*
 * Converts effect parameter numbers to 32-bit rationals, and rationals to and from bytes. Doubles
 * become numerators through TruncToInt32, which saturates instead of overflowing. Two byte formats
 * exist side by side: the single-value functions copy fields in machine byte order, while the blob
 * functions write little-endian and read in the order the caller names. The fixed-size variants
 * reach the blob functions through EncodeFixed and DecodeFixed.
 */
#include "Model/ParamValueCodec.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kGainDenominator = 536870912;  // 2^29

// Casting a NaN or out-of-range double to int32_t is undefined behaviour, so those cases are
// answered before the cast, which drops the fraction toward zero.
int32_t TruncToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t Read32(const uint8_t* p, uint16_t byteOrder)
{
    uint32_t v;
    // Each byte is widened to unsigned before shifting; as a promoted int, a high byte shifted by
    // 24 could reach the sign bit.
    if (byteOrder == kByteOrderLittleEndian)
        v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    else
        v = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
            (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    // Two's complement, as stored.
    return static_cast<int32_t>(v);
}

template <size_t N>
bool DecodeFixed(const uint8_t* bytes, size_t byteCount, uint16_t byteOrder, std::array<Rational, N>& out)
{
    // Checking the size first guarantees that the decoded vector has N entries and that out is
    // written completely or not at all.
    if (!bytes || byteCount < 8 * N)
        return false;
    const std::vector<Rational> all = DecodeRationalBlob(bytes, 8 * N, byteOrder);
    for (size_t i = 0; i < N; ++i)
        out[i] = all[i];
    return true;
}

template <size_t N>
std::vector<uint8_t> EncodeFixed(const std::array<Rational, N>& values)
{
    return EncodeRationalBlob(std::vector<Rational>(values.begin(), values.end()), 8 * N);
}

} // namespace

// Every 6 dB doubles the gain: 0 dB gives 2^29 / 2^29 and -6 dB gives 2^28 / 2^29. The fraction is
// not reduced.
Rational DecibelsToGain(double dB)
{
    if (std::isnan(dB))
        return Rational{0, kGainDenominator};
    const double gain = std::exp2(dB / 6.0);
    // From +12 dB the numerator over 2^29 no longer fits 32 bits: halve the
    // denominator until it does; beyond 2^31 the gain is clamped.
    int32_t den = kGainDenominator;
    // At +12 dB the gain is 4 and 4 * 2^29 = 2^31 is one too large, so the result is 2^30 / 2^28.
    // Once den reaches 1, TruncToInt32 does the clamping.
    while (den > 1 && gain * den > 2147483647.0)
        den /= 2;
    return Rational{TruncToInt32(gain * den), den};
}

double GainToDecibels(double gain)
{
    // -200.0 stands in for zero, negative and NaN gains, which have no usable logarithm. It is not
    // a floor: a gain of 2^-40 gives -240.
    return gain > 0.0 ? 6.0 * std::log2(gain) : -200.0;
}

uint16_t NativeByteOrder()
{
    return kByteOrderLittleEndian;
}

std::vector<uint8_t> EncodeUInt16Bytes(uint16_t value)
{
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

std::vector<uint8_t> EncodeRationalValueBytes(int32_t numerator, int32_t denominator)
{
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &numerator, 4);
    std::memcpy(bytes.data() + 4, &denominator, 4);
    return bytes;
}

// Copying with memcpy lets the value start at any address, aligned or not. The zero check protects
// callers that divide.
std::optional<Rational> DecodeRationalValueBytes(const uint8_t* bytes, size_t byteCount)
{
    if (!bytes || byteCount < 8)
        return std::nullopt;
    Rational r;
    std::memcpy(&r.numerator, bytes, 4);
    std::memcpy(&r.denominator, bytes + 4, 4);
    if (r.denominator == 0)
        return std::nullopt;
    return r;
}

std::optional<double> DecodeRationalValueNumber(const uint8_t* bytes, size_t byteCount)
{
    const std::optional<Rational> r = DecodeRationalValueBytes(bytes, byteCount);
    if (!r)
        return std::nullopt;
    // Dividing as doubles keeps the fraction: 1/4 gives 0.25, not 0.
    return double(r->numerator) / double(r->denominator);
}

// 1.5 becomes 98304 / 65536. Values from about 32768 up, or from -32768 down, saturate the
// numerator.
void SetFixedRational(Rational& rational, double v)
{
    rational = Rational{TruncToInt32(v * 65536.0), 65536};
}

void AvidScaleValue::Set(double x, double y)
{
    SetFixedRational(values[0], x);
    SetFixedRational(values[1], y);
}

void AvidCropValue::Set(double a, double b, double c, double d)
{
    SetFixedRational(values[0], a);
    SetFixedRational(values[1], b);
    // The sign is flipped in the factor, so c = 0.25 is stored as -16384 / 65536.
    values[2] = Rational{TruncToInt32(c * -65536.0), 65536};
    values[3] = Rational{TruncToInt32(d * -65536.0), 65536};
}

std::vector<uint8_t> EncodeRationalBlob(const std::vector<Rational>& rationals, size_t byteCount)
{
    std::vector<uint8_t> out(byteCount, 0);
    // Only whole rationals are written: with byteCount 12 the first fills 8 bytes and the last 4
    // stay zero.
    for (size_t i = 0; i < rationals.size() && 8 * i + 8 <= byteCount; ++i) {
        PutLE32(out.data() + 8 * i, static_cast<uint32_t>(rationals[i].numerator));
        PutLE32(out.data() + 8 * i + 4, static_cast<uint32_t>(rationals[i].denominator));
    }
    return out;
}

std::vector<uint8_t> EncodeRational2(const std::array<Rational, 2>& v) { return EncodeFixed(v); }
std::vector<uint8_t> EncodeRational3(const std::array<Rational, 3>& v) { return EncodeFixed(v); }
std::vector<uint8_t> EncodeRational4(const std::array<Rational, 4>& v) { return EncodeFixed(v); }

std::vector<Rational> DecodeRationalBlob(const uint8_t* bytes, size_t byteCount, uint16_t byteOrder)
{
    std::vector<Rational> out;
    if (!bytes)
        return out;
    // Leftover bytes are ignored, so 20 bytes give two rationals. Zero denominators pass through
    // here, unlike in DecodeRationalValueBytes.
    const size_t n = byteCount / 8;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(Rational{Read32(bytes + 8 * i, byteOrder), Read32(bytes + 8 * i + 4, byteOrder)});
    return out;
}

bool DecodeRational2(const uint8_t* b, size_t n, uint16_t o, std::array<Rational, 2>& out) { return DecodeFixed(b, n, o, out); }
bool DecodeRational3(const uint8_t* b, size_t n, uint16_t o, std::array<Rational, 3>& out) { return DecodeFixed(b, n, o, out); }
bool DecodeRational4(const uint8_t* b, size_t n, uint16_t o, std::array<Rational, 4>& out) { return DecodeFixed(b, n, o, out); }
