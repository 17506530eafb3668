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

// Replaces the placeholders "@0".."@9" of text by the values of their numbers in one pass from left
// to right: a value that itself holds "@n" is not replaced again. "@" followed by anything other
// than a digit stays as it is.
UTF16String ReplaceInString(std::u16string_view text,
                            std::u16string_view v0 = {}, std::u16string_view v1 = {},
                            std::u16string_view v2 = {}, std::u16string_view v3 = {},
                            std::u16string_view v4 = {}, std::u16string_view v5 = {},
                            std::u16string_view v6 = {}, std::u16string_view v7 = {},
                            std::u16string_view v8 = {}, std::u16string_view v9 = {});

} // namespace utility
} // namespace kvocore
