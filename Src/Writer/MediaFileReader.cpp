/*
 * Opens a media file through three handles and keeps the process-wide port, thread and request
 * pool that finish queued reads for the readers. Init must come before Open, which opens the path
 * Init stored, starts the port and thread if none exist and counts the reader. A queued request
 * stays in the pending list until CompletionThread matches its packet, passes the image buffer on
 * and returns the request to the free list. Close waits until none of the reader's own requests
 * are pending, and the last Close stops the thread. ReadOmfiChunk uses only the normal handle and
 * the RIFF chunk table.
 */
#include "Writer/MediaFileReader.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/KSLThreads.h"
#include "Platform/WinCompat.h"
#include "Writer/RiffChunkList.h"

namespace {

constexpr uint32_t kBlockSize = 1048576;
// The pool has a fixed size and its entries never move, so the address of an entry's overlapped
// member can identify a read.
constexpr size_t kRequestCount = 2048;

// The completion record of one queued read (the overlapped structure's stand-in).
struct Overlapped {
    uint64_t offset = 0;
    uint32_t length = 0;
};

struct ReadRequest {
    void* imageBuffer = nullptr;
    uint64_t value = 0;
    Overlapped overlapped;
    MediaFileReader* reader = nullptr;
    bool cancelled = false;
};

// Where both locks are held, lifecycle is taken first and lock second, as in Open; the opposite
// order could deadlock.
struct ReaderShared {
    // Guards the request lists and the start of the port and thread.
    KSL::CriticalSection lock;
    // Orders each start and stop with the count change that decides it, so that a reader
    // opening while the last one closes never binds to a port that is going away.
    std::mutex lifecycle;
    std::unique_ptr<win::CompletionPort> port;
    std::thread thread;
    // Read by the completion thread while the opening and closing thread writes them.
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> openReaders{0};
    std::atomic<const TPixSuite*> tpixSuite{nullptr};
    ReadRequest pool[kRequestCount];
    std::vector<ReadRequest*> freeList;
    std::vector<ReadRequest*> pending;
};

// Never destroyed: a reader left open at exit keeps a thread that must not be joined then.
ReaderShared& Shared()
{
    static ReaderShared* shared = new ReaderShared;
    return *shared;
}

int32_t LastError()
{
    // Open returns 0 for success, so a failure that left errno at 0 is reported as EIO.
    return errno != 0 ? errno : EIO;
}

void CloseHandle(MediaUtils::FileHandle& handle)
{
    // The handle is reset after closing, so fail and Close can pass handles that were never opened
    // or are already closed.
    if (handle != MediaUtils::kInvalidFile) {
        ::close(handle);
        handle = MediaUtils::kInvalidFile;
    }
}

void LowerThreadPriority()
{
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    // getpriority can return -1 as a real nice value, so only errno, cleared first, tells an
    // error. A higher nice value means a lower priority: 0 becomes 1.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);
}

} // namespace

MediaFileReader::MediaFileReader()
{
    ReaderShared& shared = Shared();
    KSL::CriticalSectionLock lock(shared.lock);
    // Only the first reader finds both lists empty. Filling the free list again later would enter
    // the same request twice.
    if (shared.freeList.empty() && shared.pending.empty()) {
        shared.freeList.reserve(kRequestCount);
        for (ReadRequest& request : shared.pool)
            shared.freeList.push_back(&request);
    }
}

MediaFileReader::~MediaFileReader()
{
    // CompletionThread follows request->reader, so an open reader has to wait in Close for its
    // requests before its memory goes.
    if (mUnbufferedHandle != MediaUtils::kInvalidFile)
        Close();
}

void MediaFileReader::Init(const kvocore::UTF16String& path, uint32_t id, const TPixCacheSuite* cacheSuite,
                           const void* creatorSuite, const TPixSuite* tpixSuite, const void* tpix2Suite,
                           uint32_t blockSize)
{
    mPath = path;
    mID = id;
    mCacheSuite = cacheSuite;
    mCreatorSuite = creatorSuite;
    // This suite is shared: the latest Init decides which one disposes of the buffers of all
    // readers.
    Shared().tpixSuite.store(tpixSuite);
    mTPix2Suite = tpix2Suite;
    mBlockSize = blockSize;
}

