// Compound-file reader: every structure checked at open. Only the container's structures and
// the mini stream (where the small streams live) are read into memory, the directory only while
// it is decoded; larger streams are read from the file when asked for. After ReleaseExcept the
// mini stream goes too.
#include "AAFStore/CfbFile.h"
#include "AAFStore/CfbLayout.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace aafstore::cfb {

using namespace layout;

namespace {

std::string Num(uint64_t v) { return std::to_string(v); }

// CompareNames, past the code units the two names share as they are (sibling names often
// share a long prefix): those compare equal after upper-casing too.
int Compare(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    return i == a.size() ? 0 : CompareNames(a.substr(i), b.substr(i));
}

// Where a stream's bytes are: a run of sector (or mini sector) ids in the shared chain table.
struct StreamPlace {
    bool mini = false;
    uint64_t first = 0; // index into Impl::chains
    uint64_t count = 0;
};

// One directory entry, compactly: the name lives in Impl::names, the children in Impl::kids.
struct Node {
    uint64_t size = 0;
    uint32_t name = 0;       // offset into names
    uint32_t firstChild = 0; // offset into kids
    uint32_t childCount = 0;
    uint32_t parent = kNoEntry;
    uint8_t nameLength = 0;
    EntryType type = EntryType::Empty;
    ClassId clsid{};
};

// A read buffer without a zero-filling pass: large ones mapped and prefaulted in one call,
// given back to the system at once (heap memory under the address sanitizer, whose bounds
// checks then cover it). A buffer that is large enough already is used again.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ~ReadBuffer() { Reset(); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    void Allocate(size_t n)
    {
        if (mData && n <= mCapacity) {
            mSize = n;
            return;
        }
        Reset();
        if (n == 0) return;
#if defined(__SANITIZE_ADDRESS__)
        constexpr bool kHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        constexpr bool kHeap = true;
#else
        constexpr bool kHeap = false;
#endif
#else
        constexpr bool kHeap = false;
#endif
        if (!kHeap && n >= (size_t(1) << 20)) {
            void* m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (m == MAP_FAILED) throw std::bad_alloc();
            mData = static_cast<uint8_t*>(m);
            mMapped = true;
        } else {
            mData = new uint8_t[n];
        }
        mSize = mCapacity = n;
    }
    void Reset()
    {
        if (mMapped) munmap(mData, mCapacity);
        else delete[] mData;
        mData = nullptr;
        mSize = mCapacity = 0;
        mMapped = false;
    }
    uint8_t* data() const { return mData; }
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

private:
    uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
    bool mMapped = false;
};

// A stream kept readable after ReleaseExcept.
struct KeptStream {
    uint32_t id = 0;
    uint64_t size = 0;
    StreamPlace place;
};

} // namespace

struct Reader::Impl {
    // The file: bytes in memory, or a descriptor read with pread.
    std::vector<uint8_t> owned;
    int fd = -1;
    uint64_t fileSize = 0;
    ReadBuffer mini; // the mini stream's bytes, in mini-stream order (until release)
    uint8_t head[hdr::kSize] = {};

    unsigned sectorShift = 9;
    unsigned sectorSize = 512;
    uint16_t major = 3;
    ClassId headerClsid{};
    uint64_t sectorCount = 0; // whole sectors present after the header

    std::vector<uint32_t> fat;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> miniStream; // sectors of the root's mini stream
    uint64_t miniStreamSize = 0;

    std::vector<Node> nodes;
    std::vector<char16_t> names;
    std::vector<uint32_t> kids;
    std::vector<StreamPlace> places; // per entry
    std::vector<uint32_t> chains;
    bool released = false;
    std::vector<KeptStream> kept; // after release, by id
    mutable std::vector<std::unique_ptr<Entry>> entryCache;

    std::string error;

    ~Impl()
    {
        if (fd >= 0) close(fd);
    }

    bool Fail(std::string message)
    {
        error = std::move(message);
        return false;
    }

