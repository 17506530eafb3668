/*
 * Reads the sample format and data position from WAVE and AIFF/AIFC headers in memory, builds WAVE
 * headers and patches AIFC ones in place. The parsers and the patcher walk the chunks from offset
 * 12: they take the first usable chunk of each wanted kind, step on with NextChunk and stop once
 * both are found. A parser succeeds with the format chunk alone, while the patcher needs both.
 * RIFF numbers are little-endian and FORM numbers big-endian, hence the two sets of byte helpers.
 */
#include "Model/AudioHeaderCodec.h"

#include <cmath>
#include <cstring>

namespace {

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more
    // would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
void PutLE16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBE16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v >> 8); p[1] = static_cast<uint8_t>(v); }
void PutBE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Needs four readable bytes at p. Case and spaces count, as in "fmt " with its trailing space.
bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Chunk layout shared by RIFF and FORM: 4-byte id, 4-byte size, body, pad to even.
constexpr size_t kChunkHeader = 8;
constexpr size_t kFormHeader = 12;  // "RIFF"/"FORM", size, form type

// The position after a chunk's body and its pad byte, without overflowing.
uint64_t NextChunk(uint64_t bodyStart, uint32_t size)
{
    // With the body at 20, sizes 5 and 6 both lead to 26.
    return bodyStart + size + (size & 1u);
}

// The header values of a parse that finds no format.
void ClearHeaderValues(uint16_t& bitsPerSample, uint16_t& channels, uint32_t& sampleRate, uint64_t& dataOffset,
                       uint32_t& dataSize)
{
    bitsPerSample = 0;
    channels = 0;
    sampleRate = 0;
    dataOffset = 0;
    dataSize = 0;
}

} // namespace

int32_t ParseWAVEHeader(const uint8_t* bytes, size_t length, uint16_t& bitsPerSample,
                        uint16_t& channels, uint32_t& sampleRate, uint64_t& dataOffset,
                        uint32_t& dataSize, bool& extensible)
{
    // Cleared before the first check, so an early return leaves zeros rather than the caller's old
    // values.
    ClearHeaderValues(bitsPerSample, channels, sampleRate, dataOffset, dataSize);
    extensible = false;
    if (!bytes || length < kFormHeader || !IdIs(bytes, "RIFF") || !IdIs(bytes + 8, "WAVE"))
        return kResultNotWAVEHeader;

    // A RIFF size of 0 (streamed files) or beyond the bytes leaves the bytes as the end.
    const uint64_t riffEnd = static_cast<uint64_t>(LE32(bytes + 4)) + 8;
    const uint64_t end = (riffEnd > kFormHeader && riffEnd < length) ? riffEnd : length;
    bool haveFormat = false, haveData = false;
    uint64_t pos = kFormHeader;
    // The loop needs only the chunk headers and the format body, so the start of a file is enough;
    // the samples need not be in the bytes.
    while (pos + kChunkHeader <= end && !(haveFormat && haveData)) {
        const uint8_t* chunk = bytes + pos;
        const uint32_t size = LE32(chunk + 4);
        const uint64_t body = pos + kChunkHeader;
        // A format chunk that is too short or cut off is passed over like an unknown chunk, and
        // the walk goes on.
        if (IdIs(chunk, "fmt ") && !haveFormat && size >= 16 && body + 16 <= length) {
            const uint8_t* f = bytes + body;
            const uint16_t tag = LE16(f);
            // Accepts PCM (1), IEEE float (3) and extensible (0xFFFE).
            if (tag != 1 && tag != 3 && tag != 0xFFFE) {
                // The data chunk may have come before the format, so its values are taken back.
                // The format values are still zero here.
                dataOffset = 0;
                dataSize = 0;
                return kResultNotWAVEHeader;
            }
            const uint16_t ch = LE16(f + 2);
            const uint32_t rate = LE32(f + 4);
            const uint16_t bits = LE16(f + 14);
            // Becomes true only for tag 0xFFFE with a nonzero channel mask; an extensible header
            // with mask 0 reports false.
            bool ext = false;
            if (tag == 0xFFFE) {
                if (bits % 8 != 0) {
                    dataOffset = 0;
                    dataSize = 0;
                    return kResultNotWAVEHeader;
                }
                // The channel mask of the extensible format, at offset 20 of the chunk body.
                ext = size >= 24 && body + 24 <= length && LE32(f + 20) != 0;
            }
            channels = ch;
            sampleRate = rate;
            bitsPerSample = bits;
            extensible = ext;
            haveFormat = true;
        } else if (IdIs(chunk, "data") && !haveData) {
            dataOffset = body;
            // The size as the chunk states it, which may be more than the bytes passed in.
            dataSize = size;
            haveData = true;
        }
        pos = NextChunk(body, size);
    }
    // A missing data chunk is not a failure: the result is 0 with data offset and size left at 0.
    if (!haveFormat) {
        ClearHeaderValues(bitsPerSample, channels, sampleRate, dataOffset, dataSize);
        extensible = false;
        return kResultNotWAVEHeader;
    }
    return 0;
}

