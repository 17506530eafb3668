#include "Model/TextFormat.h"

#include <charconv>
#include <cstdio>

#include "Platform/kvoGuid.h"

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
    return kvocore::utility::Guid::CreateUnique().AsString();
}
