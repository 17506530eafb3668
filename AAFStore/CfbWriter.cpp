// Compound-file writer: entries and stream bytes are kept in memory, and Save lays the file out
// in one pass (allocation tables first, then directory, mini FAT, mini stream, large streams).
// An entry is a small fixed-size record in chunks that never move: its name lives in a shared
// pool (names that repeat, such as "properties", are kept once), its class id in a table of the
// distinct ids, its parent in an array of its own from which the trees are built. The bytes of
// streams that are set whole are copied into a few large blocks. Adding an entry or a small
// stream allocates nothing in the common case.
#include "AAFStore/CfbFile.h"
#include "AAFStore/CfbLayout.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <sys/mman.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

namespace aafstore::cfb {

using namespace layout;

namespace {

constexpr ClassId kZeroClsid{};
constexpr uint32_t kNotOwned = 0xFFFFFFFFu;
constexpr uint32_t kWindowRoot = 0xFFFFFFFDu; // the root id of a window

struct Node {
    uint32_t nameAt = 0; // into Impl::names
    uint8_t nameLength = 0;
    EntryType type = EntryType::Storage;
    uint8_t colour = 1;  // 0 red, 1 black
    uint8_t part = 0;    // whose names, class ids and bytes nameAt, clsid, owned and source index (Impl::T)
    uint32_t clsid = 0;  // into Impl::clsids
    // Children of a storage, last added first: firstKid, then each one's nextSibling.
    uint32_t firstKid = kNoStream, nextSibling = kNoStream;
    // Filled in by the layout.
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = kEndOfChain;
    // The stream's bytes: in Impl::owned (grown by Append, or moved in), else in the blocks.
    uint32_t owned = kNotOwned;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    // Or read from a source while the file is written (into Impl::sources).
    uint32_t source = kNotOwned;
};

// Memory for the writer's large pieces. Pieces from the second on are mapped with their pages
// made present in one call: taking fresh pages one fault at a time costs more than filling
// them. The first stays with the allocator, so small files map nothing.
class Memory {
public:
    // populate: the pages made present now (else on first use).
    Memory(size_t size, bool map, bool populate = true) : mSize(size)
    {
        if (map) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0),
                           -1, 0);
            if (p != MAP_FAILED) {
                mData = static_cast<uint8_t*>(p);
                mMapped = true;
                return;
            }
        }
        mData = static_cast<uint8_t*>(::operator new(size));
    }
    ~Memory()
    {
        if (mMapped)
            munmap(mData, mSize);
        else
            ::operator delete(mData);
    }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    uint8_t* Data() const { return mData; }

private:
    uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mMapped = false;
};

// Entries in chunks, so that adding one never moves the others.
class Nodes {
public:
    size_t size() const { return mCount; }
    Node& operator[](size_t i) { return mNodes[i >> kShift][i & kMask]; }
    const Node& operator[](size_t i) const { return mNodes[i >> kShift][i & kMask]; }
    Node& Add()
    {
        if ((mCount & kMask) == 0) {
            mChunks.push_back(std::make_unique<Memory>(sizeof(Node) << kShift, !mChunks.empty()));
            mNodes.push_back(reinterpret_cast<Node*>(mChunks.back()->Data()));
        }
        return *new (&(*this)[mCount++]) Node();
    }
    // count more entries, made by the caller in place (their pages made present as they are).
    void Grow(size_t count)
    {
        const size_t end = mCount + count;
        while ((mChunks.size() << kShift) < end) {
            mChunks.push_back(std::make_unique<Memory>(sizeof(Node) << kShift, true, false));
            mNodes.push_back(reinterpret_cast<Node*>(mChunks.back()->Data()));
        }
        mCount = end;
    }

private:
    static_assert(std::is_trivially_destructible_v<Node>);
    static constexpr unsigned kShift = 12;
    static constexpr size_t kMask = (size_t(1) << kShift) - 1;
    std::vector<std::unique_ptr<Memory>> mChunks;
    std::vector<Node*> mNodes;
    size_t mCount = 0;
};

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Large blocks that hold copies of stream bytes; a copy never moves once made.
class Blocks {
public:
    uint8_t* Take(size_t size)
    {
        if (size > mLeft) {
            // A large piece gets a block of its own, so the current block's rest stays usable.
            if (size >= kBlockSize / 4) return Add(size);
            mNext = Add(kBlockSize);
            mLeft = kBlockSize;
        }
        uint8_t* p = mNext;
        mNext += size;
        mLeft -= size;
        return p;
    }

private:
    static constexpr size_t kBlockSize = size_t(1) << 20;
    uint8_t* Add(size_t size)
    {
        mBlocks.push_back(std::make_unique<Memory>(size, !mBlocks.empty()));
        return mBlocks.back()->Data();
    }
    std::vector<std::unique_ptr<Memory>> mBlocks;
    uint8_t* mNext = nullptr;
    size_t mLeft = 0;
};

