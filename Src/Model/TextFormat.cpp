/*
 * Turns numbers and identifiers into text. Numbers are written as ASCII by std::to_chars, then
 * widened by AsciiToUTF16 for the UTF-16 forms. MobIDToText appends its digits to the UTF-16
 * string directly.
 */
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
    // The longest value, the int64_t minimum, takes 20 characters, so to_chars cannot run out of
    // room.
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
    // Infinity and NaN are no error here: they come out as words such as "inf".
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
    UTF16String s;
    // 24 digits, four groups of 3, a dash and 32 digits make 69 characters.
    s.reserve(72);
    auto hex = [&s](uint32_t value, int digits) {
        // Highest digit first, keeping leading zeros: 0x2f in 4 digits starts at shift 12 and
        // gives 002f.
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            s.push_back(u"0123456789abcdef"[(value >> shift) & 15]);
    };
    for (int i = 0; i < 12; ++i)
        hex(b[i], 2);
    for (int i = 12; i < 16; ++i) {
        s.push_back(u'-');
        hex(b[i], 2);
    }
    s.push_back(u'-');
    // These fields are printed as numbers, so their byte order in b has no effect.
    hex(id.material.Data1, 8);
    hex(id.material.Data2, 4);
    hex(id.material.Data3, 4);
    for (int i = 24; i < 32; ++i)
        hex(b[i], 2);
    return s;
}

UTF16String MakeGuidText()
{
    return kvocore::utility::Guid::CreateUnique().AsString();
}
