// Object and DataStream: properties in their stored forms, kept compactly per object.
#include "AAFStore/ObjectStore.h"
#include "AAFStore/CfbFile.h"
#include "AAFStore/ObjectStoreInternal.h"
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace aafstore {

// ---------------------------------------------------------------- small blocks

namespace pool {
namespace {
// The size must stay a power of two: a block finds its chunk by clearing the low bits of its own
// address, here and in ReleaseFreeChunks.
constexpr size_t kChunk = 256 * 1024; // above the allocator's mapping threshold: no heap churn

// Every chunk in use, with the class it is carved for; guarded by gReserveMutex. Never destroyed:
// a thread may end after the static objects are gone.
struct Chunk {
    char* base;
    // Index of the size class; the blocks in such a chunk are (cls + 1) * kStep bytes long.
    uint32_t cls;
    // Tells DeleteChunk which way the memory came, since mapped memory and memory from operator
    // new must go back by different calls.
    bool mapped;
};
// Guards gReserve as well as gChunks. The free lists in tLists belong to one thread each and are
// used without it.
std::mutex gReserveMutex;
std::vector<Chunk>* const gChunks = new std::vector<Chunk>;
// Free lists of threads that have ended, per class (whole lists: handing one back takes no walk).
std::vector<Block*>* const gReserve = new std::vector<Block*>[kClasses];
} // namespace

namespace {
// Hands the free blocks of a thread that ends to the shared reserve; made when a thread first
// needs a chunk or frees into an empty list.
struct GiveBack {
    // A whole list moves as one head pointer, so ending a thread costs the same however many
    // blocks it had free.
    ~GiveBack() {
        std::lock_guard<std::mutex> lock(gReserveMutex);
        for (size_t c = 0; c < kClasses; ++c) {
            if (!tLists.heads[c]) continue;
            try {
                gReserve[c].push_back(tLists.heads[c]);
            } catch (const std::bad_alloc&) {
                // kept where they are: only reachable through their chunks
            }
            // Cleared on both outcomes, so that no head is left to be used once the list has
            // another owner.
            tLists.heads[c] = nullptr;
        }
    }
};
} // namespace

// The local object is built on the first call in each thread, and that is what registers its
// destructor to run when the thread ends. Later calls do nothing, so it may be called freely.
void HandBackAtExit() {
    thread_local GiveBack giveBack;
    (void)giveBack;
}

namespace {
// A chunk aligned to its size, so that a block finds its chunk by its address.
char* NewChunk(bool& mapped) {
    // Twice the size is asked for because the kernel only aligns to pages; a span of 2 * kChunk
    // surely contains one whole aligned chunk, and the rest is unmapped below.
    void* area = mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    mapped = area != MAP_FAILED;
    // Without a mapping the aligned operator new serves, which throws std::bad_alloc if it fails
    // too, so the result is not null.
    if (!mapped) return static_cast<char*>(::operator new(kChunk, std::align_val_t(kChunk)));
    const auto at = reinterpret_cast<uintptr_t>(area);
    // Rounds up to the next multiple of kChunk. With kChunk 0x40000 and a mapping at
    // 0x7f0000010000, base is 0x7f0000040000: 0x30000 bytes go in front and 0x10000 behind. A
    // mapping that is already aligned loses nothing in front and kChunk behind.
    const uintptr_t base = (at + kChunk - 1) & ~uintptr_t(kChunk - 1);
    if (base > at) munmap(area, base - at);
    if (base + kChunk < at + 2 * kChunk) munmap(reinterpret_cast<void*>(base + kChunk), at + kChunk - base);
#ifdef MADV_POPULATE_WRITE
    // Its pages made present in one call: carving touches them all at once.
    (void)madvise(reinterpret_cast<void*>(base), kChunk, MADV_POPULATE_WRITE);
#endif
    return reinterpret_cast<char*>(base);
}

void DeleteChunk(const Chunk& chunk) {
    if (chunk.mapped)
        munmap(chunk.base, kChunk);
    else
        ::operator delete(chunk.base, std::align_val_t(kChunk));
}
} // namespace

// Supplies a block of class c, blocks of (c + 1) * kStep bytes, and leaves the rest of what it
// found in this thread's list. A list from the reserve is preferred to a new chunk. The thread's
// own list for c must be empty on entry, because the reserve path overwrites its head.
void* Refill(size_t c) {
    HandBackAtExit();
    const size_t size = (c + 1) * kStep;
    char* chunk = nullptr;
    {
        std::lock_guard<std::mutex> lock(gReserveMutex);
        if (!gReserve[c].empty()) {
            Block* b = gReserve[c].back();
            gReserve[c].pop_back();
            // The first block is handed out and the remainder of the list becomes this thread's,
            // without walking it.
            tLists.heads[c] = b->next;
            return b;
        }
        // Room in the list is made before the chunk exists, so that push_back cannot throw
        // afterwards and leave a chunk nobody knows of.
        gChunks->reserve(gChunks->size() + 1);
        bool mapped = false;
        chunk = NewChunk(mapped);
        gChunks->push_back({chunk, uint32_t(c), mapped});
    }
    // Blocks from kStep on (the first step is the chunk's own); the first one is handed out.
    char* first = chunk + kStep;
    Block*& head = tLists.heads[c];
    // Whole blocks that fit after the first step; a remainder shorter than one block stays unused.
    // ReleaseFreeChunks works out the same number to tell a fully free chunk, so the two formulas
    // must change together.
    const size_t count = (kChunk - kStep) / size;
    // Runs from the last block down to the second, pushing each in front, so the list comes out in
    // rising address order.
    for (size_t k = count - 1; k >= 1; --k) {
        Block* b = reinterpret_cast<Block*>(first + k * size);
        b->next = head;
        head = b;
    }
    return first;
}

// Gives back chunks whose blocks are all free and returns the number of bytes released. It counts
// the free blocks of each chunk, takes the blocks of fully free chunks out of the lists, and only
// then deletes the chunks, because the links of the lists lie inside the blocks themselves.
size_t ReleaseFreeChunks() {
#ifdef AAFSTORE_POOL_OFF
    return 0;
#else
    HandBackAtExit();
    // Held to the end: no other thread can take a list from the reserve or add a chunk between the
    // counting and the deleting.
    std::lock_guard<std::mutex> lock(gReserveMutex);
    std::vector<Chunk>& chunks = *gChunks;
    if (chunks.empty()) return 0;
    // Each chunk's first step (no block lies there) holds its place in the list meanwhile.
    for (size_t i = 0; i < chunks.size(); ++i) *reinterpret_cast<uint32_t*>(chunks[i].base) = uint32_t(i);
    // Masks a block's address down to its chunk's base and reads the index written there. This is
    // valid only while the order of chunks stays as it was when the indices were written.
    auto chunkOf = [](const Block* b) -> size_t {
        return *reinterpret_cast<const uint32_t*>(reinterpret_cast<uintptr_t>(b) & ~uintptr_t(kChunk - 1));
    };
    // Free blocks per chunk, in this thread's lists and the reserve; blocks in the lists of
    // other running threads are not seen, so their chunks stay.
    std::vector<uint32_t> freeBlocks(chunks.size(), 0);
    auto count = [&](const Block* head) {
        for (const Block* b = head; b; b = b->next) ++freeBlocks[chunkOf(b)];
    };
    for (size_t c = 0; c < kClasses; ++c) {
        count(tLists.heads[c]);
        for (const Block* list : gReserve[c]) count(list);
    }
    std::vector<bool> release(chunks.size(), false);
    bool any = false;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // A chunk goes only if each block carved from it was counted. One block still in use, or
        // lying in another running thread's list, makes the count fall short and keeps the chunk.
        release[i] = freeBlocks[i] == (kChunk - kStep) / ((chunks[i].cls + 1) * kStep);
        any = any || release[i];
    }
    if (!any) return 0;
    // Relinks a list in place without the blocks of chunks to be released, keeping the order of
    // the others, and returns the new head, or null if none is left. The next pointer is read
    // first because the relinking may overwrite it.
    auto keep = [&](Block* head) {
        Block* out = nullptr;
        Block** tail = &out;
        for (Block* b = head; b;) {
            Block* next = b->next;
            if (!release[chunkOf(b)]) {
                *tail = b;
                tail = &b->next;
            }
            b = next;
        }
        *tail = nullptr;
        return out;
    };
    for (size_t c = 0; c < kClasses; ++c) {
        tLists.heads[c] = keep(tLists.heads[c]);
        std::vector<Block*>& reserve = gReserve[c];
        size_t kept = 0;
        // Lists that end up empty are dropped and the others moved forward, so the reserve holds
        // no null heads for Refill to take.
        for (Block* list : reserve)
            if (Block* rest = keep(list)) reserve[kept++] = rest;
        reserve.resize(kept);
    }
    size_t released = 0, kept = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (!release[i]) {
            // kept never runs ahead of i, so an entry is moved only to a place that has already
            // been read.
            chunks[kept++] = chunks[i];
            continue;
        }
        DeleteChunk(chunks[i]);
        released += kChunk;
    }
    chunks.resize(kept);
    return released;
#endif
}