// Output to a memory buffer or a file through a buffer, with the first failure kept. A file is
// written by a helper thread while the next buffer fills: two buffers take turns, and large
// pieces are handed over as they are (they live until the save ends).
class Sink {
public:
    explicit Sink(std::vector<uint8_t>* memory) : mMemory(memory) {}
    explicit Sink(FILE* file) : mFile(file)
    {
        try {
            mSpare.reset(new uint8_t[kSize]);
            mWriter = std::thread([this] { WriteLoop(); });
        } catch (...) {
            // No helper: written in line.
        }
    }
    ~Sink() { Finish(); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Waits for what was handed over; true when everything was written.
    bool Finish()
    {
        if (mWriter.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mStop = true;
            }
            mChanged.notify_all();
            mWriter.join();
        }
        return mOk;
    }
    // The error number of the first failed write (after Finish).
    int Errno() const { return mErrno; }
    void Expect(uint64_t size)
    {
        if (mMemory) mMemory->reserve(size_t(size));
    }
    void Write(const void* data, size_t size)
    {
        if (size >= kSize / 2) {
            Flush();
            Out(data, size);
            return;
        }
        std::memcpy(Space(size), data, size);
    }
    void Zeros(size_t size)
    {
        while (size > 0) {
            if (mUsed == kSize) Flush();
            const size_t n = std::min(size, kSize - mUsed);
            std::memset(mBuffer.get() + mUsed, 0, n);
            mUsed += n;
            size -= n;
        }
    }
    // Room for size bytes (at most the buffer's size), to be filled by the caller.
    uint8_t* Space(size_t size)
    {
        if (mUsed + size > kSize) Flush();
        uint8_t* p = mBuffer.get() + mUsed;
        mUsed += size;
        return p;
    }
    void Flush()
    {
        if (mUsed == 0) return;
        Out(mBuffer.get(), mUsed);
        // Handed over: fill the other buffer, which the helper is done with.
        if (mWriter.joinable()) std::swap(mBuffer, mSpare);
        mUsed = 0;
    }

private:
    static constexpr size_t kSize = size_t(1) << 20;
    void Out(const void* data, size_t size)
    {
        if (size == 0) return;
        if (mMemory) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            mMemory->insert(mMemory->end(), p, p + size);
        } else if (mWriter.joinable()) {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [this] { return mJob == nullptr; });
            mJob = static_cast<const uint8_t*>(data);
            mJobSize = size;
            lock.unlock();
            mChanged.notify_all();
        } else if (mOk && std::fwrite(data, 1, size, mFile) != size) {
            mOk = false;
            mErrno = errno;
        }
    }
    void WriteLoop()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mChanged.wait(lock, [this] { return mJob != nullptr || mStop; });
            if (!mJob) return;
            const uint8_t* p = mJob;
            const size_t n = mJobSize;
            lock.unlock();
            const bool ok = std::fwrite(p, 1, n, mFile) == n;
            const int why = errno;
            lock.lock();
            if (!ok && mOk) {
                mOk = false;
                mErrno = why;
            }
            mJob = nullptr;
            mChanged.notify_all();
        }
    }
    std::vector<uint8_t>* mMemory = nullptr;
    FILE* mFile = nullptr;
    bool mOk = true;
    int mErrno = 0;
    std::unique_ptr<uint8_t[]> mBuffer{new uint8_t[kSize]};
    size_t mUsed = 0;
    // The helper thread and what it is given.
    std::unique_ptr<uint8_t[]> mSpare;
    std::thread mWriter;
    std::mutex mMutex;
    std::condition_variable mChanged;
    const uint8_t* mJob = nullptr;
    size_t mJobSize = 0;
    bool mStop = false;
};

inline bool ForbiddenInName(char16_t c)
{
    return c <= u'\\' && (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0);
}

// The name upper-cased as the name order does it, into out (kMaxNameLength units).
void UpperInto(std::u16string_view name, char16_t* out)
{
    bool ascii = true;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c >= 0x80) ascii = false;
        out[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    }
    if (!ascii) {
        const std::u16string upper = UpperName(name);
        std::copy(upper.begin(), upper.end(), out);
    }
}

} // namespace

struct Writer::Impl {
    explicit Impl(Impl* windowOf = nullptr) : nodes(windowOf ? windowOf->nodes : ownNodes), host(windowOf) {}
    unsigned sectorSize = 4096;
    unsigned sectorShift = 12;
    ClassId headerClsid{};
    Nodes ownNodes;
    Nodes& nodes; // a window's are its host's
    // A window: the host entries [windowFirst, windowEnd) it fills, windowNext the next one; a
    // root of its own; its tables' number among the host's parts.
    Impl* host = nullptr;
    uint32_t windowFirst = 0, windowNext = 0, windowEnd = 0;
    Node windowRoot;
    uint8_t table = 0;
    // The windows adopted: part k's tables at parts[k - 1] (0 is this writer's own).
    std::vector<std::unique_ptr<Impl>> parts;
    // Ranges of entries whose storages were linked where they were filled (windows), and the
    // problem of the first storage there that could not be, by entry.
    std::vector<std::pair<uint32_t, uint32_t>> linkedRanges;
    std::vector<std::pair<uint32_t, std::string>> linkProblems;
    bool linked = false; // a window whose storages are linked
    Impl& T(const Node& n) { return n.part == table ? *this : *parts[n.part - 1]; }
    const Impl& T(const Node& n) const { return n.part == table ? *this : *parts[n.part - 1]; }
    std::vector<char16_t> names;
    // Names seen lately, by a hash of the name: where they are in names, so repeats share.
    struct Seen {
        uint32_t at = 0;
        uint8_t length = 0;
    };
    Seen seen[1024];
    std::vector<ClassId> clsids{ClassId{}};
    std::map<ClassId, uint32_t> clsidIndex{{ClassId{}, 0}};
    uint32_t clsidSeen[64] = {}; // by a hash of the id: its index, when it is that id
    std::vector<std::vector<uint8_t>> owned;
    std::vector<Writer::StreamSource> sources;
    Blocks blocks;
    std::string error;

