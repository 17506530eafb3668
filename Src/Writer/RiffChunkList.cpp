/*
 * Walks the chunk headers of a RIFF file into a flat table and finds and reads chunks from it.
 * ParseRiffFile takes the top-level chunks and hands each one's children to ParseRiffList, which
 * calls itself for nested lists; both get their headers from ReadRiffChunkHeader. The walk's place
 * is list.position, which each step moves on and each parent sets again after its children. The
 * file handle is borrowed and must stay open until ReadRiffChunkData has been called.
 */
#include "Writer/RiffChunkList.h"

namespace {

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kListTypeSize = 4;

uint32_t ReadLE32(const uint8_t* p)
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // an int. Bytes 10 01 00 00 give 272.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Padded(uint64_t size)
{
    // Chunk data is padded to an even length: 5 takes 6 bytes, 6 takes 6. The sum is 64-bit, so
    // 0xFFFFFFFF does not wrap to 0.
    return size + (size & 1);
}

// Reads exactly size bytes at the walk's position; a short read is an error.
int32_t ReadExactly(RiffChunkList& list, void* buffer, uint32_t size)
{
    // Skipped data moves only list.position, not the file's own pointer, so every read seeks
    // first.
    if (MediaUtils::SetFilePointer64(list.file, static_cast<int64_t>(list.position), 0) != 0)
        return -1;
    uint32_t got = 0;
    int32_t result = MediaUtils::VqRead(list.file, buffer, size, &got);
    if (result != 0)
        return result;
    if (got != size)
        return -1;
    list.position += size;
    return 0;
}

bool IsList(uint32_t fourCC)
{
    return fourCC == kFourCC_RIFF || fourCC == kFourCC_LIST;
}

// Bytes a chunk with this header takes in its parent (header, list type, padded data).
// (A skipped "movi" list holds its type in its size.)
uint64_t ChunkSpan(const RiffChunk& chunk)
{
    // The stored size of a list leaves out its type: a size field of 26 gives chunk.size 22 and a
    // span of 8 + 4 + 22 = 34.
    if (IsList(chunk.fourCC))
        return kChunkHeaderSize + kListTypeSize + Padded(chunk.size);
    return kChunkHeaderSize + Padded(chunk.size);
}

void NoteRiff(RiffChunkList& list, const RiffChunk& chunk)
{
    if (chunk.fourCC == kFourCC_RIFF) {
        // The data of a RIFF chunk begins 12 bytes after its header, so a chunk at offset 0 has
        // dataOffset 12 and riffStart 0. A later RIFF chunk overwrites the values.
        list.riffStart = chunk.dataOffset - kChunkHeaderSize - kListTypeSize;
        list.riffSize = chunk.size + kListTypeSize;
    }
}

} // namespace

void RiffChunkList::Clear()
{
    // The handle is only forgotten here, not closed; it belongs to the caller.
    chunks.clear();
    riffStart = 0;
    riffSize = 0;
    position = 0;
    fileSize = 0;
    file = MediaUtils::kInvalidFile;
}

int32_t ReadRiffChunkHeader(RiffChunkList& list, RiffChunk& chunk, uint32_t& listType)
{
    chunk = RiffChunk{};
    listType = 0;
    uint8_t header[kChunkHeaderSize];
    if (int32_t result = ReadExactly(list, header, sizeof header); result != 0)
        return result;
    chunk.fourCC = ReadLE32(header);
    chunk.size = ReadLE32(header + 4);
    if (IsList(chunk.fourCC)) {
        // A list holds at least its type.
        if (chunk.size < kListTypeSize)
            return -1;
        uint8_t type[kListTypeSize];
        if (int32_t result = ReadExactly(list, type, sizeof type); result != 0)
            return result;
        listType = ReadLE32(type);
        chunk.size -= kListTypeSize;
        chunk.dataOffset = list.position;
        if (listType == kFourCC_movi) {
            // Essence: recorded whole, not walked.
            chunk.fourCC = kFourCC_movi;
            // The type counts as data again, so that ChunkSpan, which now adds only the header,
            // still covers the list: a size field of 100 gives a span of 108.
            chunk.size += kListTypeSize;
            // A list type of 0 keeps the callers from descending into the chunk.
            listType = 0;
            list.position += Padded(chunk.size - kListTypeSize);
            chunk.dataOffset = list.position;
        }
        return 0;
    }
    chunk.dataOffset = list.position;
    // The skip is not checked against the file here; the callers compare the chunk's span with the
    // bytes left.
    list.position += Padded(chunk.size);
    return 0;
}