namespace {
// The helper that releases chunks while the caller goes on; joined before the next one starts
// and when the process ends.
struct Releaser {
    // Guards the thread handle: starting and joining both happen under it.
    std::mutex mutex;
    std::thread thread;
    // A std::thread destroyed while still joinable ends the process through std::terminate, so the
    // helper is waited for here.
    ~Releaser() {
        std::lock_guard<std::mutex> lock(mutex);
        if (thread.joinable()) thread.join();
    }
};
Releaser& TheReleaser() {
    static Releaser releaser;
    return releaser;
}
} // namespace

// With no job to run, this hands over the caller's free lists and lets the helper look for free
// chunks.
void ReleaseFreeChunksLater() { FreeLater({}); }

// Returns once the last started helper is done, including the destruction of what its job held; it
// returns at once if there is none.
void AwaitRelease() {
    Releaser& releaser = TheReleaser();
    std::lock_guard<std::mutex> lock(releaser.mutex);
    if (releaser.thread.joinable()) releaser.thread.join();
}

// Runs drop on the helper thread and then releases free chunks, so the caller need not wait for a
// large teardown. It does wait for the previous helper, as at most one runs at a time. The job
// must not call FreeLater or AwaitRelease, since both take the mutex used here and join the very
// thread the job runs on.
void FreeLater(std::function<void()> drop) {
#ifdef AAFSTORE_POOL_OFF
    const bool pooled = false;
#else
    const bool pooled = true;
    {
        // The helper can see only its own lists and the reserve, so the caller's free blocks are
        // put in the reserve first; otherwise their chunks would count as partly used.
        std::lock_guard<std::mutex> lock(gReserveMutex);
        for (size_t c = 0; c < kClasses; ++c) {
            if (!tLists.heads[c]) continue;
            try {
                gReserve[c].push_back(tLists.heads[c]);
                tLists.heads[c] = nullptr;
            } catch (const std::bad_alloc&) {
                // stays in this thread's list, with its chunk
            }
        }
    }
#endif
    // With the pool off and nothing to drop, a helper would have no work.
    if (!drop && !pooled) return;
    Releaser& releaser = TheReleaser();
    std::lock_guard<std::mutex> lock(releaser.mutex);
    // Assigning to a std::thread that is still joinable would call std::terminate.
    if (releaser.thread.joinable()) releaser.thread.join();
    // The job is shared, so that only it holds what drop frees, whichever copy runs it.
    auto job = std::make_shared<std::function<void()>>(std::move(drop));
    // The function is cleared before the release step so that its captures are destroyed first;
    // the blocks they free can then be counted in the same run.
    auto run = [job] {
        if (*job) {
            (*job)();
            *job = nullptr;
        }
        (void)ReleaseFreeChunks();
    };
    try {
        releaser.thread = std::thread(run);
    } catch (...) {
        // No thread could be started, so the caller does the work itself and the memory is still
        // released, only later for the caller.
        run();
    }
}
} // namespace pool

// ---------------------------------------------------------------- DataStream

namespace {

// An unnamed temporary file: in TMPDIR (else /tmp), gone when closed.
int OpenSpillFile() {
    // Returns a descriptor that the caller must close, or -1 if no file could be made. An empty
    // TMPDIR counts as unset.
    const char* dir = std::getenv("TMPDIR");
    std::string base = dir && *dir ? dir : "/tmp";
#ifdef O_TMPFILE
    // This makes a file that never has a name. Not every file system supports it, so a failure
    // leads on to mkstemp rather than to an error.
    int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string templ = base + "/aafstream-XXXXXX";
    int made = ::mkstemp(templ.data());
    // The name goes at once while the descriptor keeps the file alive, so its space is returned on
    // close even if the process is killed.
    if (made >= 0) ::unlink(templ.c_str());
    return made;
}

// Writes the whole range or returns false, in which case a leading part may already be in the
// file. pwrite may take fewer bytes than asked, hence the loop.
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, off_t(offset));
        // An interrupted call is repeated. A result of zero counts as failure, as retrying without
        // progress might never end.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

} // namespace

DataStream::DataStream() = default;
DataStream::~DataStream() { Unspill(); }

// The descriptor is not shared with the copy: each stream closes its own in Unspill, so a shared
// one would be closed twice. A stream still backed by its source is copied without reading its
// bytes.
DataStream::DataStream(const DataStream& o)
    : byteOrder(o.byteOrder), mSource(o.mSource), mEntry(o.mEntry), mSourceSize(o.mSourceSize), mBytes(o.mBytes),
      mInMemory(o.mInMemory) {
    if (o.mSpill >= 0) {
        // A copy holds its bytes in memory.
        Bytes all;
        (void)o.ReadAll(all);
        mBytes = std::move(all);
        mInMemory = true;
        mSource.reset();
    }
}