    void Misuse(std::string message)
    {
        if (error.empty()) error = std::move(message);
    }
    bool Holds(uint32_t id) const { return host ? id >= windowFirst && id < windowNext : id < nodes.size(); }
    bool IsStream(uint32_t id) const { return Holds(id) && nodes[id].type == EntryType::Stream; }
    std::u16string_view Name(const Node& n) const { return {T(n).names.data() + n.nameAt, n.nameLength}; }
    uint32_t KeepName(std::u16string_view name);
    uint32_t KeepName(std::u16string_view name, uint32_t hash); // hash: FNV-1a of the units
    uint32_t ClsidIndex(const ClassId& clsid);
    uint32_t Add(uint32_t parent, std::u16string_view name, EntryType type, const ClassId& clsid);
    std::vector<uint8_t>& Own(Node& n);
    const uint8_t* Data(const Node& n) const { return n.owned != kNotOwned ? T(n).owned[n.owned].data() : n.bytes; }
    // Scratch of LinkChildren.
    struct Key {
        char16_t upper[kMaxNameLength];
        uint8_t length;
        std::u16string_view View() const { return {upper, length}; }
    };
    struct Scratch {
        std::vector<uint32_t> kids, order, sorted;
        std::vector<Key> keys;
        std::vector<uint8_t> depths;
    };
    bool LinkChildren(uint32_t storage, Scratch& s, std::string* problem);
    bool BuildTrees();
    bool LinkRange(uint32_t from, uint32_t to, std::pair<uint32_t, std::string>* problem);
    uint32_t Link(const uint32_t* sorted, size_t lo, size_t hi, uint8_t depth, uint8_t* depths, uint8_t& maxDepth);
    bool Emit(Sink& sink);
};

uint32_t Writer::Impl::KeepName(std::u16string_view name)
{
    uint32_t h = 2166136261u;
    for (char16_t c : name) h = (h ^ c) * 16777619u;
    return KeepName(name, h);
}

uint32_t Writer::Impl::KeepName(std::u16string_view name, uint32_t h)
{
    Seen& s = seen[h % std::size(seen)];
    if (s.length == name.size() && std::equal(name.begin(), name.end(), names.begin() + s.at)) return s.at;
    const uint32_t at = uint32_t(names.size());
    names.insert(names.end(), name.begin(), name.end());
    s = Seen{at, uint8_t(name.size())};
    return at;
}

uint32_t Writer::Impl::ClsidIndex(const ClassId& clsid)
{
    uint32_t& hint = clsidSeen[(clsid[0] ^ clsid[6] ^ clsid[7] ^ clsid[12] ^ clsid[15]) % std::size(clsidSeen)];
    if (clsids[hint] == clsid) return hint;
    auto [it, fresh] = clsidIndex.try_emplace(clsid, uint32_t(clsids.size()));
    if (fresh) clsids.push_back(clsid);
    return hint = it->second;
}

uint32_t Writer::Impl::Add(uint32_t parent, std::u16string_view name, EntryType type, const ClassId& clsid)
{
    const uint32_t id = host ? windowNext : uint32_t(nodes.size());
    if (host && windowNext == windowEnd) {
        Misuse("entry " + NameForMessage(std::u16string(name)) + ": more entries than the window holds");
        return kNoEntry;
    }
    const bool parentOk = (host && parent == kWindowRoot) || (Holds(parent) && nodes[parent].type != EntryType::Stream);
    if (!parentOk)
        Misuse("entry " + NameForMessage(std::u16string(name)) + ": parent " + std::to_string(parent) + " is not a storage");
    if (name.empty() || name.size() > kMaxNameLength)
        Misuse("entry " + NameForMessage(std::u16string(name)) + ": a name must have 1 to 31 UTF-16 code units");
    name = name.substr(0, kMaxNameLength);
    // One pass for the check and the hash that KeepName looks the name up by.
    bool forbidden = false;
    uint32_t h = 2166136261u;
    for (char16_t c : name) {
        forbidden |= ForbiddenInName(c);
        h = (h ^ c) * 16777619u;
    }
    if (forbidden)
        Misuse("entry " + NameForMessage(std::u16string(name)) + ": the name holds '/', '\\', ':', '!' or NUL");
    Node& n = host ? *new (&nodes[windowNext++]) Node() : nodes.Add();
    n.part = table;
    n.nameAt = KeepName(name, h);
    n.nameLength = uint8_t(name.size());
    n.type = type;
    n.clsid = ClsidIndex(clsid);
    if (parentOk) {
        Node& p = parent == kWindowRoot ? windowRoot : nodes[parent];
        n.nextSibling = p.firstKid;
        p.firstKid = id;
    }
    return id;
}

