// Host texts of the foundation library.
#pragma once
#include "Platform/kvoString.h"

namespace KSL {

using ConstString = kvocore::UTF16String;
// Station identifiers and other texts that are copied but never changed.
using ImmutableString = kvocore::UTF16String;

inline kvocore::UTF16String MakeString(std::string_view ascii) { return kvocore::utility::AsciiToUTF16(ascii); }

namespace StringUtils {
// UTF-8 (ASCII included) to host text.
inline kvocore::UTF16String ToUnicode(std::string_view utf8) { return kvocore::utility::UTF8ToUTF16(utf8); }
} // namespace StringUtils

} // namespace KSL
