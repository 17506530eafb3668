// WAVE and AIFC/AIFF headers: parse the sound format from the first bytes of a
// file or essence stream, build a canonical PCM WAVE header, patch an AIFC header.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kResultNotWAVEHeader = static_cast<int32_t>(0x801200B0);
inline constexpr int32_t kResultNotAIFCHeader = static_cast<int32_t>(0x801200AF);

// Walks the RIFF chunks within the given bytes (pad bytes after odd-sized chunks
// stepped over). Every output is set: 0 where not found. 0 when a "fmt " chunk
// with format tag 1, 3 or 0xFFFE was found (data offset and size are 0 when no
// "data" chunk header lies within the bytes); kResultNotWAVEHeader when the bytes
// are not RIFF/WAVE, hold no usable "fmt " chunk, or hold an extensible format
// whose bits per sample are not a multiple of 8. The extensible flag is the
// extensible format's channel mask being non-zero.
int32_t ParseWAVEHeader(const uint8_t* bytes, size_t length, uint16_t& bitsPerSample,
                        uint16_t& channels, uint32_t& sampleRate, uint64_t& dataOffset,
                        uint32_t& dataSize, bool& extensible);

// The same for "FORM" ... "AIFC"/"AIFF": 0 when a whole "COMM" chunk lies within the
// bytes; the data offset is that of the "SSND" chunk body (its offset and block
// size fields included in the data size). kResultNotAIFCHeader otherwise.
int32_t ParseAIFCHeader(const uint8_t* bytes, size_t length, uint16_t& bitsPerSample,
                        uint16_t& channels, uint32_t& sampleRate, uint64_t& dataOffset,
                        uint32_t& dataSize);

// An IEEE 754 80-bit extended value, big-endian (first 32 mantissa bits used).
double ExtendedToDouble(const uint8_t bytes[10]);

// The 36-byte PCM WAVE header ("RIFF" to the end of "fmt "); headerSize = 36.
void BuildWAVEHeader(uint8_t out[36], uint32_t dataSize, uint16_t bitsPerSample,
                     uint16_t channels, uint32_t sampleRate, uint32_t& headerSize);
// "data" and its size; headerSize = 8.
void BuildWAVEDataChunkHeader(uint8_t out[8], uint32_t dataSize, uint32_t& headerSize);

// Rewrites an AIFC header of the given length for new sound data: the channels of
// "COMM", the size of "SSND" (= dataSize) and the FORM size (the SSND body offset +
// dataSize - 8). Fails with kResultNotAIFCHeader, changing nothing, when the bytes
// are not "FORM"/"AIFC" or "COMM" or the "SSND" chunk header do not lie within them.
int32_t PatchAIFCHeader(uint8_t* header, size_t length, uint32_t dataSize, uint16_t channels);
