/*
 * Turns audio essences embedded in an AAF file into one playable audio file. ParseEmbeddedHeader
 * must run first, because it finds where each record's samples lie and in what format; the writing
 * code relies on those fields. WriteExtractedAudioFile then copies a single essence that has its
 * own header byte for byte, and otherwise interleaves the records' channels behind a new or
 * patched header. Each record is read through its own EssenceStream, a buffered window over the
 * reader. Negative results are errors and travel up unchanged, and the partly written file is
 * removed.
 */
#include "Reader/AAFAudioExtract.h"

#include <algorithm>
#include <cstring>

#include "Reader/AAFImporter.h"
#include "Model/AudioHeaderCodec.h"

namespace AAF {

using namespace aafstore;
using kvocore::UTF16String;

namespace {

// Used when a reader delivers fewer bytes than its stated size.
constexpr int32_t kResultEssenceShort = AAFRESULT_EOF;
constexpr int32_t kResultWriteFailed = AAFRESULT_WRITE_FAILED;
// The samples must begin within this many bytes for a WAVE header to be accepted. It also serves
// as room for the header in the size limit of InterleaveEmbeddedAudio.
constexpr uint32_t kHeaderBytes = 4096;

uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Sets the sample frame count of the "COMM" chunk of an AIFC header.
void PatchAIFCFrames(uint8_t* header, uint32_t length, uint32_t frames)
{
    // Skips the form's id, size and type, 4 bytes each. Every chunk then has a 4-byte id and a
    // 4-byte size in front of its body.
    uint32_t pos = 12;
    while (pos + 8 <= length) {
        uint32_t size = ReadBE32(header + pos + 4);
        if (std::memcmp(header + pos, "COMM", 4) == 0) {
            // The body of COMM starts with a 2-byte channel count, and the 4-byte frame count
            // follows it.
            if (pos + 8 + 6 <= length)
                WriteBE32(header + pos + 8 + 2, frames);
            return;
        }
        // Chunks are padded to an even length: one of 23 bytes at 12 is followed by the next at 12
        // + 8 + 23 + 1 = 44. The 64-bit sum keeps a huge size from wrapping round to an earlier
        // position.
        uint64_t next = uint64_t(pos) + 8 + size + (size & 1);
        if (next > length)
            return;
        pos = static_cast<uint32_t>(next);
    }
}

bool WriteAll(std::FILE* file, const void* data, size_t n)
{
    return n == 0 || std::fwrite(data, 1, n, file) == n;
}

} // namespace

int32_t ParseEmbeddedHeader(EmbeddedEssence& record)
{
    if (!record.reader)
        return AAFRESULT_NULL_PARAM;
    int64_t size = 0;
    int32_t r = record.reader->GetSize(size);
    if (r < 0)
        return r;
    // Raw samples have no header to read, so channels and sample size must already be in the
    // record, and the whole essence counts as data.
    if (record.rawPCM) {
        if (record.channels == 0 || record.bytesPerSample == 0)
            return kResultNotWAVEHeader;
        if (size > int64_t(UINT32_MAX))
            return kResultEssenceTooLarge;
        record.headerEnd = 0;
        record.dataOffset = 0;
        record.dataSize = static_cast<uint32_t>(size);
        return 0;
    }
    // An essence without bytes is accepted, and the record keeps its values.
    if (size <= 0)
        return 0;
    uint8_t head[kHeaderBytes];
    uint32_t got = 0;
    r = record.reader->SetPosition(0);
    if (r < 0)
        return r;
    // A read may deliver less than asked, so it is repeated until the buffer is full or nothing
    // more comes. Short essences are parsed from what was got.
    while (got < kHeaderBytes) {
        uint32_t n = 0;
        r = record.reader->Read(kHeaderBytes - got, head + got, n);
        if (r < 0)
            return r;
        if (n == 0)
            break;
        got += n;
    }
    uint16_t bits = 0, channels = 0;
    uint32_t rate = 0, dataSize = 0;
    uint64_t offset = 0;
    uint64_t soundStart = 0, soundSize = 0;
    if (record.codec == u"AIFC") {
        r = ParseAIFCHeader(head, got, bits, channels, rate, offset, dataSize);
        if (r < 0)
            return r;
        // The SSND body starts with its offset and block size; the samples follow.
        if (offset == 0 || offset + 8 > got || dataSize < 8)
            return kResultNotAIFCHeader;
        uint32_t ssndOffset = ReadBE32(head + offset);
        // The sum is made in 64 bits, so a large offset field cannot wrap and pass the test.
        if (uint64_t(ssndOffset) + 8 > dataSize)
            return kResultNotAIFCHeader;
        record.headerEnd = static_cast<uint32_t>(offset);
        // With offset 72, a chunk size of 1008 and an inner offset of 0, the samples start at 80
        // and take 1000 bytes. headerEnd stays at 72, before the 8 bytes that WriteHeader writes
        // itself.
        soundStart = offset + 8 + ssndOffset;
        soundSize = dataSize - 8 - ssndOffset;
    } else {
        bool extensible = false;
        r = ParseWAVEHeader(head, got, bits, channels, rate, offset, dataSize, extensible);
        if (r < 0)
            return r;
        if (offset == 0)
            return kResultNotWAVEHeader; // no "data" chunk within the bytes read
        record.headerEnd = static_cast<uint32_t>(offset);
        soundStart = offset;
        soundSize = dataSize;
    }
    // The copying code works in whole bytes per sample, so widths such as 12 bits are refused.
    if (channels == 0 || bits == 0 || bits % 8 != 0 || rate == 0)
        return record.codec == u"AIFC" ? kResultNotAIFCHeader : kResultNotWAVEHeader;
    // Also keeps the subtraction in the next step from going below zero.
    if (soundStart > uint64_t(size))
        return record.codec == u"AIFC" ? kResultNotAIFCHeader : kResultNotWAVEHeader;
    // A size field larger than the essence (a header written before the length was known).
    soundSize = std::min<uint64_t>(soundSize, uint64_t(size) - soundStart);
    if (soundStart > UINT32_MAX || soundSize > UINT32_MAX)
        return kResultEssenceTooLarge;
    record.dataOffset = static_cast<uint32_t>(soundStart);
    record.dataSize = static_cast<uint32_t>(soundSize);
    record.bytesPerSample = bits / 8u;
    record.channels = channels;
    record.sampleRate = rate;
    return 0;
}

// ---- EssenceStream ----------------------------------------------------------------------------

int32_t EssenceStream::Open(EmbeddedEssence& record)
{
    // The stream keeps a pointer, so the record must stay in place while the stream is used.
    mRecord = &record;
    if (!record.reader)
        return AAFRESULT_NULL_PARAM;
    int32_t r = record.reader->GetSize(mSize);
    if (r < 0)
        return r;
    if (mSize < 0 || mSize > int64_t(UINT32_MAX))
        return kResultEssenceTooLarge;
    // At least 1, so that an empty essence still gets a valid buffer. Small essences do not take a
    // full chunk.
    mChunkSize = static_cast<uint32_t>(std::max<int64_t>(1, std::min<int64_t>(mSize, kChunk)));
    mBuffer = std::make_shared<std::vector<uint8_t>>(mChunkSize);
    mPosition = mBase = 0;
    mFilled = mCursor = 0;
    // Ends this record's samples before any chunks that follow them, and at the end of the essence
    // if the record claims more.
    mDataEnd = std::min<int64_t>(mSize, int64_t(record.dataOffset) + record.dataSize);
    return 0;
}

// Loads the window at mPosition. Afterwards mBase is the offset of the buffer's first byte,
// mFilled the number of valid bytes and mCursor the next one to hand out, so the reading position
// is mBase + mCursor.
int32_t EssenceStream::Refill()
{
    // Set before every read, so the stream does not depend on where the reader was left.
    int32_t r = mRecord->reader->SetPosition(mPosition);
    if (r < 0)
        return r;
    uint32_t want = static_cast<uint32_t>(std::min<int64_t>(mChunkSize, std::max<int64_t>(0, mSize - mPosition)));
    uint32_t got = 0;
    if (want > 0) {
        r = mRecord->reader->Read(want, mBuffer->data(), got);
        if (r < 0)
            return r;
    }
    mBase = mPosition;
    mFilled = got;
    mCursor = 0;
    mPosition += got;
    return 0;
}

int32_t EssenceStream::Seek(int64_t offset)
{
    // Inside the window only the cursor moves: with mBase 1000 and mFilled 500, a seek to 1200
    // sets it to 200. Any other target empties the window, and the next ReadBytes loads it.
    if (offset >= mBase && offset <= mBase + int64_t(mFilled) && mFilled > 0) {
        mCursor = static_cast<uint32_t>(offset - mBase);
        return 0;
    }
    mPosition = mBase = offset;
    mFilled = mCursor = 0;
    return 0;
}

int32_t EssenceStream::ReadBytes(uint8_t* out, uint32_t n, uint32_t& got)
{
    got = 0;
    while (got < n) {
        if (mCursor >= mFilled) {
            // The end of the essence is no error here: the result is 0 and got is below n, so
            // callers must compare got themselves.
            if (mBase + int64_t(mFilled) >= mSize)
                return 0; // end of the essence
            mPosition = mBase + mFilled;
            int32_t r = Refill();
            if (r < 0)
                return r;
            if (mFilled == 0)
                return kResultEssenceShort; // the essence delivered less than its size
        }
        // A request may span several windows, so each turn takes what the current one still holds.
        uint32_t take = std::min(n - got, mFilled - mCursor);
        std::memcpy(out + got, mBuffer->data() + mCursor, take);
        mCursor += take;
        got += take;
    }
    return 0;
}

// Takes the file type, sample size and rate from the first record. It may move this stream's
// position, so the caller seeks to the samples afterwards.
int32_t EssenceStream::WriteHeader(std::vector<EmbeddedEssence>& records, size_t /*count*/, uint32_t totalSize,
                                   uint16_t totalChannels, std::FILE* file)
{
    const EmbeddedEssence& first = records.front();
    if (first.codec == u"AIFC" && !first.rawPCM) {
        std::vector<uint8_t> header(first.headerEnd);
        uint32_t got = 0;
        int32_t r = Seek(0);
        if (r >= 0)
            r = ReadBytes(header.data(), first.headerEnd, got);
        if (r < 0)
            return r;
        if (got != first.headerEnd)
            return kResultEssenceShort;
        // The 8 extra bytes are the offset and block size fields in front of the samples, written
        // as zeros below.
        r = PatchAIFCHeader(header.data(), header.size(), totalSize + 8, totalChannels);
        if (r < 0)
            return r;
        // The frame count follows from the size: 192000 bytes of 2 channels with 2 bytes each make
        // 48000 frames.
        uint32_t frameBytes = totalChannels * first.bytesPerSample;
        PatchAIFCFrames(header.data(), first.headerEnd, frameBytes ? totalSize / frameBytes : 0);
        const uint8_t zeros[8] = {};
        if (!WriteAll(file, header.data(), header.size()) || !WriteAll(file, zeros, 8))
            return kResultWriteFailed;
        return 0;
    }
    uint8_t header[44];
    uint32_t n1 = 0, n2 = 0;
    BuildWAVEHeader(header, totalSize, static_cast<uint16_t>(first.bytesPerSample * 8), totalChannels,
                    first.sampleRate, n1);
    // The data chunk's own 8-byte header follows the first 36 bytes, which makes up the 44.
    BuildWAVEDataChunkHeader(header + 36, totalSize, n2);
    return WriteAll(file, header, n1 + n2) ? 0 : kResultWriteFailed;
}

// Spreads this record's frames over the block, leaving room for the other records. Two mono
// records with 2-byte samples have stride 4: the first fills bytes 0-1 and 4-5, the second 2-3 and
// 6-7.
int32_t EssenceStream::CopySamples(uint8_t* block, uint32_t frames, uint32_t stride, uint32_t& copied)
{
    copied = 0;
    uint32_t frameBytes = mRecord->channels * mRecord->bytesPerSample;
    if (frameBytes == 0)
        return 0;
    for (uint32_t k = 0; k < frames; ++k) {
        int64_t offset = mBase + mCursor;
        // A remainder shorter than a whole frame is left out. The result is still 0, and the rest
        // of the block stays as the caller prepared it.
        if (offset + frameBytes > mDataEnd)
            return 0; // this record's data has ended
        uint32_t got = 0;
        int32_t r = ReadBytes(block + size_t(k) * stride, frameBytes, got);
        if (r < 0)
            return r;
        if (got != frameBytes)
            return kResultEssenceShort;
        ++copied;
    }
    return 0;
}

// ---- the file -----------------------------------------------------------------------------

int32_t InterleaveEmbeddedAudio(std::vector<EmbeddedEssence>& records, size_t count, std::FILE* file)
{
    count = std::min(count, records.size());
    if (count == 0)
        return AAFRESULT_INVALID_PARAM;
    std::vector<EssenceStream> streams(count);
    uint64_t totalFrames = 0;
    uint32_t outFrame = 0;
    uint32_t totalChannels = 0;
    std::vector<uint32_t> offsets(count);
    for (size_t i = 0; i < count; ++i) {
        int32_t r = streams[i].Open(records[i]);
        if (r < 0)
            return r;
        uint32_t frameBytes = records[i].channels * records[i].bytesPerSample;
        // One sample size is needed for all, since the header can name only one.
        if (frameBytes == 0 || records[i].bytesPerSample != records[0].bytesPerSample)
            return kResultEmbeddedFormatsDiffer;
        // The byte position of this record's channels within an output frame, in the order of the
        // records.
        offsets[i] = outFrame;
        outFrame += frameBytes;
        totalChannels += records[i].channels;
        // The longest record sets the length of the file.
        totalFrames = std::max<uint64_t>(totalFrames, records[i].dataSize / frameBytes);
    }
    // The header holds the channel count in 16 bits. A frame larger than a chunk would make
    // framesPerBlock 0, and the loop below would never advance.
    if (totalChannels > 0xFFFF || outFrame > EssenceStream::kChunk)
        return kResultEssenceTooLarge;
    uint64_t total = totalFrames * outFrame;
    // The header's 32-bit sizes must hold the data and the header around it.
    if (total > uint64_t(UINT32_MAX) - kHeaderBytes - 44)
        return kResultEssenceTooLarge;
    int32_t r = streams[0].WriteHeader(records, count, static_cast<uint32_t>(total),
                                       static_cast<uint16_t>(totalChannels), file);
    if (r < 0)
        return r;
    // Needed for all streams: the first has read its header, and the others still stand at 0.
    for (size_t i = 0; i < count; ++i) {
        r = streams[i].Seek(records[i].dataOffset);
        if (r < 0)
            return r;
    }
    uint32_t framesPerBlock = EssenceStream::kChunk / outFrame;
    std::vector<uint8_t> block(size_t(framesPerBlock) * outFrame);
    uint64_t written = 0;
    while (written < totalFrames) {
        uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(framesPerBlock, totalFrames - written));
        std::memset(block.data(), 0, size_t(frames) * outFrame); // a record that ended is silent
        for (size_t i = 0; i < count; ++i) {
            uint32_t copied = 0;
            r = streams[i].CopySamples(block.data() + offsets[i], frames, outFrame, copied);
            if (r < 0)
                return r;
        }
        if (!WriteAll(file, block.data(), size_t(frames) * outFrame))
            return kResultWriteFailed;
        written += frames;
    }
    return 0;
}

