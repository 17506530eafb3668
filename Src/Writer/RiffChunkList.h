// RiffChunkList: the chunk table of a RIFF file (WAVE, AVI), read from a file handle.
// Sizes are never trusted: a chunk must fit in the bytes left in the file and in its
// parent list, and the walk ends at the first one that does not.
#pragma once
#include <cstdint>
#include <vector>
#include "Platform/MediaUtils.h"

// One chunk header of a RIFF file.
struct RiffChunk {
    uint64_t dataOffset = 0;     // where the data, or a list's children, begin
    uint32_t fourCC = 0;
    uint32_t size = 0;           // for a list, without its 4-byte list type
    uint32_t parentIndex = 0;    // the enclosing list's entry, 0 at the top level
    uint32_t parentListType = 0; // the enclosing list's type, 0 at the top level
};
static_assert(sizeof(RiffChunk) == 24);

// FourCC codes as they read from a little-endian file: 'R','I','F','F' -> "RIFF".
constexpr uint32_t MakeFourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}
inline constexpr uint32_t kFourCC_RIFF = MakeFourCC("RIFF");
inline constexpr uint32_t kFourCC_LIST = MakeFourCC("LIST");
inline constexpr uint32_t kFourCC_movi = MakeFourCC("movi");
inline constexpr uint32_t kFourCC_omfi = MakeFourCC("omfi");

struct RiffChunkList {
    uint64_t riffStart = 0; // offset of the last "RIFF" chunk header read
    uint32_t riffSize = 0;  // that chunk's size plus 4
    MediaUtils::FileHandle file = MediaUtils::kInvalidFile;
    std::vector<RiffChunk> chunks; // in the order read

    // Where the walk is and how far the file goes (kept while parsing).
    uint64_t position = 0;
    uint64_t fileSize = 0;

    void Clear();
};

// Reads the chunk table of the file: top-level "RIFF" chunks and their children. A
// first chunk longer than the file is cut to the file size - 12.
void ParseRiffFile(RiffChunkList& list, MediaUtils::FileHandle file);
// Reads the children of a list of the given type and size; the bytes consumed.
uint64_t ParseRiffList(RiffChunkList& list, uint32_t parentListType, uint64_t size);
// Reads one chunk header at the walk's position and moves past the chunk's data (for a
// list, to its children; a "movi" list is skipped whole); 0, or a read error.
int32_t ReadRiffChunkHeader(RiffChunkList& list, RiffChunk& chunk, uint32_t& listType);
// The last entry whose FourCC (0: any) and parent list type (0: any) match.
bool FindRiffChunk(const RiffChunkList& list, uint32_t fourCC, uint32_t parentListType, RiffChunk& out);
// Reads the chunk's whole data into buffer (at least chunk.size bytes).
bool ReadRiffChunkData(const RiffChunkList& list, const RiffChunk& chunk, void* buffer);
void DestroyRiffChunkList(RiffChunkList* list);