std::vector<uint8_t>& Writer::Impl::Own(Node& n)
{
    auto& owned = T(n).owned;
    if (n.owned == kNotOwned) {
        n.owned = uint32_t(owned.size());
        owned.emplace_back(n.bytes, n.bytes + n.size);
        n.bytes = nullptr;
    }
    return owned[n.owned];
}

// Links sorted[lo, hi) as a subtree whose root is the middle entry; returns that root.
uint32_t Writer::Impl::Link(const uint32_t* sorted, size_t lo, size_t hi, uint8_t depth, uint8_t* depths,
                            uint8_t& maxDepth)
{
    if (lo >= hi) return kNoStream;
    const size_t mid = lo + (hi - lo) / 2;
    Node& n = nodes[sorted[mid]];
    depths[mid] = depth;
    maxDepth = std::max(maxDepth, depth);
    n.left = Link(sorted, lo, mid, uint8_t(depth + 1), depths, maxDepth);
    n.right = Link(sorted, mid + 1, hi, uint8_t(depth + 1), depths, maxDepth);
    return sorted[mid];
}

// Sorts a storage's children and links them as a balanced red-black tree: the middle child is
// the subtree root, so every path has the same length give or take one; the nodes of the
// deepest level are red when that level is below the root, all others black.
bool Writer::Impl::LinkChildren(uint32_t storage, Scratch& s, std::string* problem)
{
    Node& parent = nodes[storage];
    auto& kids = s.kids;
    kids.clear();
    for (uint32_t k = parent.firstKid; k != kNoStream; k = nodes[k].nextSibling) kids.push_back(k);
    const size_t m = kids.size();
    if (m == 0) return true;
    if (m == 1) {
        // A leaf object's storage: its properties stream alone.
        Node& only = nodes[kids[0]];
        only.left = only.right = kNoStream;
        only.colour = 1;
        parent.child = kids[0];
        return true;
    }
    std::reverse(kids.begin(), kids.end()); // the order they were added in
    // Sort on upper-cased copies of the names, made once per child.
    auto& keys = s.keys;
    auto& order = s.order;
    if (keys.size() < m) keys.resize(m);
    order.resize(m);
    for (size_t i = 0; i < m; ++i) {
        const Node& n = nodes[kids[i]];
        keys[i].length = n.nameLength;
        UpperInto(Name(n), keys[i].upper);
        order[i] = uint32_t(i);
    }
    auto less = [&keys](uint32_t a, uint32_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        if (x.length != y.length) return x.length < y.length;
        return x.View() < y.View();
    };
    // Elements of a collection come in their name order: sort what follows the first sorted
    // run and merge the two.
    const auto run = std::is_sorted_until(order.begin(), order.end(), less);
    if (run != order.end()) {
        std::sort(run, order.end(), less);
        std::inplace_merge(order.begin(), run, order.end(), less);
    }
    for (size_t i = 1; i < m; ++i) {
        if (keys[order[i - 1]].View() == keys[order[i]].View()) {
            *problem = "storage " + NameForMessage(std::u16string(Name(parent))) + ": two entries named " +
                       NameForMessage(std::u16string(Name(nodes[kids[order[i]]]))) + " (names compare without case)";
            return false;
        }
    }
    auto& sorted = s.sorted;
    sorted.resize(m);
    for (size_t i = 0; i < m; ++i) sorted[i] = kids[order[i]];
    s.depths.assign(m, 0);
    uint8_t maxDepth = 0;
    parent.child = Link(sorted.data(), 0, m, 0, s.depths.data(), maxDepth);
    for (size_t i = 0; i < m; ++i) nodes[sorted[i]].colour = (maxDepth > 0 && s.depths[i] == maxDepth) ? 0 : 1;
    return true;
}

// Links the children of the storages among entries [from, to); false with the first problem.
bool Writer::Impl::LinkRange(uint32_t from, uint32_t to, std::pair<uint32_t, std::string>* problem)
{
    Scratch s;
    for (uint32_t i = from; i < to; ++i) {
        if (nodes[i].type != EntryType::Stream && !LinkChildren(i, s, &problem->second)) {
            problem->first = i;
            return false;
        }
    }
    return true;
}

