// GUID creation.
#pragma once
#include "Platform/kvoString.h"
#include <array>
#include <cstdint>

namespace kvocore::utility {

class Guid {
public:
    Guid() = default;
    // A new random (version 4) GUID.
    static Guid CreateUnique();
    // Lower-case "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
    UTF16String AsString() const;
    const std::array<uint8_t, 16>& Bytes() const { return mBytes; }

private:
    std::array<uint8_t, 16> mBytes{};
};

} // namespace kvocore::utility