DataStream& DataStream::operator=(const DataStream& o) {
    if (this != &o) {
        // The copy is made first: if it throws, this stream is unchanged. As a copy never holds a
        // spill file, there is no descriptor to take over after Unspill.
        DataStream copy(o);
        Unspill();
        byteOrder = copy.byteOrder;
        mSource = std::move(copy.mSource);
        mEntry = copy.mEntry;
        mSourceSize = copy.mSourceSize;
        mBytes = std::move(copy.mBytes);
        mInMemory = copy.mInMemory;
    }
    return *this;
}

// Throws the file's content away. Callers that still need the bytes must read them out first, as
// Write and Truncate do.
void DataStream::Unspill() {
    if (mSpill >= 0) ::close(mSpill);
    mSpill = -1;
    mSpillSize = 0;
}

// A stream is in one of three states, tested in this order: spilled to a file, held in memory, or
// still in its source. mInMemory stays true while spilled, so the file has to be asked for first.
uint64_t DataStream::Size() const {
    if (mSpill >= 0) return mSpillSize;
    return mInMemory ? mBytes.size() : mSourceSize;
}

// Reads without changing the state of the stream. Reading at or past the end is not an error: it
// returns true with *got at 0, so callers must look at *got and not only at the result.
bool DataStream::Read(uint64_t offset, void* buffer, size_t size, size_t* got) const {
    *got = 0;
    if (offset >= Size() || size == 0) return true;
    // Clamped to what is left: asking for 10 bytes at offset 95 of a 100-byte stream gives 5.
    size_t n = size_t(std::min<uint64_t>(size, Size() - offset));
    if (mSpill >= 0) {
        uint8_t* p = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        while (done < n) {
            // pread may return less than asked and leaves no file position behind, so the loop
            // goes on from done.
            ssize_t r = ::pread(mSpill, p + done, n - done, off_t(offset + done));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) {
                // A hole at the end of a grown stream reads as zeros.
                std::memset(p + done, 0, n - done);
                break;
            }
            done += size_t(r);
        }
        *got = n;
        return true;
    }
    if (mInMemory) {
        std::memcpy(buffer, mBytes.data() + offset, n);
        *got = n;
        return true;
    }
    // Served straight from the source, so reading a piece of a large stream does not load all of
    // it.
    return mSource->ReadStreamAt(mEntry, offset, buffer, n, got);
}

// Brings the bytes from the source into memory. It is const because the content stays the same and
// only its place changes. On failure the stream stays backed by its source.
bool DataStream::Materialize() const {
    if (mInMemory || mSpill >= 0) return true;
    Bytes bytes;
    std::string err;
    if (!mSource->ReadStream(mEntry, bytes, &err)) return false;
    // A length other than the recorded one counts as a failed read, so that Size does not change
    // when the bytes are loaded.
    if (bytes.size() != mSourceSize) return false;
    mBytes = std::move(bytes);
    mInMemory = true;
    return true;
}

// Copies the whole content out without keeping it in memory here, unlike Materialize. out is
// meaningful only when the result is true.
bool DataStream::ReadAll(Bytes& out) const {
    if (mSpill >= 0) {
        out.resize(size_t(mSpillSize));
        size_t got = 0;
        return Read(0, out.data(), out.size(), &got) && got == out.size();
    }
    if (mInMemory) {
        out = mBytes;
        return true;
    }
    std::string err;
    return mSource->ReadStream(mEntry, out, &err) && out.size() == mSourceSize;
}