// Links the children of every storage not linked yet. A large directory is shared out among a
// few threads by ranges of storages: each writes only its storages' children's links, so the
// result is the one of a single pass, and the problem reported is the one of the first storage
// in order.
bool Writer::Impl::BuildTrees()
{
    const uint32_t count = uint32_t(nodes.size());
    // The ranges left: everything outside the windows linked already.
    std::vector<std::pair<uint32_t, uint32_t>> todo;
    std::sort(linkedRanges.begin(), linkedRanges.end());
    uint32_t at = 0;
    size_t left = 0;
    for (const auto& [from, to] : linkedRanges) {
        if (from > at) todo.emplace_back(at, from);
        at = std::max(at, to);
    }
    if (at < count) todo.emplace_back(at, count);
    for (const auto& [from, to] : todo) left += to - from;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned parts = left >= 65536 ? std::min(4u, cores) : 1u;
    // Thread t takes the entries from the (left * t / parts)-th one left to the next share.
    std::vector<std::pair<uint32_t, std::string>> problems(parts, {kNoEntry, {}});
    auto work = [&](unsigned t) {
        size_t skip = left * t / parts, take = left * (t + 1) / parts - skip;
        for (const auto& [from, to] : todo) {
            const size_t n = to - from;
            if (skip >= n) {
                skip -= n;
                continue;
            }
            const uint32_t a = uint32_t(from + skip), b = uint32_t(std::min<size_t>(to, a + take));
            skip = 0;
            take -= b - a;
            if (!LinkRange(a, b, &problems[t]) || take == 0) return;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < parts; ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (...) {
            work(t); // no thread to be had: this one does it
        }
    }
    work(0);
    for (auto& h : helpers) h.join();
    for (auto& p : linkProblems) problems.push_back(std::move(p));
    linkProblems.clear();
    const auto first = std::min_element(problems.begin(), problems.end(),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (first != problems.end() && first->first != kNoEntry) {
        Misuse(first->second);
        return false;
    }
    return true;
}

bool Writer::Impl::Emit(Sink& sink)
{
    const uint64_t S = sectorSize;
    const uint64_t perFatSector = S / 4;

    // Sizes of every part.
    uint64_t miniSectors = 0, streamSectors = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.type != EntryType::Stream || n.size == 0) continue;
        if (n.size < kMiniStreamCutoff)
            miniSectors += CeilDiv(n.size, kMiniSectorSize);
        else
            streamSectors += CeilDiv(n.size, S);
    }
    const uint64_t dirSectors = CeilDiv(nodes.size() * dir::kSize, S);
    const uint64_t miniFatSectors = CeilDiv(miniSectors * 4, S);
    const uint64_t miniStreamBytes = miniSectors * kMiniSectorSize;
    const uint64_t miniStreamSectors = CeilDiv(miniStreamBytes, S);
    const uint64_t other = dirSectors + miniFatSectors + miniStreamSectors + streamSectors;
    uint64_t fatCount = 1, difatCount = 0;
    for (;;) {
        difatCount = fatCount > hdr::kDifatInHeader ? CeilDiv(fatCount - hdr::kDifatInHeader, perFatSector - 1) : 0;
        if (fatCount * perFatSector >= fatCount + difatCount + other) break;
        ++fatCount;
    }
    const uint64_t total = fatCount + difatCount + other;
    if (total >= kMaxRegSect) {
        Misuse("the file would need more than 2^32 sectors");
        return false;
    }

    // Sector positions.
    const uint32_t fatStart = 0;
    const uint32_t difatStart = uint32_t(fatCount);
    const uint32_t dirStart = uint32_t(difatStart + difatCount);
    const uint32_t miniFatStart = uint32_t(dirStart + dirSectors);
    const uint32_t miniStreamStart = uint32_t(miniFatStart + miniFatSectors);
    const uint32_t streamStart = uint32_t(miniStreamStart + miniStreamSectors);

    std::vector<uint32_t> fat(fatCount * perFatSector, kFreeSect);
    auto chain = [&fat](uint32_t first, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? uint32_t(first + i + 1) : kEndOfChain;
    };
    for (uint64_t i = 0; i < fatCount; ++i) fat[fatStart + i] = kFatSect;
    for (uint64_t i = 0; i < difatCount; ++i) fat[difatStart + i] = kDifSect;
    chain(dirStart, dirSectors);
    chain(miniFatStart, miniFatSectors);
    chain(miniStreamStart, miniStreamSectors);

    std::vector<uint32_t> miniFat(miniFatSectors * perFatSector, kFreeSect);
    uint32_t nextMini = 0, nextSector = streamStart;
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        if (n.type != EntryType::Stream) continue;
        if (n.size == 0) {
            n.start = kEndOfChain;
        } else if (n.size < kMiniStreamCutoff) {
            const uint64_t count = CeilDiv(n.size, kMiniSectorSize);
            n.start = nextMini;
            for (uint64_t i = 0; i < count; ++i)
                miniFat[nextMini + i] = i + 1 < count ? uint32_t(nextMini + i + 1) : kEndOfChain;
            nextMini += uint32_t(count);
        } else {
            const uint64_t count = CeilDiv(n.size, S);
            n.start = nextSector;
            chain(nextSector, count);
            nextSector += uint32_t(count);
        }
    }
    nodes[0].start = miniStreamSectors ? miniStreamStart : kEndOfChain;

    sink.Expect(total * S + S);

    // Header.
    uint8_t* h = sink.Space(S);
    std::memset(h, 0, S);
    std::memcpy(h + hdr::kSignature, kSignature, 8);
    std::memcpy(h + hdr::kClassId, headerClsid.data(), 16);
    Put16(h + hdr::kMinorVersion, 0x003E);
    Put16(h + hdr::kMajorVersion, sectorSize == 4096 ? 4 : 3);
    Put16(h + hdr::kByteOrder, 0xFFFE);
    Put16(h + hdr::kSectorShift, uint16_t(sectorShift));
    Put16(h + hdr::kMiniSectorShift, kMiniSectorShift);
    Put32(h + hdr::kNumDirSectors, sectorSize == 4096 ? uint32_t(dirSectors) : 0);
    Put32(h + hdr::kNumFatSectors, uint32_t(fatCount));
    Put32(h + hdr::kFirstDirSector, dirStart);
    Put32(h + hdr::kTransaction, 0);
    Put32(h + hdr::kMiniCutoff, uint32_t(kMiniStreamCutoff));
    Put32(h + hdr::kFirstMiniFatSector, miniFatSectors ? miniFatStart : kEndOfChain);
    Put32(h + hdr::kNumMiniFatSectors, uint32_t(miniFatSectors));
    Put32(h + hdr::kFirstDifatSector, difatCount ? difatStart : kEndOfChain);
    Put32(h + hdr::kNumDifatSectors, uint32_t(difatCount));
    for (size_t i = 0; i < hdr::kDifatInHeader; ++i)
        Put32(h + hdr::kDifat + 4 * i, i < fatCount ? uint32_t(fatStart + i) : kFreeSect);

    // FAT and DIFAT.
    auto writeTable = [&](const std::vector<uint32_t>& table) {
        for (uint64_t off = 0; off < table.size(); off += perFatSector) {
            uint8_t* sector = sink.Space(S);
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(sector, table.data() + off, S);
            else
                for (uint64_t k = 0; k < perFatSector; ++k) Put32(sector + 4 * k, table[off + k]);
        }
    };
    writeTable(fat);
    uint64_t listed = hdr::kDifatInHeader;
    for (uint64_t d = 0; d < difatCount; ++d) {
        uint8_t* sector = sink.Space(S);
        for (uint64_t k = 0; k + 1 < perFatSector; ++k, ++listed)
            Put32(sector + 4 * k, listed < fatCount ? uint32_t(fatStart + listed) : kFreeSect);
        Put32(sector + 4 * (perFatSector - 1), d + 1 < difatCount ? uint32_t(difatStart + d + 1) : kEndOfChain);
    }

    // Directory.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        uint8_t* e = sink.Space(dir::kSize);
        std::memset(e, 0, dir::kSize);
        const bool root = i == 0;
        const char16_t* name = T(n).names.data() + n.nameAt;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(e + dir::kName, name, 2 * size_t(n.nameLength));
        else
            for (size_t k = 0; k < n.nameLength; ++k) Put16(e + dir::kName + 2 * k, name[k]);
        Put16(e + dir::kNameLength, uint16_t((n.nameLength + 1) * 2));
        e[dir::kType] = uint8_t(root ? EntryType::Root : n.type);
        e[dir::kColour] = root ? 1 : n.colour;
        Put32(e + dir::kLeft, n.left);
        Put32(e + dir::kRight, n.right);
        Put32(e + dir::kChild, n.child);
        std::memcpy(e + dir::kClassId, (n.type == EntryType::Stream ? kZeroClsid : T(n).clsids[n.clsid]).data(), 16);
        if (root) {
            Put32(e + dir::kStartSector, n.start);
            Put64(e + dir::kStreamSize, miniStreamBytes);
        } else if (n.type == EntryType::Stream) {
            Put32(e + dir::kStartSector, n.start);
            Put64(e + dir::kStreamSize, n.size);
        }
    }
    const uint64_t unusedEntries = dirSectors * (S / dir::kSize) - nodes.size();
    for (uint64_t i = 0; i < unusedEntries; ++i) {
        uint8_t* e = sink.Space(dir::kSize);
        std::memset(e, 0, dir::kSize);
        Put32(e + dir::kLeft, kNoStream);
        Put32(e + dir::kRight, kNoStream);
        Put32(e + dir::kChild, kNoStream);
    }

    // Mini FAT and mini stream.
    writeTable(miniFat);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.type != EntryType::Stream || n.size == 0 || n.size >= kMiniStreamCutoff) continue;
        sink.Write(Data(n), n.size);
        sink.Zeros(CeilDiv(n.size, kMiniSectorSize) * kMiniSectorSize - n.size);
    }
    sink.Zeros(miniStreamSectors * S - miniStreamBytes);

    // Large streams.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.type != EntryType::Stream || n.size < kMiniStreamCutoff) continue;
        if (n.source != kNotOwned) {
            // Read piece by piece into the sink's own buffer: the stream is never whole in memory.
            constexpr uint64_t kPiece = uint64_t(1) << 18;
            for (uint64_t at = 0; at < n.size;) {
                const size_t piece = size_t(std::min(kPiece, n.size - at));
                if (!T(n).sources[n.source](at, sink.Space(piece), piece)) {
                    Misuse("stream " + Utf16ToUtf8(std::u16string(Name(n))) + " could not be read");
                    return false;
                }
                at += piece;
            }
        } else {
            sink.Write(Data(n), n.size);
        }
        sink.Zeros(CeilDiv(n.size, S) * S - n.size);
    }
    sink.Flush();
    return true;
}