uint64_t ParseRiffList(RiffChunkList& list, uint32_t parentListType, uint64_t size)
{
    // The caller has just appended the list itself, so the last entry is the parent of everything
    // read here.
    const uint32_t parentIndex = list.chunks.empty() ? 0 : static_cast<uint32_t>(list.chunks.size() - 1);
    uint64_t remaining = size;
    uint64_t total = 0;
    while (remaining != 0) {
        const uint64_t start = list.position;
        if (remaining < kChunkHeaderSize)
            break;
        RiffChunk chunk;
        uint32_t listType = 0;
        if (ReadRiffChunkHeader(list, chunk, listType) != 0)
            break;
        // The chunk's data must fit in the list and in the file, pad byte aside.
        const uint64_t span = ChunkSpan(chunk);
        // The last chunk may lack its pad byte: 5 data bytes with 13 bytes remaining span 14,
        // which passes because 13 + 1 is allowed.
        if (span > remaining + (chunk.size & 1) || start + span > list.fileSize + (chunk.size & 1))
            break;
        chunk.parentIndex = parentIndex;
        chunk.parentListType = parentListType;
        list.chunks.push_back(chunk);
        NoteRiff(list, chunk);
        if (listType != 0) {
            ParseRiffList(list, listType, Padded(chunk.size));
            // Whatever the children left unread, the next sibling starts after the list.
            list.position = start + span;
        }
        const uint64_t consumed = span;
        total += consumed;
        // A missing pad byte makes consumed larger than remaining; without the test the unsigned
        // subtraction would wrap and the loop would run on.
        remaining = remaining <= consumed ? 0 : remaining - consumed;
    }
    return total;
}

void ParseRiffFile(RiffChunkList& list, MediaUtils::FileHandle file)
{
    list.chunks.clear();
    list.file = file;
    int64_t size = 0;
    if (MediaUtils::SetFilePointer64(file, 0, 2, &size) != 0 || size < 0)
        return;
    list.fileSize = static_cast<uint64_t>(size);
    list.position = 0;
    MediaUtils::SetFilePointer64(file, 0, 0);
    bool first = true;
    for (;;) {
        const uint64_t start = list.position;
        RiffChunk chunk;
        uint32_t listType = 0;
        if (ReadRiffChunkHeader(list, chunk, listType) != 0 || chunk.fourCC != kFourCC_RIFF)
            break;
        const uint64_t left = list.fileSize - start;
        // Twelve bytes have been read by now, so fileSize - 12 cannot wrap. In a 1000-byte file a
        // size field of 0xFFFFFFFF is cut to 988.
        if (first && chunk.size > list.fileSize - 12) {
            // A writer that never came back to fix the size: the file's end bounds it.
            chunk.size = static_cast<uint32_t>(list.fileSize - 12);
        } else if (ChunkSpan(chunk) > left + (chunk.size & 1)) {
            // Only a later chunk can end the walk here; a first one that was not cut fits already.
            break;
        }
        first = false;
        chunk.parentIndex = 0;
        chunk.parentListType = 0;
        list.chunks.push_back(chunk);
        NoteRiff(list, chunk);
        if (listType != 0)
            ParseRiffList(list, listType, Padded(chunk.size) > left - 12 ? left - 12 : Padded(chunk.size));
        list.position = start + kChunkHeaderSize + kListTypeSize + Padded(chunk.size);
        if (list.position >= list.fileSize)
            break;
    }
}

bool FindRiffChunk(const RiffChunkList& list, uint32_t fourCC, uint32_t parentListType, RiffChunk& out)
{
    bool found = false;
    for (const RiffChunk& chunk : list.chunks) {
        // There is no early exit, so the last match wins; without a match out is unchanged.
        if ((fourCC == 0 || chunk.fourCC == fourCC) &&
            (parentListType == 0 || chunk.parentListType == parentListType)) {
            out = chunk;
            found = true;
        }
    }
    return found;
}

bool ReadRiffChunkData(const RiffChunkList& list, const RiffChunk& chunk, void* buffer)
{
    // An empty chunk succeeds without touching buffer, which may then be null.
    if (chunk.size == 0)
        return true;
    return MediaUtils::VqPRead(list.file, buffer, chunk.size, static_cast<int64_t>(chunk.dataOffset)) == 0;
}

void DestroyRiffChunkList(RiffChunkList* list)
{
    delete list;
}