// Writes at any offset and grows the stream as needed, with zeros in a gap. The first write
// detaches the stream from its source; one that reaches past kSpillSize moves the content to a
// temporary file, and if that fails the stream goes on in memory.
void DataStream::Write(uint64_t offset, const void* data, size_t size) {
    if (mSpill < 0) {
        // Must come before the source is let go, as the existing bytes can be had only from there.
        Materialize();
        mSource.reset();
        mInMemory = true;
        // The end of the write decides, not its length: a single byte at a far offset spills too,
        // instead of filling memory with zeros up to it.
        if (offset + size > kSpillSize) {
            int fd = OpenSpillFile();
            // The state changes only after the bytes held so far are in the file. If opening or
            // copying fails, mBytes is still whole and the write goes on in memory.
            if (fd >= 0 && (mBytes.empty() || WriteAllAt(fd, mBytes.data(), mBytes.size(), 0))) {
                mSpill = fd;
                mSpillSize = mBytes.size();
                // Swapping with an empty buffer gives the memory back; clear() would keep the
                // capacity.
                Bytes().swap(mBytes);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    if (mSpill >= 0) {
        // mSpillSize is still the old length here, so what a partly done write added past the end
        // is not read back. The code then falls through and does the whole write again in memory.
        if (size && !WriteAllAt(mSpill, data, size, offset)) {
            // The disk refused: the bytes go back to memory.
            Bytes all;
            (void)ReadAll(all);
            Unspill();
            mBytes = std::move(all);
        } else {
            // A write of no bytes past the end still grows the stream: the file itself stays
            // shorter, and Read supplies zeros for the missing tail.
            mSpillSize = std::max<uint64_t>(mSpillSize, offset + size);
            return;
        }
    }
    if (offset + size > mBytes.size()) mBytes.resize(size_t(offset + size), 0);
    if (size) std::memcpy(mBytes.data() + offset, data, size);
}

// Replaces the whole content and drops the source or spill file. The bytes stay in memory whatever
// their size, until a later Write reaches past kSpillSize.
void DataStream::SetBytes(Bytes bytes) {
    Unspill();
    mSource.reset();
    mInMemory = true;
    mBytes = std::move(bytes);
}

// Sets the length in either direction: shortening cuts the tail, and growing adds zeros, both in
// the file and in memory.
void DataStream::Truncate(uint64_t size) {
    if (mSpill >= 0) {
        if (::ftruncate(mSpill, off_t(size)) == 0) {
            mSpillSize = size;
            return;
        }
        // The file could not be resized, so its content moves to memory and is cut or extended
        // there.
        Bytes all;
        (void)ReadAll(all);
        Unspill();
        mBytes = std::move(all);
    }
    Materialize();
    mSource.reset();
    mInMemory = true;
    mBytes.resize(size_t(size), 0);
}

// ---------------------------------------------------------------- indirect values

std::optional<IndirectValue> DecodeIndirect(ByteView stored) {
    // One byte for the byte order and 16 for the type come before the value, so 17 is the least. A
    // stored value of 21 bytes has 4 bytes of data; one of exactly 17 has empty data.
    if (stored.size() < 17) return std::nullopt;
    IndirectValue v;
    v.byteOrder = stored[0];
    v.type = *AUID::FromBytes(stored.subspan(1, 16));
    v.data.assign(stored.begin() + 17, stored.end());
    return v;
}

// Mirror of DecodeIndirect. The data goes out as it is: byteOrder is recorded, and no bytes are
// swapped to suit it.
Bytes EncodeIndirect(const IndirectValue& v) {
    Bytes b;
    b.reserve(17 + v.data.size());
    b.push_back(v.byteOrder);
    v.type.AppendTo(b);
    b.insert(b.end(), v.data.begin(), v.data.end());
    return b;
}

// ---------------------------------------------------------------- Object

Object::Object(Store* store, const AUID& classId) : mStore(store), mClass(classId) {}
Object::~Object() = default;

const ClassDef* Object::Class() const { return mStore->Meta().Class(mClass); }
bool Object::IsA(const AUID& classId) const { return mStore->Meta().IsA(mClass, classId); }

// Binary search, which relies on mProps being sorted by pid with no pid twice; Upsert keeps it so.
// The pointer holds only until a property is added or removed, since either may move the entries.
const Object::Prop* Object::Find(uint16_t pid) const {
    auto it = std::lower_bound(mProps.begin(), mProps.end(), pid, [](const Prop& p, uint16_t v) { return p.pid < v; });
    return it != mProps.end() && it->pid == pid ? &*it : nullptr;
}
Object::Prop* Object::Find(uint16_t pid) { return const_cast<Prop*>(std::as_const(*this).Find(pid)); }

// The pids come in ascending order, as that is how mProps is kept.
std::vector<uint16_t> Object::Pids() const {
    std::vector<uint16_t> out;
    out.reserve(mProps.size());
    for (const auto& p : mProps) out.push_back(p.pid);
    return out;
}

std::optional<StoredForm> Object::FormOf(uint16_t pid) const {
    const Prop* p = Find(pid);
    if (!p) return std::nullopt;
    return StoredForm(p->form);
}

// Returns the property for pid, adding it in its sorted place if absent. With the form unchanged,
// its bytes or slot are left alone for the caller to replace. The reference is good only until the
// next insertion or removal.
Object::Prop& Object::Upsert(uint16_t pid, uint16_t form) {
    auto it = std::lower_bound(mProps.begin(), mProps.end(), pid, [](const Prop& p, uint16_t v) { return p.pid < v; });
    if (it != mProps.end() && it->pid == pid) {
        if (it->form != form) {
            // Changing what a property is: drop what it owned.
            if (it->slot != kNoSlot) mSlots[it->slot].reset();
            // The emptied entry stays in mSlots, since removing it would shift the indices that
            // other properties hold. Size 0 makes StoreBytes append instead of overwriting.
            it->slot = kNoSlot;
            it->size = 0;
            it->form = form;
        }
        return *it;
    }
    ++mStore->mChangeCount;
    if (mProps.empty()) {
        mProps.reserve(8); // a new object gets its properties one by one
        // reserve has moved the storage, so the iterator found above is no longer valid.
        it = mProps.begin();
    }
    return *mProps.insert(it, Prop{pid, form, 0, 0, kNoSlot});
}

// The values of an object share one buffer, mBytes, each with an offset and a size. A value that
// fits its old place overwrites it; a longer one is appended and the old bytes stay behind unused.
// So 16 bytes replaced by 4 stay in place, and 8 bytes after that are appended, as the recorded
// size is then 4.
void Object::StoreBytes(Prop& p, ByteView bytes) {
    const uint8_t* lo = mBytes.data();
    // The new value may be a view from Data or Raw of this same object. Growing would free the
    // bytes under it, so it is copied first; the copy lies outside the buffer, so the call repeats
    // only once.
    bool aliases = !mBytes.empty() && bytes.data() >= lo && bytes.data() < lo + mBytes.size();
    if (aliases) {
        Bytes copy(bytes.begin(), bytes.end());
        StoreBytes(p, copy);
        return;
    }
    if (bytes.size() <= p.size && p.size) {
        std::memcpy(mBytes.data() + p.offset, bytes.data(), bytes.size());
        p.size = uint32_t(bytes.size());
        return;
    }
    const size_t at = mBytes.size(), n = bytes.size();
    p.offset = uint32_t(at);
    p.size = uint32_t(n);
    if (at + n > mBytes.capacity()) {
        // Grown by hand, in one copy: the library moves the bytes of a vector over this
        // allocator one by one.
        ByteBuffer grown;
        // At least doubles, so that many small appends copy little. With capacity 64, 60 bytes
        // used and 16 to add, the largest of 64, 76 and 128 gives 128.
        grown.reserve(std::max<size_t>({64, at + n, 2 * mBytes.capacity()}));
        pool::AssignBytes(grown, mBytes.data(), at);
        mBytes.swap(grown);
    }
    pool::AppendBytes(mBytes, bytes.data(), n);
}

// Destroys the children or the stream the property owned. Its bytes in mBytes are not reclaimed.
// Returns false if there was no such property.
bool Object::Remove(uint16_t pid) {
    auto it = std::lower_bound(mProps.begin(), mProps.end(), pid, [](const Prop& p, uint16_t v) { return p.pid < v; });
    if (it == mProps.end() || it->pid != pid) return false;
    if (it->slot != kNoSlot) mSlots[it->slot].reset();
    mProps.erase(it);
    ++mStore->mChangeCount;
    return true;
}

// The view points into mBytes, so setting a property of this object may overwrite or move what it
// shows. A property with an empty value gives an empty view; nullopt means absent or stored in
// another form.
std::optional<ByteView> Object::Data(uint16_t pid) const {
    const Prop* p = Find(pid);
    if (!p || p->form != uint16_t(StoredForm::Data)) return std::nullopt;
    return ByteView(mBytes.data() + p->offset, p->size);
}

void Object::SetData(uint16_t pid, ByteView bytes) {
    Prop& p = Upsert(pid, uint16_t(StoredForm::Data));
    StoreBytes(p, bytes);
    if (mParent) {
        // A set element's key changed: its set's look-up index is rebuilt on next use.
        Slot* s = mParent->SlotOf(mParentPid, uint16_t(StoredForm::StrongRefSet));
        // SlotOf gives null unless the parent holds this object in a set, so elements of vectors
        // cost nothing more. kParameterDefinition counts too because KeyView falls back to it when
        // the key property is missing.
        if (s && (s->keyPid == pid || pid == pids::kParameterDefinition)) s->indexValid = false;
    }
}

// Gives the stored bytes of any form that lives in the buffer, such as weak references, and not
// just plain data. Properties with a slot have no such bytes.
std::optional<ByteView> Object::Raw(uint16_t pid) const {
    const Prop* p = Find(pid);
    if (!p || p->slot != kNoSlot) return std::nullopt;
    return ByteView(mBytes.data() + p->offset, p->size);
}

void Object::SetRaw(uint16_t pid, uint16_t form, ByteView bytes) {
    Prop& p = Upsert(pid, form);
    // Upsert frees the slot only when the form changes, so one left from the same form is dropped
    // here before the property becomes plain bytes.
    if (p.slot != kNoSlot) {
        mSlots[p.slot].reset();
        p.slot = kNoSlot;
    }
    StoreBytes(p, bytes);
}

// The stored length picks the width, read as little-endian. Any length other than 1, 2, 4 or 8
// gives nullopt, just as an absent property does.
std::optional<uint64_t> Object::UInt(uint16_t pid) const {
    auto d = Data(pid);
    if (!d) return std::nullopt;
    switch (d->size()) {
    case 1: return (*d)[0];
    case 2: return le::Get16(d->data());
    case 4: return le::Get32(d->data());
    case 8: return le::Get64(d->data());
    default: return std::nullopt;
    }
}

// The cast to the signed type of the same width extends the sign: a stored byte 0xFF gives -1 here
// and 255 from UInt.
std::optional<int64_t> Object::Int(uint16_t pid) const {
    auto d = Data(pid);
    if (!d) return std::nullopt;
    switch (d->size()) {
    case 1: return int8_t((*d)[0]);
    case 2: return int16_t(le::Get16(d->data()));
    case 4: return int32_t(le::Get32(d->data()));
    case 8: return int64_t(le::Get64(d->data()));
    default: return std::nullopt;
    }
}

std::optional<bool> Object::Bool(uint16_t pid) const {
    auto d = Data(pid);
    if (!d || d->size() != 1) return std::nullopt;
    return (*d)[0] != 0;
}

std::optional<AUID> Object::Auid(uint16_t pid) const {
    auto d = Data(pid);
    return d ? AUID::FromBytes(*d) : std::nullopt;
}
std::optional<MobID> Object::MobId(uint16_t pid) const {
    auto d = Data(pid);
    return d ? MobID::FromBytes(*d) : std::nullopt;
}
std::optional<Rational> Object::Rat(uint16_t pid) const {
    auto d = Data(pid);
    return d ? DecodeRational(*d) : std::nullopt;
}
std::optional<TimeStamp> Object::Time(uint16_t pid) const {
    auto d = Data(pid);
    return d ? DecodeTimeStamp(*d) : std::nullopt;
}
std::optional<std::u16string> Object::String(uint16_t pid) const {
    auto d = Data(pid);
    if (!d) return std::nullopt;
    return DecodeString(*d);
}
std::optional<IndirectValue> Object::Indirect(uint16_t pid) const {
    auto d = Data(pid);
    return d ? DecodeIndirect(*d) : std::nullopt;
}

void Object::SetUInt8(uint16_t pid, uint8_t v) { SetData(pid, ByteView(&v, 1)); }
// Fixed-size values are encoded on the stack.
template <size_t N> static void SetLE(Object& o, uint16_t pid, uint64_t v) {
    uint8_t b[N];
    // Lowest byte first whatever the host's order: 0x1234 with N = 2 gives 0x34, 0x12.
    for (size_t i = 0; i < N; ++i) b[i] = uint8_t(v >> (8 * i));
    o.SetData(pid, ByteView(b, N));
}
void Object::SetUInt16(uint16_t pid, uint16_t v) { SetLE<2>(*this, pid, v); }
void Object::SetUInt32(uint16_t pid, uint32_t v) { SetLE<4>(*this, pid, v); }
void Object::SetUInt64(uint16_t pid, uint64_t v) { SetLE<8>(*this, pid, v); }
void Object::SetAuid(uint16_t pid, const AUID& v) { auto b = v.ToBytes(); SetData(pid, ByteView(b.data(), b.size())); }
void Object::SetMobID(uint16_t pid, const MobID& v) { auto b = v.ToBytes(); SetData(pid, ByteView(b.data(), b.size())); }
void Object::SetRational(uint16_t pid, const Rational& v) {
    uint8_t b[8];
    // Numerator first, then denominator. The cast to unsigned keeps the bit pattern, so -1 is
    // stored as four 0xFF bytes.
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(v.numerator) >> (8 * i));
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(uint32_t(v.denominator) >> (8 * i));
    SetData(pid, ByteView(b, 8));
}
void Object::SetTime(uint16_t pid, const TimeStamp& v) { SetData(pid, Encode(v)); }
void Object::SetString(uint16_t pid, std::u16string_view text) { SetData(pid, EncodeString(text)); }
void Object::SetIndirect(uint16_t pid, const IndirectValue& v) { SetData(pid, EncodeIndirect(v)); }

// --- slots

Object::Slot* Object::SlotOf(uint16_t pid, uint16_t form) const {
    // The form must match as well, so a caller cannot take a vector for a set or a stream for a
    // child.
    const Prop* p = Find(pid);
    if (!p || p->form != form || p->slot == kNoSlot) return nullptr;
    return mSlots[p->slot].get();
}

// Gives the property a fresh, empty slot and destroys what the old one held. The index is used
// again if there is one. Slots are allocated singly, so references to them survive the growth of
// mSlots.
Object::Slot& Object::NewSlot(Prop& p) {
    if (p.slot != kNoSlot && mSlots[p.slot]) {
        mSlots[p.slot] = std::make_unique<Slot>();
        return *mSlots[p.slot];
    }
    p.slot = uint32_t(mSlots.size());
    mSlots.push_back(std::make_unique<Slot>());
    return *mSlots.back();
}

// Sets the back link that SetData uses to reach the set around an element. Ownership is not
// handled here: the caller moves the child into the slot itself.
void Object::Adopt(Object& child, uint16_t pid) {
    child.mParent = this;
    child.mParentPid = pid;
    ++mStore->mChangeCount;
}

Object* Object::Child(uint16_t pid) const {
    Slot* s = SlotOf(pid, uint16_t(StoredForm::StrongRef));
    return s && !s->items.empty() ? s->items[0].get() : nullptr;
}

// A previous child is destroyed when NewSlot replaces the slot. A null child changes nothing, so
// it cannot be used to clear the property; Remove or TakeChild does that.
Object* Object::SetChild(uint16_t pid, std::unique_ptr<Object> child) {
    if (!child) return nullptr;
    Prop& p = Upsert(pid, uint16_t(StoredForm::StrongRef));
    Slot& s = NewSlot(p);
    Adopt(*child, pid);
    s.items.push_back(std::move(child));
    return s.items[0].get();
}

std::unique_ptr<Object> Object::TakeChild(uint16_t pid) {
    Slot* s = SlotOf(pid, uint16_t(StoredForm::StrongRef));
    if (!s || s->items.empty()) return nullptr;
    // Moved out before Remove, which destroys the slot and would take the child with it.
    std::unique_ptr<Object> out = std::move(s->items[0]);
    s->items.clear();
    Remove(pid);
    // A detached object must not reach its former parent when its properties are set later.
    out->mParent = nullptr;
    out->mParentPid = 0;
    return out;
}

// Counts vectors and sets only; a single child counts as 0, as does an absent property.
size_t Object::Count(uint16_t pid) const {
    const Prop* p = Find(pid);
    if (!p || p->slot == kNoSlot) return 0;
    if (p->form != uint16_t(StoredForm::StrongRefVector) && p->form != uint16_t(StoredForm::StrongRefSet)) return 0;
    return mSlots[p->slot]->items.size();
}

Object* Object::ElementAt(uint16_t pid, size_t i) const {
    const Prop* p = Find(pid);
    if (!p || p->slot == kNoSlot) return nullptr;
    if (p->form != uint16_t(StoredForm::StrongRefVector) && p->form != uint16_t(StoredForm::StrongRefSet)) return nullptr;
    const Slot& s = *mSlots[p->slot];
    return i < s.items.size() ? s.items[i].get() : nullptr;
}

void Object::CreateVector(uint16_t pid) {
    Prop& p = Upsert(pid, uint16_t(StoredForm::StrongRefVector));
    // A vector that already exists keeps its elements, so the call can be repeated.
    if (p.slot == kNoSlot || !mSlots[p.slot]) NewSlot(p);
}

void Object::CreateSet(uint16_t pid, uint16_t keyPid, uint8_t keySize) {
    Prop& p = Upsert(pid, uint16_t(StoredForm::StrongRefSet));
    Slot* s = p.slot != kNoSlot ? mSlots[p.slot].get() : nullptr;
    if (!s) s = &NewSlot(p);
    // An existing set keeps its elements but may get another key, which makes its index stale.
    s->keyPid = keyPid;
    s->keySize = keySize;
    s->indexValid = false;
}

Object* Object::Append(uint16_t pid, std::unique_ptr<Object> element) {
    size_t at = Count(pid);
    return Insert(pid, at, std::move(element));
}

// Takes ownership and creates the collection when it is missing; an index past the end appends.
// Returns the element, or null if none was given.
Object* Object::Insert(uint16_t pid, size_t i, std::unique_ptr<Object> element) {
    if (!element) return nullptr;
    Prop* p = Find(pid);
    bool collection = p && p->slot != kNoSlot &&
        (p->form == uint16_t(StoredForm::StrongRefVector) || p->form == uint16_t(StoredForm::StrongRefSet));
    if (!collection) {
        // Create the property as its type says.
        const MetaDict& m = mStore->Meta();
        const PropertyDef* def = m.PropertyByPid(pid);
        // A pid without a definition is taken to be a vector, which needs no key.
        StoredForm form = def ? m.FormOf(def->type) : StoredForm::StrongRefVector;
        if (pid == pids::kOperationGroupParameters && mStore->Meta().IsA(mClass, AUID::Of("0d010101-0101-0a00-060e-2b3402060101")))
            form = StoredForm::StrongRefSet;
        if (form == StoredForm::StrongRefSet) {
            // Both stay 0 if the element's class has no unique property; the set then has empty
            // keys and look-ups cannot tell its elements apart.
            uint16_t keyPid = 0;
            uint8_t keySize = 0;
            if (pid == pids::kOperationGroupParameters) {
                keyPid = pids::kDefIdentification;
                keySize = 16;
            } else if (const PropertyDef* u = m.UniqueProperty(element->ClassId())) {
                keyPid = u->pid;
                keySize = uint8_t(m.FixedSize(u->type).value_or(16));
            }
            CreateSet(pid, keyPid, keySize);
        } else {
            CreateVector(pid);
        }
        // Creating the property may have moved the entries of mProps, so the pointer is fetched
        // anew.
        p = Find(pid);
    }
    Slot& s = *mSlots[p->slot];
    if (i > s.items.size()) i = s.items.size();
    Adopt(*element, pid);
    if (p->form == uint16_t(StoredForm::StrongRefSet) && s.keySize) {
        // fileKeys runs parallel to items, so a zero key is put in to keep later keys with their
        // elements. With three 16-byte keys and i = 1, 16 bytes go in at offset 16. At or past the
        // last key nothing need be moved.
        size_t have = s.fileKeys.size() / s.keySize;
        if (i < have) s.fileKeys.insert(s.fileKeys.begin() + i * s.keySize, s.keySize, 0);
    }
    // Taken before the insertion, which changes the size. Appending leaves all positions as they
    // were, so the index can simply gain an entry; inserting further forward shifts them and calls
    // for a rebuild.
    bool atEnd = i == s.items.size();
    s.items.insert(s.items.begin() + i, std::move(element));
    if (atEnd && s.indexValid && p->form == uint16_t(StoredForm::StrongRefSet)) {
        IndexAdd(s, uint32_t(i));
    } else {
        s.indexValid = false;
    }
    return s.items[i].get();
}

// Ownership goes to the caller, so ignoring the result destroys the element. An emptied collection
// stays as a property.
std::unique_ptr<Object> Object::RemoveAt(uint16_t pid, size_t i) {
    Prop* p = Find(pid);
    if (!p || p->slot == kNoSlot) return nullptr;
    if (p->form != uint16_t(StoredForm::StrongRefVector) && p->form != uint16_t(StoredForm::StrongRefSet)) return nullptr;
    Slot& s = *mSlots[p->slot];
    if (i >= s.items.size()) return nullptr;
    std::unique_ptr<Object> out = std::move(s.items[i]);
    s.items.erase(s.items.begin() + i);
    // The element's key goes with it, or the keys behind it would belong to the wrong elements.
    if (s.keySize && s.fileKeys.size() >= (i + 1) * s.keySize)
        s.fileKeys.erase(s.fileKeys.begin() + i * s.keySize, s.fileKeys.begin() + (i + 1) * s.keySize);
    s.indexValid = false;
    out->mParent = nullptr;
    out->mParentPid = 0;
    ++mStore->mChangeCount;
    return out;
}

namespace {
// A key size is a single byte, so 256 bytes cover any length KeyView can ask for.
const uint8_t kZeroKey[256] = {};

// Eight bytes at a time, then the rest singly. memcpy allows any alignment. Words are read in host
// order, which is enough for the index kept in memory.
size_t HashKey(ByteView k) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ k.size();
    const uint8_t* p = k.data();
    size_t n = k.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; n; ++p, --n) h = (h ^ *p) * 0x100000001B3ull;
    // The tables use only the low bits of the hash, so the high half is folded into them.
    h ^= h >> 32;
    return size_t(h);
}
} // namespace

