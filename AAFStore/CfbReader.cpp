// Compound-file reader: the whole file in memory, every structure checked at open.
#include "AAFStore/CfbFile.h"
#include "AAFStore/CfbLayout.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>

namespace aafstore::cfb {

using namespace layout;

namespace {

std::string Num(uint64_t v) { return std::to_string(v); }

// Where a stream's bytes are: a run of sector (or mini sector) ids in the shared chain table.
struct StreamPlace {
    bool mini = false;
    uint64_t first = 0; // index into Impl::chains
    uint64_t count = 0;
};

} // namespace

struct Reader::Impl {
    std::vector<uint8_t> file;
    unsigned sectorShift = 9;
    unsigned sectorSize = 512;
    uint16_t major = 3;
    ClassId headerClsid{};
    uint64_t sectorCount = 0; // whole sectors present after the header

    std::vector<uint32_t> fat;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> miniStream; // sectors of the root's mini stream
    uint64_t miniStreamSize = 0;

    std::vector<Entry> entries;
    std::vector<StreamPlace> places; // per entry
    std::vector<uint32_t> chains;

    std::string error;

    bool Fail(std::string message)
    {
        error = std::move(message);
        return false;
    }

    const uint8_t* SectorData(uint32_t sector) const
    {
        return file.data() + ((uint64_t(sector) + 1) << sectorShift);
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
    void ReadBytes(const StreamPlace& place, uint64_t offset, uint8_t* dst, size_t size) const;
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
    if (file.empty()) return Fail("the file is empty");
    if (file.size() < hdr::kSize)
        return Fail("the file is too short for a compound-file header (" + Num(file.size()) + " bytes)");
    const uint8_t* h = file.data();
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
    if (file.size() < sectorSize)
        return Fail("the file is too short for its " + Num(sectorSize) + "-byte header sector");
    sectorCount = (file.size() - sectorSize) >> sectorShift;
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
    for (uint32_t d = 0; fatSectors.size() < numFat; ++d) {
        if (d >= numDifat || difat >= sectorCount)
            return Fail("DIFAT: the chain ends after " + Num(d) + " sectors with " + Num(fatSectors.size()) + " of " +
                        Num(numFat) + " allocation table sectors listed");
        if (used[difat]) return Fail("DIFAT: sector " + Num(difat) + " is reached twice");
        used[difat] = 1;
        const uint8_t* s = SectorData(difat);
        for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < numFat; ++i) fatSectors.push_back(Get32(s + 4 * i));
        difat = Get32(s + 4 * (perSector - 1));
    }

