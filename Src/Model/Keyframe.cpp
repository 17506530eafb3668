/*
 * Builds a keyframe's stored text once, at construction, and reads time and value back from such
 * text. Both directions rely on the comma order, time first and value second.
 */
#include "Model/Keyframe.h"

#include <charconv>

#include "Model/TextFormat.h"

using kvocore::UTF16String;

Keyframe::Keyframe(UTF16String value, std::u16string_view valueType, int64_t ticks)
    : mTime(ticks), mValue(std::move(value))
{
    mEncodedText = kvocore::utility::AsciiToUTF16(Int64ToAscii(ticks));
    mEncodedText += u',';
    mEncodedText += mValue;
    mEncodedText += u",0,0,0.000000,0.166667,0.000000,0.166667";
    if (valueType == u"Point")
        mEncodedText += u",5,4,0.000000,0.000000,0.000000,0.000000";
    mEncodedText += u';';
}

bool Keyframe::ParseText(std::u16string_view text, int64_t& ticks, UTF16String& value)
{
    const size_t comma = text.find(u',');
    const std::u16string_view timePart = text.substr(0, comma);
    // Bounds the copy into the 24-char buffer below; an int64 needs at most 20 characters.
    if (timePart.empty() || timePart.size() > 24)
        return false;
    char ascii[24];
    for (size_t i = 0; i < timePart.size(); ++i) {
        const char16_t c = timePart[i];
        // Without this test the narrowing cast could turn U+0131 into the digit 1.
        if (c > 0x7F)
            return false;
        ascii[i] = static_cast<char>(c);
    }
    int64_t t = 0;
    auto res = std::from_chars(ascii, ascii + timePart.size(), t);
    // The whole part must be one number in range, so "12a" fails and leaves both outputs
    // untouched.
    if (res.ec != std::errc() || res.ptr != ascii + timePart.size())
        return false;
    ticks = t;
    if (comma == std::u16string_view::npos) {
        value.clear();
        return true;
    }
    const std::u16string_view rest = text.substr(comma + 1);
    value = UTF16String(rest.substr(0, rest.find(u',')));
    return true;
}
