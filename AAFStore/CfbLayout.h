// Byte layout of the compound-file header and directory entry (private to the container).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace aafstore::cfb::layout {

// Special sector ids.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Header, 512 bytes.
namespace hdr {
constexpr size_t kSignature = 0;
constexpr size_t kClassId = 8;
constexpr size_t kMinorVersion = 24;
constexpr size_t kMajorVersion = 26;
constexpr size_t kByteOrder = 28;
constexpr size_t kSectorShift = 30;
constexpr size_t kMiniSectorShift = 32;
constexpr size_t kReserved = 34;         // 6 bytes
constexpr size_t kNumDirSectors = 40;
constexpr size_t kNumFatSectors = 44;
constexpr size_t kFirstDirSector = 48;
constexpr size_t kTransaction = 52;
constexpr size_t kMiniCutoff = 56;
constexpr size_t kFirstMiniFatSector = 60;
constexpr size_t kNumMiniFatSectors = 64;
constexpr size_t kFirstDifatSector = 68;
constexpr size_t kNumDifatSectors = 72;
constexpr size_t kDifat = 76;            // 109 sector ids
constexpr size_t kDifatInHeader = 109;
constexpr size_t kSize = 512;
static_assert(kDifat + kDifatInHeader * 4 == kSize);
} // namespace hdr

// Directory entry, 128 bytes.
namespace dir {
constexpr size_t kName = 0;              // 32 UTF-16 code units
constexpr size_t kNameLength = 64;       // bytes, terminator included
constexpr size_t kType = 66;
constexpr size_t kColour = 67;
constexpr size_t kLeft = 68;
constexpr size_t kRight = 72;
constexpr size_t kChild = 76;
constexpr size_t kClassId = 80;
constexpr size_t kStateBits = 96;
constexpr size_t kCreated = 100;
constexpr size_t kModified = 108;
constexpr size_t kStartSector = 116;
constexpr size_t kStreamSize = 120;
constexpr size_t kSize = 128;
static_assert(kStreamSize + 8 == kSize);
} // namespace dir

constexpr unsigned kMiniSectorShift = 6;
constexpr unsigned kMiniSectorSize = 1u << kMiniSectorShift;

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32); }
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

// The name upper-cased as the name order does it: CompareNames(a, b) orders as the length,
// then the code units, of UpperName(a) and UpperName(b).
std::u16string UpperName(std::u16string_view name);
// Printable form of a name for messages.
std::string NameForMessage(const std::u16string& name);

} // namespace aafstore::cfb::layout