Writer::Writer(unsigned sectorSize) : mImpl(std::make_unique<Impl>())
{
    if (sectorSize != 4096 && sectorSize != 512) {
        mImpl->Misuse("unsupported sector size " + std::to_string(sectorSize) + " (4096 or 512)");
        sectorSize = 4096;
    }
    mImpl->sectorSize = sectorSize;
    mImpl->sectorShift = sectorSize == 4096 ? 12 : 9;
    const std::u16string_view name = u"Root Entry";
    Node& root = mImpl->nodes.Add();
    root.nameAt = mImpl->KeepName(name);
    root.nameLength = uint8_t(name.size());
    root.type = EntryType::Root;
}

Writer::~Writer() = default;

uint32_t Writer::AddStorage(uint32_t parent, std::u16string_view name, const ClassId& clsid)
{
    return mImpl->Add(parent, name, EntryType::Storage, clsid);
}

uint32_t Writer::AddStream(uint32_t parent, std::u16string_view name)
{
    return mImpl->Add(parent, name, EntryType::Stream, kZeroClsid);
}

void Writer::SetClassId(uint32_t entry, const ClassId& clsid)
{
    if (!mImpl->Holds(entry) || mImpl->nodes[entry].type == EntryType::Stream) {
        mImpl->Misuse("SetClassId: entry " + std::to_string(entry) + " is not a storage");
        return;
    }
    Node& n = mImpl->nodes[entry];
    n.clsid = mImpl->T(n).ClsidIndex(clsid);
}