    uint64_t SectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) << sectorShift; }
    // n bytes of the file at offset; false when the file holds fewer (it changed on disk).
    bool ReadAt(uint64_t offset, void* dst, size_t n) const
    {
        if (fd < 0) {
            if (offset > owned.size() || n > owned.size() - offset) return false;
            if (n) std::memcpy(dst, owned.data() + offset, n);
            return true;
        }
        size_t done = 0;
        while (done < n) {
            const ssize_t got = pread(fd, static_cast<uint8_t*>(dst) + done, n - done, off_t(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += size_t(got);
        }
        return true;
    }
    // The sectors of a chain, one after the other into out; contiguous runs read at once.
    bool ReadSectors(const std::vector<uint32_t>& sectors, ReadBuffer& out) const
    {
        out.Allocate(sectors.size() << sectorShift);
        for (size_t i = 0; i < sectors.size();) {
            size_t j = i + 1;
            while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1) ++j;
            if (!ReadAt(SectorOffset(sectors[i]), out.data() + (i << sectorShift), (j - i) << sectorShift)) return false;
            i = j;
        }
        return true;
    }
    std::u16string_view NameOf(const Node& n) const { return std::u16string_view(names.data() + n.name, n.nameLength); }
    std::u16string_view NameOf(uint32_t id) const { return NameOf(nodes[id]); }

    // The stream of an id: its size and place; false when it is not a readable stream.
    bool StreamOf(uint32_t id, uint64_t* size, const StreamPlace** place) const
    {
        if (released) {
            auto it = std::lower_bound(kept.begin(), kept.end(), id,
                                       [](const KeptStream& k, uint32_t v) { return k.id < v; });
            if (it == kept.end() || it->id != id) return false;
            *size = it->size;
            *place = &it->place;
            return true;
        }
        if (id >= nodes.size() || nodes[id].type != EntryType::Stream) return false;
        *size = nodes[id].size;
        *place = &places[id];
        return true;
    }

    bool Parse();
    bool ReadHeaderAndFat(std::vector<uint8_t>& used);
    template <class What>
    bool WalkChain(const std::vector<uint32_t>& table, std::vector<uint8_t>& used, uint64_t limit,
                   uint32_t start, uint64_t need, const What& what, std::vector<uint32_t>& out);
    bool WalkToEnd(std::vector<uint8_t>& used, uint32_t start, const std::string& what,
                   std::vector<uint32_t>& out);
    bool ReadDirectory(const std::vector<uint32_t>& dirSectors, std::vector<uint8_t>& used,
                       std::vector<uint8_t>& miniUsed);
    // Calls piece(fileOffset, n) for the bytes [offset, offset + size) of a stream, in order,
    // contiguous runs of the file joined; stops at the first piece that returns false.
    template <class Piece> bool ForPieces(const StreamPlace& place, uint64_t offset, size_t size, const Piece& piece) const;
    bool ReadBytes(const StreamPlace& place, uint64_t offset, uint8_t* dst, size_t size) const;
};

// Follows `need` links of a chain. Every id must be below `limit` and not yet used by another
// chain (which also catches cycles); the bitmap `used` is shared by all chains of one table.
// `what()` names the chain in messages; it is only called on a failure.
template <class What>
bool Reader::Impl::WalkChain(const std::vector<uint32_t>& table, std::vector<uint8_t>& used,
                             uint64_t limit, uint32_t start, uint64_t need, const What& what,
                             std::vector<uint32_t>& out)
{
    uint32_t cur = start;
    for (uint64_t i = 0; i < need; ++i) {
        if (cur >= limit) {
            if (cur == kEndOfChain)
                return Fail(what() + ": chain ends after " + Num(i) + " of " + Num(need) + " sectors");
            return Fail(what() + ": chain link " + Num(i) + " is sector " + Num(cur) + ", out of range (" +
                        Num(limit) + " available)");
        }
        if (used[cur])
            return Fail(what() + ": sector " + Num(cur) + " is reached twice (a cycle or a shared sector)");
        used[cur] = 1;
        out.push_back(cur);
        if (i + 1 < need) {
            if (cur >= table.size())
                return Fail(what() + ": sector " + Num(cur) + " has no allocation table entry");
            cur = table[cur];
        }
    }
    return true;
}