    fat.resize(uint64_t(numFat) * perSector);
    for (uint32_t i = 0; i < numFat; ++i) {
        const uint32_t sec = fatSectors[i];
        if (sec >= sectorCount)
            return Fail("allocation table sector " + Num(i) + " is sector " + Num(sec) + ", beyond the end of the file (" +
                        Num(sectorCount) + " sectors)");
        if (used[sec]) return Fail("allocation table sector " + Num(sec) + " is listed twice");
        used[sec] = 1;
        const uint8_t* s = SectorData(sec);
        for (uint32_t k = 0; k < perSector; ++k) fat[uint64_t(i) * perSector + k] = Get32(s + 4 * k);
    }
    return true;
}

bool Reader::Impl::Parse()
{
    std::vector<uint8_t> used;
    if (!ReadHeaderAndFat(used)) return false;
    const uint8_t* h = file.data();

    std::vector<uint32_t> dirSectors;
    if (!WalkToEnd(used, Get32(h + hdr::kFirstDirSector), "directory", dirSectors)) return false;
    if (dirSectors.empty()) return Fail("the directory is empty");

    std::vector<uint32_t> miniFatSectors;
    const uint32_t firstMiniFat = Get32(h + hdr::kFirstMiniFatSector);
    if (firstMiniFat != kEndOfChain && firstMiniFat != kFreeSect) {
        if (!WalkToEnd(used, firstMiniFat, "mini allocation table", miniFatSectors)) return false;
    }
    const uint32_t perSector = sectorSize / 4;
    miniFat.resize(miniFatSectors.size() * uint64_t(perSector));
    for (size_t i = 0; i < miniFatSectors.size(); ++i) {
        const uint8_t* s = SectorData(miniFatSectors[i]);
        for (uint32_t k = 0; k < perSector; ++k) miniFat[i * perSector + k] = Get32(s + 4 * k);
    }

    std::vector<uint8_t> miniUsed;
    return ReadDirectory(dirSectors, used, miniUsed);
}

bool Reader::Impl::ReadDirectory(const std::vector<uint32_t>& dirSectors, std::vector<uint8_t>& used,
                                 std::vector<uint8_t>& miniUsed)
{
    const uint32_t perSector = sectorSize / dir::kSize;
    const uint64_t total = uint64_t(dirSectors.size()) * perSector;
    auto raw = [&](uint64_t id) {
        return SectorData(dirSectors[id / perSector]) + (id % perSector) * dir::kSize;
    };
    auto entryName = [&](uint64_t id) { return "directory entry " + Num(id); };

    // The root.
    const uint8_t* r = raw(0);
    if (r[dir::kType] != uint8_t(EntryType::Root)) return Fail("directory entry 0 is not the root entry");

    // Decodes and checks one entry.
    std::vector<uint32_t> start; // per new id: start sector
    auto decode = [&](uint32_t id, Entry& out, bool root) {
        const uint8_t* e = raw(id);
        const uint8_t type = e[dir::kType];
        if (root) {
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
        out.name.resize(units);
        for (size_t i = 0; i < units; ++i) {
            out.name[i] = char16_t(Get16(e + dir::kName + 2 * i));
            if (out.name[i] == 0) return Fail(entryName(id) + ": NUL inside the name");
        }
        std::memcpy(out.clsid.data(), e + dir::kClassId, 16);
        start.push_back(Get32(e + dir::kStartSector));
        uint64_t size = Get64(e + dir::kStreamSize);
        if (major == 3) size &= 0xFFFFFFFFu; // version 3 readers ignore the high half
        if (out.type != EntryType::Storage) out.size = size;
        return true;
    };

    // Breadth first over storages, in order within each sibling tree. `visited` marks every
    // entry reached once, which stops cycles and entries shared between trees.
    std::vector<uint8_t> visited(total, 0);
    visited[0] = 1;
    std::vector<uint32_t> fileId; // per new id: the file's entry id
    entries.reserve(size_t(total));
    fileId.reserve(size_t(total));
    start.reserve(size_t(total));
    entries.emplace_back();
    fileId.push_back(0);
    if (!decode(0, entries[0], true)) return false;
    std::vector<uint32_t> stack;

    for (size_t at = 0; at < entries.size(); ++at) {
        if (entries[at].type == EntryType::Stream) continue;
        const uint32_t parentFile = fileId[at];
        uint32_t cur = Get32(raw(parentFile) + dir::kChild);
        stack.clear();
        while (cur != kNoStream || !stack.empty()) {
            while (cur != kNoStream) {
                if (cur >= total)
                    return Fail(entryName(parentFile) + ": link to entry " + Num(cur) + ", beyond the " + Num(total) +
                                " directory entries");
                if (visited[cur]) return Fail("directory entry " + Num(cur) + " is reached twice (a cycle in the tree)");
                visited[cur] = 1;
                stack.push_back(cur);
                cur = Get32(raw(cur) + dir::kLeft);
            }
            const uint32_t id = stack.back();
            stack.pop_back();
            cur = Get32(raw(id) + dir::kRight);
            const uint32_t newId = uint32_t(entries.size());
            entries.emplace_back();
            fileId.push_back(id);
            if (!decode(id, entries[newId], false)) return false;
            entries[at].children.push_back(newId);
            entries[newId].parent = uint32_t(at);
        }
    }

    // The mini stream.
    const uint64_t regularLimit = sectorCount;
    miniStreamSize = entries[0].size;
    if (miniStreamSize > file.size())
        return Fail("root entry: mini stream size " + Num(miniStreamSize) + " is beyond the end of the file");
    {
        const uint64_t need = (miniStreamSize + sectorSize - 1) >> sectorShift;
        if (!WalkChain(fat, used, regularLimit, start[0], need, [] { return std::string("mini stream"); }, miniStream))
            return false;
    }
    const uint64_t miniSectors = (miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize;
    miniUsed.assign(miniSectors, 0);

    // Every stream's chain. Each sector and mini sector is in at most one chain.
    places.resize(entries.size());
    chains.reserve(size_t(regularLimit + miniSectors));
    for (size_t n = 1; n < entries.size(); ++n) {
        Entry& e = entries[n];
        if (e.type != EntryType::Stream || e.size == 0) continue;
        auto what = [&e] { return "stream " + NameForMessage(e.name); };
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
            if (e.size > file.size())
                return Fail(what() + ": size " + Num(e.size) + " is beyond the end of the file (" + Num(file.size()) + " bytes)");
            p.count = (e.size + sectorSize - 1) >> sectorShift;
            if (!WalkChain(fat, used, regularLimit, start[n], p.count, what, chains)) return false;
        }
    }

    // Siblings in name order; a file whose tree is out of order is still read.
    auto less = [this](uint32_t a, uint32_t b) { return CompareNames(entries[a].name, entries[b].name) < 0; };
    for (Entry& e : entries) {
        auto& c = e.children;
        if (!std::is_sorted(c.begin(), c.end(), less)) std::stable_sort(c.begin(), c.end(), less);
        for (size_t i = 1; i < c.size(); ++i) {
            if (CompareNames(entries[c[i - 1]].name, entries[c[i]].name) == 0)
                return Fail("storage " + NameForMessage(e.name) + ": two entries named " +
                            NameForMessage(entries[c[i]].name));
        }
    }
    return true;
}

void Reader::Impl::ReadBytes(const StreamPlace& place, uint64_t offset, uint8_t* dst, size_t size) const
{
    const unsigned unitShift = place.mini ? kMiniSectorShift : sectorShift;
    const uint64_t unit = uint64_t(1) << unitShift;
    while (size > 0) {
        const uint64_t index = offset >> unitShift;
        const uint64_t within = offset & (unit - 1);
        const size_t n = size_t(std::min<uint64_t>(unit - within, size));
        const uint32_t id = chains[place.first + index];
        const uint8_t* src;
        if (place.mini) {
            const uint64_t pos = uint64_t(id) * kMiniSectorSize + within;
            src = SectorData(miniStream[pos >> sectorShift]) + (pos & (sectorSize - 1));
        } else {
            src = SectorData(id) + within;
        }
        std::memcpy(dst, src, n);
        dst += n;
        offset += n;
        size -= n;
    }
}

Reader::Reader() : mImpl(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::FromMemory(std::vector<uint8_t> bytes, std::string* error)
{
    std::unique_ptr<Reader> reader(new Reader());
    reader->mImpl->file = std::move(bytes);
    bool ok = false;
    try {
        ok = reader->mImpl->Parse();
    } catch (const std::bad_alloc&) {
        reader->mImpl->error = "not enough memory to read the compound file";
    }
    if (!ok) {
        if (error) *error = reader->mImpl->error;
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
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) return fail(std::string("cannot open the file (") + std::strerror(errno) + ")");
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return fail("not a regular file");
    }
    std::vector<uint8_t> bytes;
    bool ok = false;
    try {
        bytes.resize(size_t(st.st_size));
        ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return fail("the file is too large to read");
    }
    std::fclose(f);
    if (!ok) return fail("cannot read the file");
    std::string why;
    auto reader = FromMemory(std::move(bytes), &why);
    if (!reader) return fail(why);
    return reader;
}

const Entry& Reader::At(uint32_t id) const
{
    static const Entry kEmpty;
    return id < mImpl->entries.size() ? mImpl->entries[id] : kEmpty;
}

size_t Reader::Count() const { return mImpl->entries.size(); }

std::optional<uint32_t> Reader::Child(uint32_t storage, std::u16string_view name) const
{
    if (storage >= mImpl->entries.size()) return std::nullopt;
    const auto& c = mImpl->entries[storage].children;
    auto it = std::lower_bound(c.begin(), c.end(), name, [this](uint32_t id, std::u16string_view n) {
        return CompareNames(mImpl->entries[id].name, n) < 0;
    });
    if (it == c.end() || CompareNames(mImpl->entries[*it].name, name) != 0) return std::nullopt;
    return *it;
}

bool Reader::ReadStream(uint32_t id, std::vector<uint8_t>& out, std::string* error) const
{
    if (id >= mImpl->entries.size() || mImpl->entries[id].type != EntryType::Stream) {
        if (error) *error = "entry " + Num(id) + " is not a stream";
        return false;
    }
    const uint64_t size = mImpl->entries[id].size;
    out.resize(size_t(size));
    if (size) mImpl->ReadBytes(mImpl->places[id], 0, out.data(), out.size());
    return true;
}

bool Reader::ReadStreamAt(uint32_t id, uint64_t offset, void* buffer, size_t size, size_t* got) const
{
    if (got) *got = 0;
    if (id >= mImpl->entries.size() || mImpl->entries[id].type != EntryType::Stream) return false;
    const uint64_t total = mImpl->entries[id].size;
    if (offset >= total || size == 0) return true;
    const size_t n = size_t(std::min<uint64_t>(size, total - offset));
    mImpl->ReadBytes(mImpl->places[id], offset, static_cast<uint8_t*>(buffer), n);
    if (got) *got = n;
    return true;
}

unsigned Reader::SectorSize() const { return mImpl->sectorSize; }
uint16_t Reader::MajorVersion() const { return mImpl->major; }
const ClassId& Reader::HeaderClassId() const { return mImpl->headerClsid; }

} // namespace aafstore::cfb
