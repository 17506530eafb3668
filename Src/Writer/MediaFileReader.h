// MediaFileReader: one media file opened for reading, with the chunk reading of RIFF files
// (the last "omfi" chunk of a WAVE file) and the process-wide completion machinery of the
// asynchronous reads: one port and one thread, started by the first open reader and
// stopped when the last one closes.
#pragma once
#include <cstdint>
#include <vector>
#include "Platform/MediaUtils.h"
#include "Platform/TessaronSuites.h"
#include "Platform/kvoString.h"

// The image-buffer suites a reader keeps (host formats; only the calls the completion
// path makes are given).
struct TPixCacheSuite {
    // Hands a completed read of the file with the given id to the cache.
    void (*AddImageBuffer)(uint32_t fileID, void* imageBuffer, uint64_t value);
};
struct TPixSuite {
    void (*DisposeImageBuffer)(void* imageBuffer);
};

inline constexpr char kTPixCreator2SuiteName[] = "Tessaron TPix Creator 2 Suite";
inline constexpr int kTPixCreator2SuiteVersion = 3;
inline constexpr char kTPixSuiteName[] = "Tessaron TPix Suite";
inline constexpr int kTPixSuiteVersion = 1;
inline constexpr char kTPix2SuiteName[] = "Tessaron TPix 2 Suite";
inline constexpr int kTPix2SuiteVersion = 3;
inline constexpr char kTPixCacheSuiteName[] = "Tessaron TPix Cache Suite";
inline constexpr int kTPixCacheSuiteVersion = 5;

// Access and share modes of MediaFileReader::Open.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;

// Results of MediaFileReader::Open besides 0 and a system error number.
inline constexpr int32_t kMediaReaderAlreadyOpen = 99;
// Result of OpenMediaFileReader for an empty path or a file that does not open.
inline constexpr int32_t kMediaReaderOpenFailed = 2;

class MediaFileReader {
public:
    MediaFileReader();
    ~MediaFileReader();
    MediaFileReader(const MediaFileReader&) = delete;
    MediaFileReader& operator=(const MediaFileReader&) = delete;

    void Init(const kvocore::UTF16String& path, uint32_t id, const TPixCacheSuite* cacheSuite,
              const void* creatorSuite, const TPixSuite* tpixSuite, const void* tpix2Suite,
              uint32_t blockSize);
    // 0, kMediaReaderAlreadyOpen, or the system error of the first open that failed (the
    // handles this call opened are closed again then).
    int32_t Open(uint32_t access, uint32_t share);
    void Close();

    const kvocore::UTF16String& GetPath() const { return mPath; }
    uint32_t GetID() const { return mID; }
    MediaUtils::FileHandle GetNormalHandle() const { return mNormalHandle; }
    int64_t GetFileSize() const { return mFileSize; }
    uint32_t GetBlockSize() const { return mBlockSize; }
    uint64_t GetDiskBufferSize() const { return mDiskBufferSize; }
    bool IsOpen() const { return mUnbufferedHandle != MediaUtils::kInvalidFile; }

    // Serves the completion port until the running flag is cleared.
    static void CompletionThread();

private:
    kvocore::UTF16String mPath;
    MediaUtils::FileHandle mUnbufferedHandle = MediaUtils::kInvalidFile;
    MediaUtils::FileHandle mOverlappedHandle = MediaUtils::kInvalidFile;
    uint64_t mDiskBufferSize = 0;
    int64_t mFileSize = 0;
    MediaUtils::FileHandle mNormalHandle = MediaUtils::kInvalidFile;
    uint32_t mID = 0;
    const TPixCacheSuite* mCacheSuite = nullptr;
    const void* mCreatorSuite = nullptr;
    const void* mTPix2Suite = nullptr;
    uint32_t mBlockSize = 0;
};

// Opens a reader on path (read access, read sharing) with block size 1 MiB; with a host,
// the four image-buffer suites are requested from it. 0 with the reader in out, or
// kMediaReaderOpenFailed with no reader.
int32_t OpenMediaFileReader(const kvocore::UTF16String& path, const tess::BasicSuite* host, uint32_t id,
                            MediaFileReader*& out);
// The data of the file's last "omfi" chunk under any parent.
bool ReadOmfiChunk(MediaFileReader* reader, std::vector<uint8_t>& out);
// The first offset of the text "RIFF" in bytes.
bool FindRiffTag(std::vector<uint8_t> bytes, uint64_t& offset);

MediaFileReader* ConstructMediaFileReader();
void InitMediaFileReader(MediaFileReader* reader, const kvocore::UTF16String& path, uint32_t id,
                         const TPixCacheSuite* cacheSuite, const void* creatorSuite,
                         const TPixSuite* tpixSuite, const void* tpix2Suite, uint32_t blockSize);
int32_t OpenMediaFileReaderHandles(MediaFileReader* reader, uint32_t access, uint32_t share);
void CloseMediaFileReader(MediaFileReader* reader);
void DestroyMediaFileReader(MediaFileReader* reader);

// Test hooks: whether the completion thread runs, and how many readers are open.
bool MediaReaderThreadRunningForTesting();
int32_t OpenMediaReaderCountForTesting();
