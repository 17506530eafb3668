// Embedded audio: the records of a master mob's embedded sound essence, a bounded reader over
// one essence, and the writer of the extracted WAVE or AIFC file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "AAFStore/AAFTypes.h"
#include "Platform/kvoString.h"

namespace AAF {

// Random access to one essence's bytes (the Data stream of an EssenceData object).
class EssenceReader {
public:
    virtual ~EssenceReader() = default;
    virtual int32_t GetSize(int64_t& size) = 0;
    virtual int32_t SetPosition(int64_t position) = 0;
    // Up to n bytes; fewer at the end, 0 at the end (success in both cases).
    virtual int32_t Read(uint32_t n, uint8_t* buffer, uint32_t& got) = 0;
};

// One embedded sound essence.
struct EmbeddedEssence {
    aafstore::aafSourceRef_t sourceRef{};  // of the master mob slot's source clip
    std::shared_ptr<EssenceReader> reader; // over the essence data of the source mob referred to
    kvocore::UTF16String codec; // "WAVE" or "AIFC" once known
    uint32_t headerEnd = 0;     // end of the file header (WAVE: the data chunk's body; AIFC: SSND's)
    uint32_t dataOffset = 0;    // first byte of the sound data
    uint32_t dataSize = 0;      // bytes of sound data
    uint32_t bytesPerSample = 0;
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    // Bare PCM samples without a file header; the format comes from the sound descriptor.
    bool rawPCM = false;
};

// Reads the format of a record from its header (the bytes actually read of its first 4096):
// "fmt " and "data" for WAVE, "COMM" and "SSND" for AIFC, with channels and bits above 0 and
// the sound data within the essence. A raw PCM record keeps the format it was given and takes
// the whole essence as its data. 0, or a negative result.
int32_t ParseEmbeddedHeader(EmbeddedEssence& record);

// Writes the extracted file: one WAVE or AIFC record as a byte copy of its essence; several
// records (or raw PCM) interleaved under a new header whose channel count is the total.
// 0, or a negative result (0x80120017 when the file cannot be created); a file that was not
// written completely is deleted.
int32_t WriteExtractedAudioFile(std::vector<EmbeddedEssence>& records, const kvocore::UTF16String& path);

// Interleaves the sound data of the records into the open file: the header, then frames that
// hold one whole frame (all its channels) of every record, in record order.
int32_t InterleaveEmbeddedAudio(std::vector<EmbeddedEssence>& records, size_t count, std::FILE* file);

// A bounded reader over one record's essence: at most one chunk (2 MiB) in memory.
class EssenceStream {
public:
    static constexpr uint32_t kChunk = 2097152;

    // Reads the essence size; a size that does not fit 32 bits gives 0x80120169.
    int32_t Open(EmbeddedEssence& record);
    // Refills the buffer from the essence offset of the first byte not yet used.
    int32_t Refill();
    // Positions on the essence offset (within the buffered bytes when possible).
    int32_t Seek(int64_t offset);
    // Up to n bytes from the current offset; fewer only at the end of the essence or on a
    // failed read (then the result is negative).
    int32_t ReadBytes(uint8_t* out, uint32_t n, uint32_t& got);
    // Writes the output header for all the records into the file.
    int32_t WriteHeader(std::vector<EmbeddedEssence>& records, size_t count, uint32_t totalSize,
                        uint16_t totalChannels, std::FILE* file);
    // Copies up to frames whole frames of this record into the block, one every stride bytes.
    int32_t CopySamples(uint8_t* block, uint32_t frames, uint32_t stride, uint32_t& copied);

    int64_t Size() const { return mSize; }

private:
    EmbeddedEssence* mRecord = nullptr;
    std::shared_ptr<std::vector<uint8_t>> mBuffer;
    int64_t mSize = 0;
    int64_t mPosition = 0; // essence offset of the next byte to read into the buffer
    uint32_t mFilled = 0;
    uint32_t mCursor = 0;
    int64_t mBase = 0;     // essence offset of the buffer's first byte
    uint32_t mChunkSize = 0;
    int64_t mDataEnd = 0;  // essence offset where the sound data ends
};

} // namespace AAF
