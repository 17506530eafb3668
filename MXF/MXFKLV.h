// KLV packets: a 16-byte key, a BER length (1 to 9 bytes) and the value.
#pragma once
#include <cstdint>
#include <string>
#include "MXF/MXFFileSource.h"

namespace MXF {

inline constexpr size_t kKeySize = 16;
inline constexpr size_t kMaxBERSize = 9;

struct KLVHeader {
    uint8_t key[kKeySize] = {};
    uint64_t length = 0;     // of the value
    uint32_t headerSize = 0; // key and length field
};

// Decodes the BER length at p (avail bytes there); the size of the field, 0 when it is not
// a definite length of at most 8 length bytes or runs past avail.
size_t DecodeBERLength(const uint8_t* p, size_t avail, uint64_t& length);

// Reads the KLV header at offset; false when the header or the value runs past limit.
bool ReadKLVHeader(const FileSource& file, uint64_t offset, uint64_t limit, KLVHeader& out);

// Decodes a KLV header in memory at p, avail bytes there; false when the header or the
// value does not fit.
bool DecodeKLVHeader(const uint8_t* p, uint64_t avail, KLVHeader& out);

} // namespace MXF