void Writer::SetHeaderClassId(const ClassId& clsid) { mImpl->headerClsid = clsid; }

void Writer::Append(uint32_t stream, const void* data, size_t size)
{
    if (!mImpl->IsStream(stream)) {
        mImpl->Misuse("Append: entry " + std::to_string(stream) + " is not a stream");
        return;
    }
    if (size == 0) return;
    Node& n = mImpl->nodes[stream];
    n.source = kNotOwned;
    auto& d = mImpl->Own(n);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    d.insert(d.end(), p, p + size);
    n.size = d.size();
}

void Writer::SetStream(uint32_t stream, std::vector<uint8_t> data)
{
    if (!mImpl->IsStream(stream)) {
        mImpl->Misuse("SetStream: entry " + std::to_string(stream) + " is not a stream");
        return;
    }
    Node& n = mImpl->nodes[stream];
    auto& owned = mImpl->T(n).owned;
    n.source = kNotOwned;
    n.bytes = nullptr;
    n.size = data.size();
    if (n.owned == kNotOwned) {
        n.owned = uint32_t(owned.size());
        owned.push_back(std::move(data));
    } else {
        owned[n.owned] = std::move(data);
    }
}

void Writer::SetStream(uint32_t stream, const void* data, size_t size)
{
    if (uint8_t* copy = SetStreamSpace(stream, size)) std::memcpy(copy, data, size);
}

uint8_t* Writer::SetStreamSpace(uint32_t stream, size_t size)
{
    if (!mImpl->IsStream(stream)) {
        mImpl->Misuse("SetStream: entry " + std::to_string(stream) + " is not a stream");
        return nullptr;
    }
    Node& n = mImpl->nodes[stream];
    Impl& t = mImpl->T(n);
    n.source = kNotOwned;
    if (n.owned != kNotOwned) {
        std::vector<uint8_t>().swap(t.owned[n.owned]);
        n.owned = kNotOwned;
    }
    n.size = size;
    n.bytes = nullptr;
    if (size == 0) return nullptr;
    uint8_t* space = t.blocks.Take(size);
    n.bytes = space;
    return space;
}

void Writer::SetStreamSource(uint32_t stream, uint64_t size, StreamSource source)
{
    if (!mImpl->IsStream(stream)) {
        mImpl->Misuse("SetStreamSource: entry " + std::to_string(stream) + " is not a stream");
        return;
    }
    if (size < kMiniStreamCutoff) {
        // Small streams live in the mini stream, which is laid out from memory.
        std::vector<uint8_t> data(static_cast<size_t>(size));
        if (size && !source(0, data.data(), data.size())) {
            mImpl->Misuse("SetStreamSource: the stream could not be read");
            return;
        }
        SetStream(stream, std::move(data));
        return;
    }
    Node& n = mImpl->nodes[stream];
    Impl& t = mImpl->T(n);
    n.source = kNotOwned;
    if (n.owned != kNotOwned) {
        std::vector<uint8_t>().swap(t.owned[n.owned]);
        n.owned = kNotOwned;
    }
    n.bytes = nullptr;
    n.size = size;
    n.source = uint32_t(t.sources.size());
    t.sources.push_back(std::move(source));
}

