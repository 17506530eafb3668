#include "Model/TextFormat.h"

#include <charconv>
#include <cstdio>
#include <random>

using kvocore::UTF16String;
using kvocore::utility::AsciiToUTF16;

namespace {

// std::to_chars never looks at the process locale.
template <typename T>
std::string IntegerAscii(T value)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace

std::string Int64ToAscii(int64_t value) { return IntegerAscii(value); }

std::string DoubleToAscii(double value)
{
    char buf[512];  // fixed notation of the largest double needs 309 digits + 7
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (res.ec != std::errc())
        return "0.000000";
    return std::string(buf, res.ptr);
}

UTF16String IntToText(int32_t value) { return AsciiToUTF16(IntegerAscii(value)); }
UTF16String UIntToText(uint32_t value) { return AsciiToUTF16(IntegerAscii(value)); }
UTF16String Int64ToText(int64_t value) { return AsciiToUTF16(IntegerAscii(value)); }
UTF16String DoubleToText(double value) { return AsciiToUTF16(DoubleToAscii(value)); }
UTF16String SignedToText(int32_t value) { return AsciiToUTF16(IntegerAscii(value)); }
UTF16String UnsignedToText(uint32_t value) { return AsciiToUTF16(IntegerAscii(value)); }
UTF16String LongToText(int32_t value) { return AsciiToUTF16(IntegerAscii(value)); }
UTF16String LongLongToText(int64_t value) { return AsciiToUTF16(IntegerAscii(value)); }

UTF16String MobIDToText(const MobID& id)
{
    uint8_t b[32];
    MobIDToBytes(id, b);
    std::string s;
    s.reserve(80);
    char buf[16];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    for (int i = 12; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "-%02x", b[i]);
        s += buf;
    }
    std::snprintf(buf, sizeof buf, "-%08x", static_cast<unsigned>(id.material.Data1));
    s += buf;
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(id.material.Data2));
    s += buf;
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(id.material.Data3));
    s += buf;
    for (int i = 24; i < 32; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    return AsciiToUTF16(s);
}

UTF16String MakeGuidText()
{
    // A random (version 4) GUID.
    thread_local std::mt19937_64 gen = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    uint8_t g[16];
    const uint64_t a = gen(), b = gen();
    for (int i = 0; i < 8; ++i) {
        g[i] = static_cast<uint8_t>(a >> (8 * i));
        g[8 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    g[6] = static_cast<uint8_t>((g[6] & 0x0F) | 0x40);
    g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);
    char buf[40];
    std::snprintf(buf, sizeof buf,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11],
                  g[12], g[13], g[14], g[15]);
    return AsciiToUTF16(buf);
}
