// Keyframe: one keyframe of a host parameter: tick time, value text and the
// keyframe's whole text as the project stores it.
#pragma once
#include <cstdint>
#include <string_view>
#include "Platform/kvoString.h"

class Keyframe {
public:
    // An empty value type counts as none; "Point" adds the point fields.
    Keyframe(kvocore::UTF16String value, std::u16string_view valueType, int64_t ticks);
    Keyframe(const Keyframe&) = default;

    int64_t GetTime() const { return mTime; }
    const kvocore::UTF16String& GetValue() const { return mValue; }
    // "time,value,0,0,0.000000,0.166667,0.000000,0.166667[,5,4,0.000000,...];"
    const kvocore::UTF16String& GetEncodedText() const { return mEncodedText; }

    // Reads the time (before the first ",") and the value (between the first and
    // second ",") of one keyframe text; false when the text holds no time.
    static bool ParseText(std::u16string_view text, int64_t& ticks, kvocore::UTF16String& value);

private:
    int64_t mTime;
    kvocore::UTF16String mValue;
    kvocore::UTF16String mEncodedText;
};