// Finds an element's key without copying, in this order: its key property, its parameter
// definition if the key is kDefIdentification, the key kept in fileKeys, and last zeros. The
// result is always keySize long. KeyOf follows the same order and must be changed along with it.
ByteView Object::KeyView(const Slot& s, size_t i) {
    const Object& e = *s.items[i];
    if (s.keyPid) {
        auto d = e.Data(s.keyPid);
        if (d && d->size() == s.keySize) return *d;
        if (s.keyPid == pids::kDefIdentification) {
            auto q = e.Data(pids::kParameterDefinition);
            if (q && q->size() == s.keySize) return *q;
        }
    }
    if (s.keySize && s.fileKeys.size() >= (i + 1) * s.keySize) return ByteView(s.fileKeys.data() + i * s.keySize, s.keySize);
    return ByteView(kZeroKey, s.keySize);
}

// The index is an open hash table of element positions plus one, so that 0 can mean an empty
// place. A collision moves on to the next place and wraps at the end.
void Object::IndexAdd(const Slot& s, uint32_t i) {
    auto& table = s.index;
    // At most half the places are filled, so a probe always meets an empty one and stops. With 16
    // places and 8 entries, 18 > 16 makes it grow: the size doubles from 16 until it reaches 36,
    // giving 64.
    if ((size_t(s.indexed) + 1) * 2 > table.size()) {
        // Grown to twice what it holds and laid out anew.
        size_t size = 16;
        while (size < (size_t(s.indexed) + 1) * 4) size *= 2;
        PoolVector<uint32_t> old(size, 0);
        old.swap(table);
        for (uint32_t e : old) {
            if (!e) continue;
            // Entries already in the table have distinct keys, so they are placed again without
            // comparing them.
            size_t at = HashKey(KeyView(s, e - 1)) & (size - 1);
            while (table[at]) at = (at + 1) & (size - 1);
            table[at] = e;
        }
    }
    const ByteView key = KeyView(s, i);
    // Works as a modulus because the table size is a power of two.
    const size_t mask = table.size() - 1;
    size_t at = HashKey(key) & mask;
    for (; table[at]; at = (at + 1) & mask) {
        const ByteView other = KeyView(s, table[at] - 1);
        if (other.size() == key.size() && std::memcmp(other.data(), key.data(), key.size()) == 0) return; // first one wins
    }
    table[at] = i + 1;
    // Counts entries and not elements: one whose key is already present has returned above.
    ++s.indexed;
}

