/*
 * Decodes KLV headers from memory or from a file. Both public readers share DecodeHeader, then
 * check that the value fits too. They work on a local header and copy it out at the end, so a
 * failed call leaves the caller's header unchanged.
 */
#include "MXF/MXFKLV.h"

#include <cstring>

namespace MXF {

// A first byte below 0x80 is the length itself; otherwise its low 7 bits count the length bytes
// that follow. 83 00 01 00 gives length 256 and returns 4.
size_t DecodeBERLength(const uint8_t* p, size_t avail, uint64_t& length)
{
    if (avail < 1)
        return 0;
    if (p[0] < 0x80) {
        length = p[0];
        return 1;
    }
    const size_t n = p[0] & 0x7F;
    if (n == 0 || n > 8 || n + 1 > avail)
        return 0;
    uint64_t value = 0;
    for (size_t i = 1; i <= n; ++i)
        value = value << 8 | p[i];
    length = value;
    return n + 1;
}

namespace {

// The key and the length field only.
bool DecodeHeader(const uint8_t* p, uint64_t avail, KLVHeader& out)
{
    if (avail < kKeySize + 1)
        return false;
    std::memcpy(out.key, p, kKeySize);
    const size_t berAvail = static_cast<size_t>(avail - kKeySize < kMaxBERSize ? avail - kKeySize : kMaxBERSize);
    const size_t ber = DecodeBERLength(p + kKeySize, berAvail, out.length);
    if (ber == 0)
        return false;
    out.headerSize = static_cast<uint32_t>(kKeySize + ber);
    return true;
}

} // namespace

bool DecodeKLVHeader(const uint8_t* p, uint64_t avail, KLVHeader& out)
{
    KLVHeader header;
    // Comparing with the bytes left, not adding length to headerSize, keeps a huge length from
    // wrapping.
    if (!DecodeHeader(p, avail, header) || header.length > avail - header.headerSize)
        return false;
    out = header;
    return true;
}

bool ReadKLVHeader(const FileSource& file, uint64_t offset, uint64_t limit, KLVHeader& out)
{
    if (limit > file.Size())
        limit = file.Size();
    if (offset >= limit)
        return false;
    uint8_t buffer[kKeySize + kMaxBERSize];
    const uint64_t avail = limit - offset;
    // Near the limit fewer than 25 bytes remain, and a short header may still fit in them.
    const size_t want = avail < sizeof buffer ? static_cast<size_t>(avail) : sizeof buffer;
    if (!file.ReadAt(offset, buffer, want))
        return false;
    KLVHeader header;
    if (!DecodeHeader(buffer, want, header))
        return false;
    // The value must fit too, not only the header.
    if (header.length > avail - header.headerSize)
        return false;
    out = header;
    return true;
}

} // namespace MXF