// Decodes the 80-bit big-endian float of AIFF from its sign, exponent and upper 32 mantissa bits.
// For 44100 the exponent is 0x400E, 15 after the bias, and the mantissa 0xAC440000 gives
// 44100/32768, which times 32768 is 44100. The float power becomes infinite for large exponents,
// so the caller checks the result.
double ExtendedToDouble(const uint8_t b[10])
{
    const bool negative = (b[0] & 0x80) != 0;
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    const uint32_t mantissa = BE32(b + 2);
    // One integer bit: the top bit weighs 1.
    const double m = static_cast<double>(mantissa) / 2147483648.0;
    const double value = m * static_cast<double>(std::pow(2.0f, static_cast<float>(exponent - 16383)));
    return negative ? -value : value;
}

int32_t ParseAIFCHeader(const uint8_t* bytes, size_t length, uint16_t& bitsPerSample,
                        uint16_t& channels, uint32_t& sampleRate, uint64_t& dataOffset,
                        uint32_t& dataSize)
{
    ClearHeaderValues(bitsPerSample, channels, sampleRate, dataOffset, dataSize);
    if (!bytes || length < kFormHeader || !IdIs(bytes, "FORM") ||
        !(IdIs(bytes + 8, "AIFC") || IdIs(bytes + 8, "AIFF")))
        return kResultNotAIFCHeader;

    const uint64_t formEnd = static_cast<uint64_t>(BE32(bytes + 4)) + 8;
    const uint64_t end = (formEnd > kFormHeader && formEnd < length) ? formEnd : length;
    bool haveComm = false, haveSound = false;
    uint64_t pos = kFormHeader;
    while (pos + kChunkHeader <= end && !(haveComm && haveSound)) {
        const uint8_t* chunk = bytes + pos;
        const uint32_t size = BE32(chunk + 4);
        const uint64_t body = pos + kChunkHeader;
        // The 18 bytes are channels (2), frame count (4), bits (2) and the rate (10).
        if (IdIs(chunk, "COMM") && !haveComm && size >= 18 && body + 18 <= length) {
            const uint8_t* c = bytes + body;
            channels = BE16(c);
            bitsPerSample = BE16(c + 6);
            const double rate = ExtendedToDouble(c + 8);
            // Converting a double outside the uint32_t range is undefined, so such a rate, an
            // infinity or a NaN becomes 0. A fraction is cut off.
            sampleRate = (std::isfinite(rate) && rate >= 0.0 && rate < 4294967296.0)
                             ? static_cast<uint32_t>(rate) : 0;
            haveComm = true;
        } else if (IdIs(chunk, "SSND") && !haveSound) {
            dataOffset = body;
            dataSize = size;
            haveSound = true;
        }
        pos = NextChunk(body, size);
    }
    if (!haveComm) {
        ClearHeaderValues(bitsPerSample, channels, sampleRate, dataOffset, dataSize);
        return kResultNotAIFCHeader;
    }
    return 0;
}