// Same result as KeyView, but as a copy that outlives changes to the element.
Bytes Object::KeyOf(const Slot& s, size_t i) const {
    const Object& e = *s.items[i];
    if (s.keyPid) {
        auto d = e.Data(s.keyPid);
        if (d && d->size() == s.keySize) return Bytes(d->begin(), d->end());
        if (s.keyPid == pids::kDefIdentification) {
            auto q = e.Data(pids::kParameterDefinition);
            if (q && q->size() == s.keySize) return Bytes(q->begin(), q->end());
        }
    }
    if (s.keySize && s.fileKeys.size() >= (i + 1) * s.keySize)
        return Bytes(s.fileKeys.begin() + i * s.keySize, s.fileKeys.begin() + (i + 1) * s.keySize);
    return Bytes(s.keySize, 0);
}

uint16_t Object::SetKeyPid(uint16_t pid) const {
    Slot* s = SlotOf(pid, uint16_t(StoredForm::StrongRefSet));
    return s ? s->keyPid : 0;
}
uint8_t Object::SetKeySize(uint16_t pid) const {
    Slot* s = SlotOf(pid, uint16_t(StoredForm::StrongRefSet));
    return s ? s->keySize : 0;
}
Bytes Object::ElementKey(uint16_t pid, size_t i) const {
    Slot* s = SlotOf(pid, uint16_t(StoredForm::StrongRefSet));
    if (!s || i >= s->items.size()) return {};
    return KeyOf(*s, i);
}

