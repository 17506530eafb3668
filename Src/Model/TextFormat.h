// Number and identifier texts as host text. None of them depends on the process locale.
#pragma once
#include <cstdint>
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

kvocore::UTF16String IntToText(int32_t value);        // "%d"
kvocore::UTF16String UIntToText(uint32_t value);      // "%u"
kvocore::UTF16String Int64ToText(int64_t value);      // 64-bit decimal
kvocore::UTF16String DoubleToText(double value);      // "%f": six decimals, "." as separator
kvocore::UTF16String SignedToText(int32_t value);     // "%i"
kvocore::UTF16String UnsignedToText(uint32_t value);  // "%u"
kvocore::UTF16String LongToText(int32_t value);
kvocore::UTF16String LongLongToText(int64_t value);

// ASCII forms, for texts built in ASCII first.
std::string Int64ToAscii(int64_t value);
std::string DoubleToAscii(double value);

// "060a2b340101010101010f00-13-00-00-00-" then the material GUID's fields in
// lower-case hexadecimal without separators.
kvocore::UTF16String MobIDToText(const MobID& id);

// A new unique identifier as text: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case.
kvocore::UTF16String MakeGuidText();
