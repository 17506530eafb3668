// Host text: UTF-16 strings and their conversions.
#pragma once
#include <string>
#include <string_view>

namespace kvocore {

using UTF16Char = char16_t;
using UTF16String = std::u16string;

namespace utility {

UTF16String AsciiToUTF16(std::string_view ascii);
UTF16String UTF8ToUTF16(std::string_view utf8);
std::string UTF16ToUTF8(std::u16string_view text);
// wchar_t is 32 bits here: these convert between UTF-32 wide text and UTF-16.
UTF16String WcharToUTF16(std::wstring_view wide);
std::wstring UTF16ToWstring(std::u16string_view text);
UTF16String FoldCase(std::u16string_view text);
UTF16String LowerCase(std::u16string_view text);

} // namespace utility
} // namespace kvocore