// Follows a FAT chain up to its end-of-chain mark (the directory and the mini FAT).
bool Reader::Impl::WalkToEnd(std::vector<uint8_t>& used, uint32_t start, const std::string& what,
                             std::vector<uint32_t>& out)
{
    uint32_t cur = start;
    while (cur != kEndOfChain) {
        if (cur >= sectorCount)
            return Fail(what + ": chain link " + Num(out.size()) + " is sector " + Num(cur) +
                        ", out of range (" + Num(sectorCount) + " sectors in the file)");
        if (used[cur])
            return Fail(what + ": sector " + Num(cur) + " is reached twice (a cycle or a shared sector)");
        if (cur >= fat.size()) return Fail(what + ": sector " + Num(cur) + " has no allocation table entry");
        used[cur] = 1;
        out.push_back(cur);
        cur = fat[cur];
    }
    return true;
}

bool Reader::Impl::ReadHeaderAndFat(std::vector<uint8_t>& used)
{
    if (fileSize == 0) return Fail("the file is empty");
    if (fileSize < hdr::kSize)
        return Fail("the file is too short for a compound-file header (" + Num(fileSize) + " bytes)");
    if (!ReadAt(0, head, hdr::kSize)) return Fail("cannot read the compound-file header");
    const uint8_t* h = head;
    if (std::memcmp(h, kSignature, 8) != 0) return Fail("not a compound file (no compound-file signature)");
    std::memcpy(headerClsid.data(), h + hdr::kClassId, 16);
    major = Get16(h + hdr::kMajorVersion);
    if (major != 3 && major != 4) return Fail("unsupported compound-file major version " + Num(major));
    if (Get16(h + hdr::kByteOrder) != 0xFFFE) return Fail("compound-file header: bad byte order mark");
    sectorShift = Get16(h + hdr::kSectorShift);
    if (sectorShift != 9 && sectorShift != 12)
        return Fail("compound-file header: unsupported sector shift " + Num(sectorShift));
    sectorSize = 1u << sectorShift;
    if (Get16(h + hdr::kMiniSectorShift) != kMiniSectorShift)
        return Fail("compound-file header: unsupported mini sector shift " + Num(Get16(h + hdr::kMiniSectorShift)));
    if (Get32(h + hdr::kMiniCutoff) != kMiniStreamCutoff)
        return Fail("compound-file header: unsupported mini stream cutoff " + Num(Get32(h + hdr::kMiniCutoff)));
    if (fileSize < sectorSize)
        return Fail("the file is too short for its " + Num(sectorSize) + "-byte header sector");
    sectorCount = (fileSize - sectorSize) >> sectorShift;
    used.assign(sectorCount, 0);

    const uint32_t numFat = Get32(h + hdr::kNumFatSectors);
    const uint32_t numDifat = Get32(h + hdr::kNumDifatSectors);
    if (numFat == 0) return Fail("compound-file header: no allocation table sectors");
    if (numFat > sectorCount)
        return Fail("compound-file header: " + Num(numFat) + " allocation table sectors, but the file holds only " +
                    Num(sectorCount) + " sectors");
    if (numDifat > sectorCount)
        return Fail("compound-file header: " + Num(numDifat) + " DIFAT sectors, but the file holds only " +
                    Num(sectorCount) + " sectors");

    // The FAT sector ids: 109 in the header, then the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(numFat);
    for (size_t i = 0; i < hdr::kDifatInHeader && fatSectors.size() < numFat; ++i)
        fatSectors.push_back(Get32(h + hdr::kDifat + 4 * i));
    const uint32_t perSector = sectorSize / 4;
    uint32_t difat = Get32(h + hdr::kFirstDifatSector);
    std::vector<uint8_t> sector(sectorSize);
    for (uint32_t d = 0; fatSectors.size() < numFat; ++d) {
        if (d >= numDifat || difat >= sectorCount)
            return Fail("DIFAT: the chain ends after " + Num(d) + " sectors with " + Num(fatSectors.size()) + " of " +
                        Num(numFat) + " allocation table sectors listed");
        if (used[difat]) return Fail("DIFAT: sector " + Num(difat) + " is reached twice");
        used[difat] = 1;
        if (!ReadAt(SectorOffset(difat), sector.data(), sectorSize)) return Fail("DIFAT: sector " + Num(difat) + " cannot be read");
        const uint8_t* s = sector.data();
        for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < numFat; ++i) fatSectors.push_back(Get32(s + 4 * i));
        difat = Get32(s + 4 * (perSector - 1));
    }

    for (uint32_t i = 0; i < numFat; ++i) {
        const uint32_t sec = fatSectors[i];
        if (sec >= sectorCount)
            return Fail("allocation table sector " + Num(i) + " is sector " + Num(sec) + ", beyond the end of the file (" +
                        Num(sectorCount) + " sectors)");
        if (used[sec]) return Fail("allocation table sector " + Num(sec) + " is listed twice");
        used[sec] = 1;
    }
    ReadBuffer bytes;
    if (!ReadSectors(fatSectors, bytes)) return Fail("the allocation table cannot be read");
    fat.resize(uint64_t(numFat) * perSector);
    for (size_t k = 0; k < fat.size(); ++k) fat[k] = Get32(bytes.data() + 4 * k);
    return true;
}