// Returns the first element with this key, or null if there is none or the length differs from the
// set's. Though const, the first look-up after a change rebuilds the index, and no lock is taken
// here.
Object* Object::FindInSet(uint16_t pid, ByteView key) const {
    Slot* s = SlotOf(pid, uint16_t(StoredForm::StrongRefSet));
    if (!s || key.size() != s->keySize) return nullptr;
    if (!s->indexValid) {
        // Sized for all elements at once, so IndexAdd does not have to grow it during the rebuild:
        // 5 elements need 20 places and get 32.
        size_t size = 16;
        while (size < s->items.size() * 4) size *= 2;
        s->index.assign(size, 0);
        s->indexed = 0;
        for (size_t i = 0; i < s->items.size(); ++i) IndexAdd(*s, uint32_t(i));
        s->indexValid = true;
    }
    const auto& table = s->index;
    const size_t mask = table.size() - 1;
    for (size_t at = HashKey(key) & mask; table[at]; at = (at + 1) & mask) {
        const ByteView other = KeyView(*s, table[at] - 1);
        if (std::memcmp(other.data(), key.data(), key.size()) == 0) return s->items[table[at] - 1].get();
    }
    return nullptr;
}

Object* Object::FindInSet(uint16_t pid, const AUID& key) const {
    auto b = key.ToBytes();
    return FindInSet(pid, ByteView(b.data(), b.size()));
}
Object* Object::FindInSet(uint16_t pid, const MobID& key) const {
    auto b = key.ToBytes();
    return FindInSet(pid, ByteView(b.data(), b.size()));
}

// --- weak references

std::optional<WeakRef> Object::Weak(uint16_t pid) const {
    // Stored as path index (2 bytes), key pid (2), key size (1) and then the key; with a 16-byte
    // key that is 21 bytes. A length that disagrees with the key size gives nullopt.
    const Prop* p = Find(pid);
    if (!p || p->form != uint16_t(StoredForm::WeakRef) || p->size < 5) return std::nullopt;
    const uint8_t* d = mBytes.data() + p->offset;
    uint16_t index = le::Get16(d);
    WeakRef r;
    r.keyPid = le::Get16(d + 2);
    uint8_t keySize = d[4];
    if (p->size != 5u + keySize) return std::nullopt;
    r.key.assign(d + 5, d + 5 + keySize);
    const auto& paths = mStore->ReferencedProperties();
    // An index outside the table leaves the path empty but still returns the key, whereas Resolve
    // gives null in that case.
    if (index < paths.size()) r.path = paths[index];
    return r;
}

std::optional<AUID> Object::WeakAuid(uint16_t pid) const {
    auto r = Weak(pid);
    if (!r) return std::nullopt;
    return AUID::FromBytes(r->key);
}

// The path is stored as its index in the store's table, and the key length in one byte, so a key
// may have at most 255 bytes. The target need not exist.
void Object::SetWeak(uint16_t pid, const WeakRef& ref) {
    Bytes b;
    le::Put16(b, mStore->PathIndex(ref.path));
    le::Put16(b, ref.keyPid);
    b.push_back(uint8_t(ref.key.size()));
    b.insert(b.end(), ref.key.begin(), ref.key.end());
    Prop& p = Upsert(pid, uint16_t(StoredForm::WeakRef));
    StoreBytes(p, b);
}

// Points the property at an object that is an element of a set, and returns false, with the
// property untouched, if the target has no path or its parent holds it otherwise.
bool Object::SetWeakTo(uint16_t pid, const Object& target) {
    thread_local std::vector<uint16_t> path; // reused: references are set by the thousand
    if (!mStore->PathOf(target, path)) return false;
    const Object* set = target.Parent();
    Slot* s = set->SlotOf(target.ParentPid(), uint16_t(StoredForm::StrongRefSet));
    if (!s) return false;
    // The key as KeyOf gives it: the target's own key property when it has one, else found
    // through the element's place in the set.
    Bytes found;
    ByteView key;
    auto own = s->keyPid ? target.Data(s->keyPid) : std::nullopt;
    if (own && own->size() == s->keySize) {
        key = *own;
    } else {
        // Walks the whole set, so it is used only when the target does not carry its own key.
        for (size_t i = 0; i < s->items.size(); ++i)
            if (s->items[i].get() == &target) found = set->KeyOf(*s, i);
        key = found;
    }
    if (key.size() > 255) return false;
    // Built on the stack, with room for the header of 5 and the longest key. It also detaches the
    // key from the target's buffer before anything is stored. The layout is the one Weak reads.
    uint8_t b[5 + 255];
    const uint16_t index = mStore->PathIndex(path);
    b[0] = uint8_t(index);
    b[1] = uint8_t(index >> 8);
    b[2] = uint8_t(s->keyPid);
    b[3] = uint8_t(s->keyPid >> 8);
    b[4] = uint8_t(key.size());
    if (!key.empty()) std::memcpy(b + 5, key.data(), key.size());
    StoreBytes(Upsert(pid, uint16_t(StoredForm::WeakRef)), ByteView(b, 5 + key.size()));
    return true;
}