static int32_t CopyWholeEssence(EmbeddedEssence& record, std::FILE* file)
{
    EssenceStream stream;
    int32_t r = stream.Open(record);
    if (r < 0)
        return r;
    // At least one byte, so that the buffer is valid for an empty essence, for which the loop does
    // not run.
    std::vector<uint8_t> chunk(std::min<int64_t>(std::max<int64_t>(stream.Size(), 1), EssenceStream::kChunk));
    int64_t done = 0;
    while (done < stream.Size()) {
        uint32_t want = static_cast<uint32_t>(std::min<int64_t>(int64_t(chunk.size()), stream.Size() - done));
        uint32_t got = 0;
        r = stream.ReadBytes(chunk.data(), want, got);
        if (r < 0)
            return r;
        if (got == 0)
            return kResultEssenceShort;
        if (!WriteAll(file, chunk.data(), got))
            return kResultWriteFailed;
        done += got;
    }
    return 0;
}

int32_t WriteExtractedAudioFile(std::vector<EmbeddedEssence>& records, const UTF16String& path)
{
    if (records.empty())
        return AAFRESULT_INVALID_PARAM;
    std::string native = kvocore::utility::UTF16ToUTF8(path);
    std::FILE* file = std::fopen(native.c_str(), "wb");
    if (!file)
        return kResultCannotCreateAudioFile;
    // A single raw record also takes the interleaving path, because it needs a header written for
    // it.
    int32_t r = (records.size() == 1 && !records[0].rawPCM) ? CopyWholeEssence(records[0], file)
                                                             : InterleaveEmbeddedAudio(records, records.size(), file);
    // The close runs in every case and may report the last buffered bytes as lost. An earlier
    // error is kept in preference to this one.
    if (std::fclose(file) != 0 && r >= 0)
        r = kResultWriteFailed;
    if (r < 0)
        std::remove(native.c_str());
    return r;
}

} // namespace AAF