void BuildWAVEHeader(uint8_t out[36], uint32_t dataSize, uint16_t bitsPerSample,
                     uint16_t channels, uint32_t sampleRate, uint32_t& headerSize)
{
    // Bytes per sample frame: 24 bits and 2 channels give 6, and at 48000 Hz a byte rate of
    // 288000.
    const uint16_t blockAlign = static_cast<uint16_t>(bitsPerSample / 8 * channels);
    std::memcpy(out, "RIFF", 4);
    // Counts what follows the first 8 bytes: 28 more here, the 8-byte data chunk header and the
    // data. For 1000 data bytes that is 1036.
    PutLE32(out + 4, dataSize + 36);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    // The plain 16-byte format body, with no extension, followed by tag 1 for PCM.
    PutLE32(out + 16, 16);
    PutLE16(out + 20, 1);
    PutLE16(out + 22, channels);
    PutLE32(out + 24, sampleRate);
    PutLE32(out + 28, static_cast<uint32_t>(blockAlign) * sampleRate);
    PutLE16(out + 32, blockAlign);
    PutLE16(out + 34, bitsPerSample);
    headerSize = 36;
}

// Written straight after the 36 bytes of BuildWAVEHeader, it completes a 44-byte header. Pass both
// the same dataSize, since the RIFF size already counts this chunk.
void BuildWAVEDataChunkHeader(uint8_t out[8], uint32_t dataSize, uint32_t& headerSize)
{
    std::memcpy(out, "data", 4);
    PutLE32(out + 4, dataSize);
    headerSize = 8;
}

int32_t PatchAIFCHeader(uint8_t* header, size_t length, uint32_t dataSize, uint16_t channels)
{
    // Stricter than ParseAIFCHeader: the plain AIFF form type is refused.
    if (!header || length < kFormHeader || !IdIs(header, "FORM") || !IdIs(header + 8, "AIFC"))
        return kResultNotAIFCHeader;
    // Find both chunks first; change nothing unless both lie within the header.
    uint64_t commBody = 0, ssndPos = 0;
    bool haveComm = false, haveSound = false;
    uint64_t pos = kFormHeader;
    // Bounded by the buffer alone; the stored FORM size is not consulted, as it is about to be
    // replaced.
    while (pos + kChunkHeader <= length && !(haveComm && haveSound)) {
        const uint8_t* chunk = header + pos;
        const uint32_t size = BE32(chunk + 4);
        const uint64_t body = pos + kChunkHeader;
        // Two bytes are enough, because only the channel count at the start of the body is
        // rewritten.
        if (IdIs(chunk, "COMM") && !haveComm && body + 2 <= length) {
            commBody = body;
            haveComm = true;
        } else if (IdIs(chunk, "SSND") && !haveSound) {
            // Keeps the chunk's own position, not its body, because the size field to patch lies 4
            // bytes after it.
            ssndPos = pos;
            haveSound = true;
        }
        pos = NextChunk(body, size);
    }
    if (!haveComm || !haveSound)
        return kResultNotAIFCHeader;
    // Treats SSND as the last chunk: at position 54 with dataSize 1008, the form size is 1062. The
    // 64-bit sum lets the next check catch a size too large for the field before anything is
    // written.
    const uint64_t formSize = ssndPos + kChunkHeader + dataSize - 8;
    if (formSize > 0xFFFFFFFFull)
        return kResultNotAIFCHeader;
    PutBE16(header + commBody, channels);
    PutBE32(header + ssndPos + 4, dataSize);
    PutBE32(header + 4, static_cast<uint32_t>(formSize));
    return 0;
}