bool Reader::Impl::Parse()
{
    std::vector<uint8_t> used;
    if (!ReadHeaderAndFat(used)) return false;
    const uint8_t* h = head;

    std::vector<uint32_t> dirSectors;
    if (!WalkToEnd(used, Get32(h + hdr::kFirstDirSector), "directory", dirSectors)) return false;
    if (dirSectors.empty()) return Fail("the directory is empty");

    std::vector<uint32_t> miniFatSectors;
    const uint32_t firstMiniFat = Get32(h + hdr::kFirstMiniFatSector);
    if (firstMiniFat != kEndOfChain && firstMiniFat != kFreeSect) {
        if (!WalkToEnd(used, firstMiniFat, "mini allocation table", miniFatSectors)) return false;
    }
    const uint32_t perSector = sectorSize / 4;
    {
        ReadBuffer bytes;
        if (!ReadSectors(miniFatSectors, bytes)) return Fail("the mini allocation table cannot be read");
        miniFat.resize(miniFatSectors.size() * uint64_t(perSector));
        for (size_t k = 0; k < miniFat.size(); ++k) miniFat[k] = Get32(bytes.data() + 4 * k);
    }

    std::vector<uint8_t> miniUsed;
    return ReadDirectory(dirSectors, used, miniUsed);
}

