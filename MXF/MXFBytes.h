// Big-endian fields of MXF packs and sets.
#pragma once
#include <cstdint>

namespace MXF {

inline uint16_t ReadBE16(const uint8_t* p)
{
    // Bytes 0x12 and 0x34 give 0x1200 | 0x34, or 0x1234.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t ReadBE32(const uint8_t* p)
{
    // Widened before the shift: as an int, a byte of 0x80 or more would overflow at 24.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

inline uint64_t ReadBE64(const uint8_t* p)
{
    return static_cast<uint64_t>(ReadBE32(p)) << 32 | ReadBE32(p + 4);
}

} // namespace MXF