int32_t MediaFileReader::Open(uint32_t access, uint32_t share)
{
    (void)share; // no share modes here: other openers are never locked out
    if (mUnbufferedHandle != MediaUtils::kInvalidFile || mNormalHandle != MediaUtils::kInvalidFile)
        return kMediaReaderAlreadyOpen;

    const std::string native = KSL::PathUtils::ToNative(mPath);
    MediaUtils::FileHandle unbuffered = MediaUtils::kInvalidFile;
    MediaUtils::FileHandle overlapped = MediaUtils::kInvalidFile;
    MediaUtils::FileHandle normal = MediaUtils::kInvalidFile;
    // The members are set only after every step has succeeded, so a failure closes these locals
    // and leaves the reader closed. LastError is evaluated before the closes, which could change
    // errno.
    auto fail = [&](int32_t error) {
        CloseHandle(unbuffered);
        CloseHandle(overlapped);
        CloseHandle(normal);
        return error;
    };
    errno = 0;
    // Both handles of the asynchronous reads read through the page cache: direct I/O has
    // alignment rules that not every file system here meets.
    unbuffered = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (unbuffered < 0)
        return fail(LastError());
    overlapped = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (overlapped < 0)
        return fail(LastError());
    const uint64_t diskBufferSize = KSL::DiskUtils::GetEfficientDiskBufferSizeFromPath(mPath);
    if (diskBufferSize == 0)
        return fail(EIO);
    // Only the normal handle can be writable. With kGenericRead alone the write bit is clear and
    // the mode is O_RDONLY.
    const int mode = (access & kGenericWrite) ? O_RDWR : O_RDONLY;
    normal = ::open(native.c_str(), mode | O_CLOEXEC);
    if (normal < 0)
        return fail(LastError());
    struct stat st;
    if (::fstat(overlapped, &st) != 0)
        return fail(LastError());

    ReaderShared& shared = Shared();
    {
        std::lock_guard lifecycle(shared.lifecycle);
        {
            KSL::CriticalSectionLock lock(shared.lock);
            // The flag and the port must be set before the thread starts: CompletionThread fetches
            // the port pointer once and leaves its loop at once when running is 0.
            if (!shared.port) {
                shared.running.store(1);
                shared.port = std::make_unique<win::CompletionPort>(1);
                shared.thread = std::thread(&MediaFileReader::CompletionThread);
            }
        }
        shared.openReaders.fetch_add(1);
        // CompletionThread does not look at the key; it finds the request by the address of its
        // overlapped member.
        shared.port->Associate(overlapped, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
    }
    mUnbufferedHandle = unbuffered;
    mOverlappedHandle = overlapped;
    mNormalHandle = normal;
    mDiskBufferSize = diskBufferSize;
    mFileSize = static_cast<int64_t>(st.st_size);
    return 0;
}

void MediaFileReader::Close()
{
    ReaderShared& shared = Shared();
    // Cancelling only marks the requests. The completion thread still has to take each one off the
    // pending list, so the loop polls every 5 ms, without holding the lock, until none name this
    // reader.
    for (;;) {
        size_t count = 0;
        {
            KSL::CriticalSectionLock lock(shared.lock);
            for (ReadRequest* request : shared.pending) {
                if (request->reader == this) {
                    request->cancelled = true;
                    ++count;
                }
            }
        }
        if (count == 0)
            break;
        win::Sleep(5);
    }
    // Noted before the handles are reset, so closing a reader that is not open leaves the reader
    // count alone.
    const bool wasOpen = mUnbufferedHandle != MediaUtils::kInvalidFile;
    CloseHandle(mUnbufferedHandle);
    CloseHandle(mOverlappedHandle);
    CloseHandle(mNormalHandle);
    if (!wasOpen)
        return;

    std::lock_guard lifecycle(shared.lifecycle);
    // fetch_sub returns the old count: with two readers open, 2 - 1 = 1 and the thread goes on;
    // with one, 0 and it is stopped.
    if (shared.openReaders.fetch_sub(1) - 1 > 0)
        return;
    // The flag is cleared before the empty packet wakes the thread. The other way round, the
    // thread could see running still set and wait forever, and the join below would hang.
    shared.running.store(0);
    shared.port->Post(0, 0, nullptr);
    // The lock is not held here, because the thread may need it to finish its last packet.
    shared.thread.join();
    shared.thread = std::thread();
    // The thread uses a raw pointer to the port, so the port goes only after the join.
    shared.port.reset();
}

void MediaFileReader::CompletionThread()
{
    ReaderShared& shared = Shared();
    LowerThreadPriority();
    win::CompletionPort* port = shared.port.get();
    while (shared.running.load() != 0) {
        win::CompletionPort::Packet packet;
        // The packet posted by Close has no overlapped address; it leads straight back to the test
        // of running.
        if (!port->GetQueued(packet, win::kInfinite) || packet.overlapped == nullptr)
            continue;
        KSL::CriticalSectionLock lock(shared.lock);
        for (auto it = shared.pending.begin(); it != shared.pending.end(); ++it) {
            ReadRequest* request = *it;
            if (&request->overlapped != packet.overlapped)
                continue;
            // A cancelled request skips the cache, but its buffer is still disposed of below. The
            // request stays in pending during these calls, so Close cannot finish while its reader
            // is in use.
            if (!request->cancelled && request->reader && request->reader->mCacheSuite)
                request->reader->mCacheSuite->AddImageBuffer(request->reader->mID, request->imageBuffer,
                                                             request->value);
            if (const TPixSuite* tpix = shared.tpixSuite.load(); tpix && request->imageBuffer)
                tpix->DisposeImageBuffer(request->imageBuffer);
            *request = ReadRequest{};
            // Erasing invalidates the iterator, so the loop must end after this entry.
            shared.pending.erase(it);
            shared.freeList.push_back(request);
            break;
        }
    }
}

int32_t OpenMediaFileReader(const kvocore::UTF16String& path, const tess::BasicSuite* host, uint32_t id,
                            MediaFileReader*& out)
{
    out = nullptr;
    if (path.empty())
        return kMediaReaderOpenFailed;
    const void* creator = nullptr;
    const void* tpix = nullptr;
    const void* tpix2 = nullptr;
    const void* cache = nullptr;
    // Without a host the suites stay null, and CompletionThread tests the cache and TPix suites
    // before calling them.
    if (host && host->RequestSuite) {
        host->RequestSuite(kTPixCreator2SuiteName, kTPixCreator2SuiteVersion, &creator);
        host->RequestSuite(kTPixSuiteName, kTPixSuiteVersion, &tpix);
        host->RequestSuite(kTPix2SuiteName, kTPix2SuiteVersion, &tpix2);
        host->RequestSuite(kTPixCacheSuiteName, kTPixCacheSuiteVersion, &cache);
    }
    auto reader = std::make_unique<MediaFileReader>();
    reader->Init(path, id, static_cast<const TPixCacheSuite*>(cache), creator, static_cast<const TPixSuite*>(tpix),
                 tpix2, kBlockSize);
    // Every open error becomes the one result code, and the unique_ptr deletes the reader.
    if (reader->Open(kGenericRead, kFileShareRead) != 0)
        return kMediaReaderOpenFailed;
    // Ownership passes to the caller, who ends it with DestroyMediaFileReader.
    out = reader.release();
    return 0;
}

bool ReadOmfiChunk(MediaFileReader* reader, std::vector<uint8_t>& out)
{
    if (!reader || reader->GetNormalHandle() == MediaUtils::kInvalidFile)
        return false;
    RiffChunkList list;
    ParseRiffFile(list, reader->GetNormalHandle());
    RiffChunk chunk;
    bool ok = false;
    // Without such a chunk out keeps its content. An empty chunk gives true with an empty out; a
    // failed read gives false with out already resized.
    if (FindRiffChunk(list, kFourCC_omfi, 0, chunk)) {
        // The walk bounded the size by the file, so this never asks for more than it holds.
        out.resize(chunk.size);
        ok = ReadRiffChunkData(list, chunk, out.data());
    }
    list.Clear();
    return ok;
}

bool FindRiffTag(std::vector<uint8_t> bytes, uint64_t& offset)
{
    if (bytes.size() < 4)
        return false;
    // The last start tried is size - 4: the six bytes "xxRIFF" match at offset 2. Without a match
    // offset is unchanged.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, "RIFF", 4) == 0) {
            offset = i;
            return true;
        }
    }
    return false;
}

MediaFileReader* ConstructMediaFileReader()
{
    return new MediaFileReader;
}

void InitMediaFileReader(MediaFileReader* reader, const kvocore::UTF16String& path, uint32_t id,
                         const TPixCacheSuite* cacheSuite, const void* creatorSuite, const TPixSuite* tpixSuite,
                         const void* tpix2Suite, uint32_t blockSize)
{
    reader->Init(path, id, cacheSuite, creatorSuite, tpixSuite, tpix2Suite, blockSize);
}

int32_t OpenMediaFileReaderHandles(MediaFileReader* reader, uint32_t access, uint32_t share)
{
    return reader->Open(access, share);
}

void CloseMediaFileReader(MediaFileReader* reader)
{
    reader->Close();
}

void DestroyMediaFileReader(MediaFileReader* reader)
{
    delete reader;
}

bool MediaReaderThreadRunningForTesting()
{
    ReaderShared& shared = Shared();
    std::lock_guard lifecycle(shared.lifecycle);
    // The lifecycle lock keeps this from seeing a start or stop that is half done.
    return shared.thread.joinable();
}

int32_t OpenMediaReaderCountForTesting()
{
    return Shared().openReaders.load();
}