bool Reader::Impl::ReadDirectory(const std::vector<uint32_t>& dirSectors, std::vector<uint8_t>& used,
                                 std::vector<uint8_t>& miniUsed)
{
    const uint32_t perSector = sectorSize / dir::kSize;
    const uint64_t total = uint64_t(dirSectors.size()) * perSector;
    if (total > kNoEntry) return Fail("the directory has too many entries");
    // The directory's bytes are read a run of sectors at a time into one small buffer, once for
    // the links and once for the entries (both passes go in file order): a whole copy of a large
    // directory would cost as much fresh memory as the directory's size.
    const size_t chunkSectors = std::max<size_t>(1, (size_t(1) << 20) >> sectorShift);
    ReadBuffer dirBytes;
    size_t chunkFirst = 0, chunkCount = 0;
    auto loadChunk = [&](size_t sec) {
        if (sec >= chunkFirst && sec < chunkFirst + chunkCount) return true;
        chunkFirst = sec - sec % chunkSectors;
        chunkCount = std::min(chunkSectors, dirSectors.size() - chunkFirst);
        std::vector<uint32_t> run(dirSectors.begin() + chunkFirst, dirSectors.begin() + chunkFirst + chunkCount);
        if (ReadSectors(run, dirBytes)) return true;
        chunkCount = 0;
        return false;
    };
    // Entry id's bytes; null when they cannot be read.
    auto raw = [&](uint64_t id) -> const uint8_t* {
        const size_t sec = size_t(id / perSector);
        if (!loadChunk(sec)) return nullptr;
        return dirBytes.data() + ((sec - chunkFirst) << sectorShift) + (id % perSector) * dir::kSize;
    };
    auto entryName = [&](uint64_t id) { return "directory entry " + Num(id); };

    // The links and types of every entry, in file order: the tree walk below then jumps
    // around in these small arrays instead of the whole directory.
    std::vector<uint32_t> links(total * 3, 0);
    std::vector<uint8_t> entryTypes(total, 0);
    std::vector<uint8_t> nameUnits(total, 0); // for reserving the name pool at once
    for (size_t sec = 0; sec < dirSectors.size(); ++sec) {
        if (!loadChunk(sec)) return Fail("the directory cannot be read");
        const uint8_t* p = dirBytes.data() + ((sec - chunkFirst) << sectorShift);
        for (uint32_t k = 0; k < perSector; ++k, p += dir::kSize) {
            const size_t id = sec * perSector + k;
            links[3 * id] = Get32(p + dir::kLeft);
            links[3 * id + 1] = Get32(p + dir::kRight);
            links[3 * id + 2] = Get32(p + dir::kChild);
            entryTypes[id] = p[dir::kType];
            nameUnits[id] = uint8_t(std::min<uint16_t>(Get16(p + dir::kNameLength), 64) / 2);
        }
    }

    // The root.
    const uint8_t* r = raw(0);
    if (!r) return Fail("the directory cannot be read");
    if (r[dir::kType] != uint8_t(EntryType::Root)) return Fail("directory entry 0 is not the root entry");

    // Decodes and checks one entry.
    std::vector<uint32_t> start; // per new id: start sector
    auto decode = [&](uint32_t id, uint32_t newId) {
        Node& out = nodes[newId];
        const uint8_t* e = raw(id);
        if (!e) return Fail("the directory cannot be read");
        const uint8_t type = e[dir::kType];
        if (newId == 0) {
            out.type = EntryType::Root;
        } else if (type == uint8_t(EntryType::Storage) || type == uint8_t(EntryType::Stream)) {
            out.type = EntryType(type);
        } else {
            return Fail(entryName(id) + ": bad entry type " + Num(type));
        }
        if (e[dir::kColour] > 1) return Fail(entryName(id) + ": bad colour " + Num(e[dir::kColour]));
        const uint16_t nameBytes = Get16(e + dir::kNameLength);
        if (nameBytes < 4 || nameBytes > 64 || (nameBytes & 1))
            return Fail(entryName(id) + ": bad name length " + Num(nameBytes));
        const size_t units = nameBytes / 2 - 1;
        if (Get16(e + dir::kName + 2 * units) != 0) return Fail(entryName(id) + ": name without terminator");
        out.nameLength = uint8_t(units); // out.name: its place in the pool, set before
        char16_t* name = names.data() + out.name;
        for (size_t i = 0; i < units; ++i) {
            name[i] = char16_t(Get16(e + dir::kName + 2 * i));
            if (name[i] == 0) return Fail(entryName(id) + ": NUL inside the name");
        }
        std::memcpy(out.clsid.data(), e + dir::kClassId, 16);
        start[newId] = Get32(e + dir::kStartSector);
        uint64_t size = Get64(e + dir::kStreamSize);
        if (major == 3) size &= 0xFFFFFFFFu; // version 3 readers ignore the high half
        if (out.type != EntryType::Storage) out.size = size;
        return true;
    };

    // Breadth first over storages, in order within each sibling tree. `visited` marks every
    // entry reached once, which stops cycles and entries shared between trees. The children of
    // one storage get consecutive ids and a contiguous run of `kids`.
    std::vector<uint8_t> visited(total, 0);
    visited[0] = 1;
    std::vector<uint32_t> fileId; // per new id: the file's entry id
    nodes.reserve(size_t(total));
    fileId.reserve(size_t(total));
    kids.reserve(size_t(total));
    nodes.emplace_back();
    fileId.push_back(0);
    std::vector<uint32_t> stack;

    for (size_t at = 0; at < nodes.size(); ++at) {
        const uint32_t parentFile = fileId[at];
        if (at != 0 && entryTypes[parentFile] != uint8_t(EntryType::Storage)) continue; // streams (or bad types)
        nodes[at].firstChild = uint32_t(kids.size());
        uint32_t cur = links[3 * size_t(parentFile) + 2];
        stack.clear();
        while (cur != kNoStream || !stack.empty()) {
            while (cur != kNoStream) {
                if (cur >= total)
                    return Fail(entryName(parentFile) + ": link to entry " + Num(cur) + ", beyond the " + Num(total) +
                                " directory entries");
                if (visited[cur]) return Fail("directory entry " + Num(cur) + " is reached twice (a cycle in the tree)");
                visited[cur] = 1;
                stack.push_back(cur);
                cur = links[3 * size_t(cur)];
            }
            const uint32_t id = stack.back();
            stack.pop_back();
            cur = links[3 * size_t(id) + 1];
            const uint32_t newId = uint32_t(nodes.size());
            nodes.emplace_back();
            fileId.push_back(id);
            kids.push_back(newId);
            nodes[newId].parent = uint32_t(at);
        }
        nodes[at].childCount = uint32_t(kids.size() - nodes[at].firstChild);
    }
    links = {};
    entryTypes = {};

    // Every entry reached, decoded in file order.
    {
        std::vector<uint32_t> newOf(size_t(total), kNoEntry);
        for (uint32_t n = 0; n < fileId.size(); ++n) newOf[fileId[n]] = n;
        start.resize(nodes.size());
        // The names in id order (siblings side by side, for the look-ups), each in a place of
        // its stored length.
        size_t units = 0;
        for (uint32_t n = 0; n < fileId.size(); ++n) {
            nodes[n].name = uint32_t(units);
            units += nameUnits[fileId[n]];
        }
        names.resize(units);
        for (uint32_t id = 0; id < total; ++id)
            if (newOf[id] != kNoEntry && !decode(id, newOf[id])) return false;
    }
    dirBytes.Reset();

    // The mini stream.
    const uint64_t regularLimit = sectorCount;
    miniStreamSize = nodes[0].size;
    if (miniStreamSize > fileSize)
        return Fail("root entry: mini stream size " + Num(miniStreamSize) + " is beyond the end of the file");
    {
        const uint64_t need = (miniStreamSize + sectorSize - 1) >> sectorShift;
        if (!WalkChain(fat, used, regularLimit, start[0], need, [] { return std::string("mini stream"); }, miniStream))
            return false;
        if (!ReadSectors(miniStream, mini)) return Fail("the mini stream cannot be read");
    }
    const uint64_t miniSectors = (miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize;
    miniUsed.assign(miniSectors, 0);

    // Every stream's chain. Each sector and mini sector is in at most one chain.
    places.resize(nodes.size());
    chains.reserve(size_t(regularLimit + miniSectors));
    for (size_t n = 1; n < nodes.size(); ++n) {
        const Node& e = nodes[n];
        if (e.type != EntryType::Stream || e.size == 0) continue;
        auto what = [&] { return "stream " + NameForMessage(std::u16string(NameOf(e))); };
        StreamPlace& p = places[n];
        p.first = chains.size();
        if (e.size < kMiniStreamCutoff) {
            p.mini = true;
            if (e.size > miniStreamSize)
                return Fail(what() + ": size " + Num(e.size) + " is beyond the mini stream (" + Num(miniStreamSize) + " bytes)");
            p.count = (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
            if (!WalkChain(miniFat, miniUsed, miniSectors, start[n], p.count, [&] { return what() + " (mini stream)"; }, chains))
                return false;
        } else {
            if (e.size > fileSize)
                return Fail(what() + ": size " + Num(e.size) + " is beyond the end of the file (" + Num(fileSize) + " bytes)");
            p.count = (e.size + sectorSize - 1) >> sectorShift;
            if (!WalkChain(fat, used, regularLimit, start[n], p.count, what, chains)) return false;
        }
    }
    fat = {};
    miniFat = {};

    // Siblings in name order; a file whose tree is out of order is still read.
    auto less = [this](uint32_t a, uint32_t b) { return Compare(NameOf(a), NameOf(b)) < 0; };
    for (const Node& e : nodes) {
        if (e.childCount == 0) continue;
        auto b = kids.begin() + e.firstChild, en = b + e.childCount;
        if (!std::is_sorted(b, en, less)) std::stable_sort(b, en, less);
        for (auto it = b + 1; it < en; ++it) {
            if (Compare(NameOf(it[-1]), NameOf(*it)) == 0)
                return Fail("storage " + NameForMessage(std::u16string(NameOf(e))) + ": two entries named " +
                            NameForMessage(std::u16string(NameOf(*it))));
        }
    }
    return true;
}

template <class Piece>
bool Reader::Impl::ForPieces(const StreamPlace& place, uint64_t offset, size_t size, const Piece& piece) const
{
    const bool inMini = place.mini && !mini.empty();
    const unsigned unitShift = place.mini ? kMiniSectorShift : sectorShift;
    const uint64_t unit = uint64_t(1) << unitShift;
    uint64_t runStart = 0, runLength = 0;
    while (size > 0) {
        const uint64_t index = offset >> unitShift;
        const uint64_t within = offset & (unit - 1);
        const size_t n = size_t(std::min<uint64_t>(unit - within, size));
        const uint32_t id = chains[place.first + index];
        uint64_t at;
        if (inMini) {
            at = uint64_t(id) * kMiniSectorSize + within;
        } else if (place.mini) {
            const uint64_t pos = uint64_t(id) * kMiniSectorSize + within;
            at = ((uint64_t(miniStream[pos >> sectorShift]) + 1) << sectorShift) + (pos & (sectorSize - 1));
        } else {
            at = ((uint64_t(id) + 1) << sectorShift) + within;
        }
        if (runLength && at == runStart + runLength) {
            runLength += n;
        } else {
            if (runLength && !piece(inMini, runStart, size_t(runLength))) return false;
            runStart = at;
            runLength = n;
        }
        offset += n;
        size -= n;
    }
    return !runLength || piece(inMini, runStart, size_t(runLength));
}

bool Reader::Impl::ReadBytes(const StreamPlace& place, uint64_t offset, uint8_t* dst, size_t size) const
{
    return ForPieces(place, offset, size, [&](bool inMini, uint64_t at, size_t n) {
        if (inMini) {
            std::memcpy(dst, mini.data() + at, n); // within the mini stream: its chain was checked
        } else if (!ReadAt(at, dst, n)) {
            return false; // the file changed on disk since it was checked
        }
        dst += n;
        return true;
    });
}

Reader::Reader() : mImpl(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::FromMemory(std::vector<uint8_t> bytes, std::string* error)
{
    std::unique_ptr<Reader> reader(new Reader());
    Impl& impl = *reader->mImpl;
    impl.owned = std::move(bytes);
    impl.fileSize = impl.owned.size();
    bool ok = false;
    try {
        ok = impl.Parse();
    } catch (const std::bad_alloc&) {
        impl.error = "not enough memory to read the compound file";
    }
    if (!ok) {
        if (error) *error = impl.error;
        return nullptr;
    }
    return reader;
}

std::unique_ptr<Reader> Reader::Open(const std::u16string& path, std::string* error)
{
    const std::string native = Utf16ToUtf8(path);
    auto fail = [&](const std::string& why) -> std::unique_ptr<Reader> {
        if (error) *error = why + ": " + native;
        return nullptr;
    };
    std::unique_ptr<Reader> reader(new Reader());
    Impl& impl = *reader->mImpl;
    // Non-blocking, so that a pipe or a device is refused at once rather than waited on.
    impl.fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (impl.fd < 0) return fail(std::string("cannot open the file (") + std::strerror(errno) + ")");
    struct stat st {};
    if (fstat(impl.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
    (void)fcntl(impl.fd, F_SETFL, fcntl(impl.fd, F_GETFL) & ~O_NONBLOCK);
    impl.fileSize = uint64_t(st.st_size);
    bool ok = false;
    try {
        ok = impl.Parse();
    } catch (const std::bad_alloc&) {
        impl.error = "not enough memory to read the compound file";
    }
    if (!ok) return fail(impl.error);
    return reader;
}

void Reader::ReleaseExcept(const std::vector<uint32_t>& keep)
{
    Impl& impl = *mImpl;
    if (impl.released) return;
    std::vector<KeptStream> kept;
    std::vector<uint32_t> chains;
    kept.reserve(keep.size());
    for (uint32_t id : keep) {
        uint64_t size;
        const StreamPlace* place;
        if (!impl.StreamOf(id, &size, &place)) continue;
        KeptStream k{id, size, *place};
        k.place.first = chains.size();
        if (size) chains.insert(chains.end(), impl.chains.begin() + ptrdiff_t(place->first),
                                impl.chains.begin() + ptrdiff_t(place->first + place->count));
        kept.push_back(k);
    }
    std::sort(kept.begin(), kept.end(), [](const KeptStream& a, const KeptStream& b) { return a.id < b.id; });
    bool anyMini = false;
    for (const KeptStream& k : kept) anyMini |= k.place.mini;
    impl.kept = std::move(kept);
    impl.chains = std::move(chains);
    if (!anyMini) impl.miniStream = {};
    impl.nodes = {};
    impl.names = {};
    impl.kids = {};
    impl.places = {};
    std::vector<std::unique_ptr<Entry>>().swap(impl.entryCache);
    impl.released = true;
    impl.mini.Reset();
    if (impl.kept.empty()) {
        if (impl.fd >= 0) close(impl.fd);
        impl.fd = -1;
        impl.owned = {};
    }
}

const Entry& Reader::At(uint32_t id) const
{
    static const Entry kEmpty;
    const Impl& impl = *mImpl;
    if (id >= impl.nodes.size()) return kEmpty;
    if (impl.entryCache.size() != impl.nodes.size()) impl.entryCache.resize(impl.nodes.size());
    auto& slot = impl.entryCache[id];
    if (!slot) {
        const Node& n = impl.nodes[id];
        auto e = std::make_unique<Entry>();
        e->name = std::u16string(impl.NameOf(n));
        e->type = n.type;
        e->clsid = n.clsid;
        e->size = n.size;
        e->children.assign(impl.kids.begin() + n.firstChild, impl.kids.begin() + n.firstChild + n.childCount);
        e->parent = n.parent;
        slot = std::move(e);
    }
    return *slot;
}

size_t Reader::Count() const { return mImpl->nodes.size(); }

EntryType Reader::TypeOf(uint32_t id) const
{
    uint64_t size;
    const StreamPlace* place;
    if (mImpl->released) return mImpl->StreamOf(id, &size, &place) ? EntryType::Stream : EntryType::Empty;
    return id < mImpl->nodes.size() ? mImpl->nodes[id].type : EntryType::Empty;
}

uint64_t Reader::SizeOf(uint32_t id) const
{
    uint64_t size = 0;
    const StreamPlace* place;
    if (mImpl->released) return mImpl->StreamOf(id, &size, &place) ? size : 0;
    return id < mImpl->nodes.size() ? mImpl->nodes[id].size : 0;
}

const ClassId& Reader::ClassIdOf(uint32_t id) const
{
    static const ClassId kNone{};
    return id < mImpl->nodes.size() ? mImpl->nodes[id].clsid : kNone;
}

std::u16string_view Reader::NameOf(uint32_t id) const
{
    return id < mImpl->nodes.size() ? mImpl->NameOf(id) : std::u16string_view();
}

std::optional<uint32_t> Reader::Child(uint32_t storage, std::u16string_view name) const
{
    return Child(storage, name, nullptr);
}

std::optional<uint32_t> Reader::Child(uint32_t storage, std::u16string_view name, uint32_t* hint) const
{
    const Impl& impl = *mImpl;
    if (storage >= impl.nodes.size()) return std::nullopt;
    const Node& n = impl.nodes[storage];
    const uint32_t* b = impl.kids.data() + n.firstChild;
    const uint32_t* e = b + n.childCount;
    if (hint && *hint < n.childCount && Compare(impl.NameOf(b[*hint]), name) == 0) return b[(*hint)++];
    const uint32_t* it = std::lower_bound(b, e, name, [&impl](uint32_t id, std::u16string_view v) {
        return Compare(impl.NameOf(id), v) < 0;
    });
    if (it == e || Compare(impl.NameOf(*it), name) != 0) return std::nullopt;
    if (hint) *hint = uint32_t(it - b) + 1;
    return *it;
}

bool Reader::ReadStream(uint32_t id, std::vector<uint8_t>& out, std::string* error) const
{
    const Impl& impl = *mImpl;
    uint64_t size;
    const StreamPlace* place;
    if (!impl.StreamOf(id, &size, &place)) {
        if (error) *error = "entry " + Num(id) + " is not a stream";
        return false;
    }
    out.resize(size_t(size));
    if (size && !impl.ReadBytes(*place, 0, out.data(), out.size())) {
        out.clear();
        if (error) *error = "stream " + Num(id) + " cannot be read from the file";
        return false;
    }
    return true;
}

bool Reader::ReadStreamAt(uint32_t id, uint64_t offset, void* buffer, size_t size, size_t* got) const
{
    if (got) *got = 0;
    uint64_t total;
    const StreamPlace* place;
    if (!mImpl->StreamOf(id, &total, &place)) return false;
    if (offset >= total || size == 0) return true;
    const size_t n = size_t(std::min<uint64_t>(size, total - offset));
    if (!mImpl->ReadBytes(*place, offset, static_cast<uint8_t*>(buffer), n)) return false;
    if (got) *got = n;
    return true;
}

unsigned Reader::SectorSize() const { return mImpl->sectorSize; }
uint16_t Reader::MajorVersion() const { return mImpl->major; }
const ClassId& Reader::HeaderClassId() const { return mImpl->headerClsid; }

} // namespace aafstore::cfb