namespace {
// Path and key pid of the set a property's weak-reference type targets; the key pid is the
// unique property of the referenced class.
bool TypeTarget(const MetaDict& m, uint16_t pid, WeakRef& r) {
    const PropertyDef* def = m.PropertyByPid(pid);
    if (!def) return false;
    r.path = m.TargetPath(def->type);
    if (r.path.empty()) return false;
    const TypeDef* t = m.ResolveRename(m.Type(def->type));
    // For an array or set of references, the referenced class is that of the element type.
    if (t && (t->category == TypeCategory::VariableArray || t->category == TypeCategory::Set))
        t = m.ResolveRename(m.Type(t->elementType));
    const PropertyDef* key = t ? m.UniqueProperty(t->referencedClass) : nullptr;
    if (key && key->pid) {
        r.keyPid = key->pid;
    } else {
        // Without a usable unique property the path decides: two steps that start at
        // kRootMetaDictionary lead to kMetaIdentification, and any other path to
        // kDefIdentification.
        r.keyPid = r.path.size() == 2 && r.path[0] == pids::kRootMetaDictionary ? pids::kMetaIdentification
                                                                                : pids::kDefIdentification;
    }
    return true;
}
} // namespace

// Takes path and key pid from the property's declared type, so only the key is needed. Returns
// false if the type has no target path; whether an object with that key exists is not checked.
bool Object::SetWeakKey(uint16_t pid, const AUID& key) {
    WeakRef r;
    if (!TypeTarget(mStore->Meta(), pid, r)) return false;
    key.AppendTo(r.key);
    SetWeak(pid, r);
    return true;
}

Object* Object::Resolve(uint16_t pid) const {
    // Decoded in place: no copies of the path or the key.
    const Prop* p = Find(pid);
    if (!p || p->form != uint16_t(StoredForm::WeakRef) || p->size < 5) return nullptr;
    const uint8_t* d = mBytes.data() + p->offset;
    uint16_t index = le::Get16(d);
    uint8_t keySize = d[4];
    const auto& paths = mStore->ReferencedProperties();
    // Checked before the key is touched, so a damaged length or an unknown path index ends in
    // null.
    if (p->size != 5u + keySize || index >= paths.size()) return nullptr;
    return mStore->ResolvePath(paths[index], ByteView(d + 5, keySize));
}

std::optional<WeakRefArray> Object::WeakArray(uint16_t pid) const {
    const Prop* p = Find(pid);
    // The header has 9 bytes: count (4), path index (2), key pid (2) and key size (1). Three
    // 16-byte keys make 57 bytes in all.
    if (!p || (p->form != uint16_t(StoredForm::WeakRefVector) && p->form != uint16_t(StoredForm::WeakRefSet)) || p->size < 9)
        return std::nullopt;
    const uint8_t* d = mBytes.data() + p->offset;
    uint32_t count = le::Get32(d);
    WeakRefArray a;
    uint16_t index = le::Get16(d + 4);
    a.keyPid = le::Get16(d + 6);
    a.keySize = d[8];
    // Multiplied in 64 bits so that a large count cannot wrap round and match the size by chance.
    if (uint64_t(p->size) != 9 + uint64_t(count) * a.keySize) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) a.keys.emplace_back(d + 9 + i * a.keySize, d + 9 + (i + 1) * a.keySize);
    const auto& paths = mStore->ReferencedProperties();
    if (index < paths.size()) a.path = paths[index];
    return a;
}

// Replaces the whole list. form should be WeakRefVector or WeakRefSet, the two that WeakArray
// reads back.
void Object::SetWeakArray(uint16_t pid, StoredForm form, const WeakRefArray& refs) {
    Bytes b;
    le::Put32(b, uint32_t(refs.keys.size()));
    le::Put16(b, mStore->PathIndex(refs.path));
    le::Put16(b, refs.keyPid);
    b.push_back(refs.keySize);
    for (const auto& k : refs.keys) {
        Bytes key = k;
        // Each key is cut or padded with zeros to keySize, as the reader finds keys by their fixed
        // width.
        key.resize(refs.keySize, 0);
        b.insert(b.end(), key.begin(), key.end());
    }
    Prop& p = Upsert(pid, uint16_t(form));
    StoreBytes(p, b);
}

// Decodes the list, adds the key and writes the whole list again. A key that is already there is
// added a second time, in sets as well.
bool Object::AppendWeakKey(uint16_t pid, const AUID& key) {
    auto a = WeakArray(pid);
    StoredForm form;
    if (a) {
        form = StoredForm(Find(pid)->form);
    } else {
        WeakRef r;
        if (!TypeTarget(mStore->Meta(), pid, r)) return false;
        const PropertyDef* def = mStore->Meta().PropertyByPid(pid);
        // For a new list the declared type gives the form; a type that is not a collection of weak
        // references is refused before anything is stored.
        form = mStore->Meta().FormOf(def->type);
        if (form != StoredForm::WeakRefVector && form != StoredForm::WeakRefSet) return false;
        a = WeakRefArray{r.path, r.keyPid, 16, {}};
    }
    auto b = key.ToBytes();
    a->keys.emplace_back(b.begin(), b.end());
    SetWeakArray(pid, form, *a);
    return true;
}

// Decodes the whole list for one element, so a loop over many is better served by calling
// WeakArray once.
Object* Object::ResolveAt(uint16_t pid, size_t i) const {
    auto a = WeakArray(pid);
    if (!a || i >= a->keys.size()) return nullptr;
    return mStore->ResolvePath(a->path, a->keys[i]);
}

// --- data streams

DataStream* Object::Stream(uint16_t pid) const {
    // The stream stays owned by the property: the pointer ends with Remove, a change of form or
    // another CreateStream.
    Slot* s = SlotOf(pid, uint16_t(StoredForm::DataStream));
    return s ? s->stream.get() : nullptr;
}

// Always starts with an empty stream; one that was there before is destroyed, and its spill file
// closed.
DataStream* Object::CreateStream(uint16_t pid) {
    Prop& p = Upsert(pid, uint16_t(StoredForm::DataStream));
    Slot& s = NewSlot(p);
    s.stream = std::make_unique<DataStream>();
    return s.stream.get();
}

} // namespace aafstore