uint32_t Writer::RootId() const { return mImpl->host ? kWindowRoot : 0; }

uint32_t Writer::Reserve(size_t count)
{
    const uint32_t first = uint32_t(mImpl->nodes.size());
    if (mImpl->host || uint64_t(first) + count >= kWindowRoot) {
        mImpl->Misuse("Reserve: no room for " + std::to_string(count) + " entries");
        return first;
    }
    mImpl->nodes.Grow(count);
    return first;
}

size_t Writer::WindowsLeft() const { return mImpl->host ? 0 : 255 - mImpl->parts.size(); }

std::unique_ptr<Writer> Writer::Window(uint32_t first, size_t count)
{
    std::unique_ptr<Writer> w(new Writer(WindowTag{}));
    w->mImpl = std::make_unique<Impl>(mImpl.get());
    Impl& win = *w->mImpl;
    win.windowFirst = win.windowNext = first;
    win.windowEnd = uint32_t(first + count);
    if (mImpl->host || WindowsLeft() == 0 || uint64_t(first) + count > mImpl->nodes.size()) {
        mImpl->Misuse("Window: entries " + std::to_string(first) + " to " + std::to_string(first + count) +
                      " cannot be given");
        win.windowEnd = first; // fills nothing
        return w;
    }
    mImpl->parts.emplace_back();
    win.table = uint8_t(mImpl->parts.size());
    return w;
}

void Writer::Adopt(uint32_t parent, std::unique_ptr<Writer> window)
{
    Impl& win = *window->mImpl;
    if (win.host != mImpl.get() || !win.table || mImpl->parts[win.table - 1]) {
        mImpl->Misuse("Adopt: not a window of this writer");
        return;
    }
    if (!win.error.empty()) mImpl->Misuse(win.error);
    if (win.windowNext != win.windowEnd)
        mImpl->Misuse("Adopt: " + std::to_string(win.windowEnd - win.windowNext) + " entries of the window left unfilled");
    if (parent >= mImpl->nodes.size() || mImpl->nodes[parent].type == EntryType::Stream) {
        mImpl->Misuse("Adopt: parent " + std::to_string(parent) + " is not a storage");
    } else if (win.windowRoot.firstKid != kNoStream) {
        // Its top entries, last added first, go in front of parent's.
        Node& p = mImpl->nodes[parent];
        uint32_t last = win.windowRoot.firstKid;
        while (mImpl->nodes[last].nextSibling != kNoStream) last = mImpl->nodes[last].nextSibling;
        mImpl->nodes[last].nextSibling = p.firstKid;
        p.firstKid = win.windowRoot.firstKid;
    }
    if (win.linked) {
        mImpl->linkedRanges.emplace_back(win.windowFirst, win.windowNext);
        for (auto& p : win.linkProblems) mImpl->linkProblems.push_back(std::move(p));
        win.linkProblems.clear();
    }
    mImpl->parts[win.table - 1] = std::move(window->mImpl);
}

Writer::Writer(WindowTag) {}

void Writer::LinkEntries()
{
    Impl& win = *mImpl;
    if (!win.host || win.linked) return;
    std::pair<uint32_t, std::string> problem{kNoEntry, {}};
    if (!win.LinkRange(win.windowFirst, win.windowNext, &problem)) win.linkProblems.push_back(std::move(problem));
    win.linked = true;
}

uint64_t Writer::StreamSize(uint32_t stream) const
{
    return mImpl->IsStream(stream) ? mImpl->nodes[stream].size : 0;
}

const std::string& Writer::Error() const { return mImpl->error; }

bool Writer::SaveToMemory(std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    if (mImpl->error.empty() && mImpl->BuildTrees()) {
        Sink sink(&out);
        if (mImpl->Emit(sink)) return true;
    }
    out.clear();
    if (error) *error = mImpl->error;
    return false;
}

bool Writer::Save(const std::u16string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!mImpl->error.empty() || !mImpl->BuildTrees()) return fail(mImpl->error);
    const std::string target = Utf16ToUtf8(path);
    const std::string temp = target + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fail("cannot create " + temp + ": " + std::strerror(errno));
    // The sink buffers; the file writes straight through.
    std::setvbuf(f, nullptr, _IONBF, 0);
    Sink sink(f);
    const bool laidOut = mImpl->Emit(sink);
    const bool written = sink.Finish();
    bool ok = written && laidOut && std::fflush(f) == 0;
    const int writeErrno = written ? errno : sink.Errno();
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string why = "cannot rename " + temp + " to " + target + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return fail(why);
    }
    if (!ok) {
        std::remove(temp.c_str());
        if (!laidOut) return fail(mImpl->error);
        return fail("cannot write " + target + ": " + std::strerror(writeErrno));
    }
    return true;
}

} // namespace aafstore::cfb
