// Compound-file writer: entries and stream bytes are kept in memory, and Save lays the file out
// in one pass (allocation tables first, then directory, mini FAT, mini stream, large streams).
#include "AAFStore/CfbFile.h"
#include "AAFStore/CfbLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace aafstore::cfb {

using namespace layout;

namespace {

constexpr ClassId kZeroClsid{};

struct Node {
    std::u16string name;
    EntryType type = EntryType::Storage;
    ClassId clsid{};
    std::vector<uint32_t> children;
    std::vector<uint8_t> data;
    // Filled in by the layout.
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint8_t colour = 1; // 0 red, 1 black
    uint32_t start = kEndOfChain;
};

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// Output to a memory buffer or a file, with the first failure kept.
struct Sink {
    std::vector<uint8_t>* memory = nullptr;
    FILE* file = nullptr;
    bool ok = true;

    void Write(const void* data, size_t size)
    {
        if (!ok || size == 0) return;
        if (memory) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            memory->insert(memory->end(), p, p + size);
        } else if (std::fwrite(data, 1, size, file) != size) {
            ok = false;
        }
    }
    void Zeros(size_t size)
    {
        static const uint8_t kZero[4096] = {};
        while (size > 0) {
            const size_t n = std::min(size, sizeof kZero);
            Write(kZero, n);
            size -= n;
        }
    }
};

} // namespace

struct Writer::Impl {
    unsigned sectorSize = 4096;
    unsigned sectorShift = 12;
    ClassId headerClsid{};
    std::vector<Node> nodes;
    std::string error;

    void Misuse(std::string message)
    {
        if (error.empty()) error = std::move(message);
    }
    bool IsStream(uint32_t id) const { return id < nodes.size() && nodes[id].type == EntryType::Stream; }
    uint32_t Add(uint32_t parent, std::u16string name, EntryType type, const ClassId& clsid);
    bool BuildTrees();
    bool Emit(Sink& sink);
};

uint32_t Writer::Impl::Add(uint32_t parent, std::u16string name, EntryType type, const ClassId& clsid)
{
    const uint32_t id = uint32_t(nodes.size());
    if (parent >= nodes.size() || nodes[parent].type == EntryType::Stream) {
        Misuse("entry " + NameForMessage(name) + ": parent " + std::to_string(parent) + " is not a storage");
    } else {
        nodes[parent].children.push_back(id);
    }
    if (name.empty() || name.size() > kMaxNameLength)
        Misuse("entry " + NameForMessage(name) + ": a name must have 1 to 31 UTF-16 code units");
    if (name.find_first_of(std::u16string_view(u"/\\:!\0", 5)) != std::u16string::npos)
        Misuse("entry " + NameForMessage(name) + ": the name holds '/', '\\', ':', '!' or NUL");
    Node n;
    n.name = std::move(name);
    n.type = type;
    n.clsid = clsid;
    nodes.push_back(std::move(n));
    return id;
}

// Sorts each storage's children and links them as a balanced red-black tree: the middle child
// is the subtree root, so every path has the same length give or take one; the nodes of the
// deepest level are red when that level is below the root, all others black.
bool Writer::Impl::BuildTrees()
{
    std::vector<uint32_t> depth(nodes.size(), 0);
    std::vector<std::pair<std::u16string, uint32_t>> keyed;
    for (Node& parent : nodes) {
        auto& c = parent.children;
        if (c.empty()) continue;
        // Sort on upper-cased copies of the names, made once per child.
        keyed.clear();
        for (uint32_t id : c) keyed.emplace_back(UpperName(nodes[id].name), id);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
            return a.first < b.first;
        });
        for (size_t i = 0; i < c.size(); ++i) c[i] = keyed[i].second;
        for (size_t i = 1; i < c.size(); ++i) {
            if (keyed[i - 1].first == keyed[i].first) {
                Misuse("storage " + NameForMessage(parent.name) + ": two entries named " +
                       NameForMessage(nodes[c[i]].name) + " (names compare without case)");
                return false;
            }
        }
        uint32_t maxDepth = 0;
        std::function<uint32_t(size_t, size_t, uint32_t)> build = [&](size_t lo, size_t hi, uint32_t d) {
            if (lo >= hi) return kNoStream;
            const size_t mid = lo + (hi - lo) / 2;
            const uint32_t id = c[mid];
            depth[id] = d;
            maxDepth = std::max(maxDepth, d);
            nodes[id].left = build(lo, mid, d + 1);
            nodes[id].right = build(mid + 1, hi, d + 1);
            return id;
        };
        parent.child = build(0, c.size(), 0);
        for (uint32_t id : c) nodes[id].colour = (maxDepth > 0 && depth[id] == maxDepth) ? 0 : 1;
    }
    return true;
}

bool Writer::Impl::Emit(Sink& sink)
{
    const uint64_t S = sectorSize;
    const uint64_t perFatSector = S / 4;

    // Sizes of every part.
    uint64_t miniSectors = 0, streamSectors = 0;
    for (const Node& n : nodes) {
        if (n.type != EntryType::Stream || n.data.empty()) continue;
        if (n.data.size() < kMiniStreamCutoff)
            miniSectors += CeilDiv(n.data.size(), kMiniSectorSize);
        else
            streamSectors += CeilDiv(n.data.size(), S);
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
    for (Node& n : nodes) {
        if (n.type != EntryType::Stream) continue;
        if (n.data.empty()) {
            n.start = kEndOfChain;
        } else if (n.data.size() < kMiniStreamCutoff) {
            const uint64_t count = CeilDiv(n.data.size(), kMiniSectorSize);
            n.start = nextMini;
            for (uint64_t i = 0; i < count; ++i)
                miniFat[nextMini + i] = i + 1 < count ? uint32_t(nextMini + i + 1) : kEndOfChain;
            nextMini += uint32_t(count);
        } else {
            const uint64_t count = CeilDiv(n.data.size(), S);
            n.start = nextSector;
            chain(nextSector, count);
            nextSector += uint32_t(count);
        }
    }
    nodes[0].start = miniStreamSectors ? miniStreamStart : kEndOfChain;

    if (sink.memory) sink.memory->reserve(size_t((total + 1) * S));

    // Header.
    std::vector<uint8_t> header(S, 0);
    uint8_t* h = header.data();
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
    sink.Write(header.data(), header.size());

    // FAT and DIFAT.
    std::vector<uint8_t> sector(S);
    auto writeTable = [&](const std::vector<uint32_t>& table) {
        for (uint64_t off = 0; off < table.size(); off += perFatSector) {
            for (uint64_t k = 0; k < perFatSector; ++k) Put32(sector.data() + 4 * k, table[off + k]);
            sink.Write(sector.data(), S);
        }
    };
    writeTable(fat);
    uint64_t listed = hdr::kDifatInHeader;
    for (uint64_t d = 0; d < difatCount; ++d) {
        for (uint64_t k = 0; k + 1 < perFatSector; ++k, ++listed)
            Put32(sector.data() + 4 * k, listed < fatCount ? uint32_t(fatStart + listed) : kFreeSect);
        Put32(sector.data() + 4 * (perFatSector - 1), d + 1 < difatCount ? uint32_t(difatStart + d + 1) : kEndOfChain);
        sink.Write(sector.data(), S);
    }

    // Directory.
    uint8_t e[dir::kSize];
    for (const Node& n : nodes) {
        std::memset(e, 0, sizeof e);
        const bool root = &n == &nodes[0];
        for (size_t i = 0; i < n.name.size(); ++i) Put16(e + dir::kName + 2 * i, n.name[i]);
        Put16(e + dir::kNameLength, uint16_t((n.name.size() + 1) * 2));
        e[dir::kType] = uint8_t(root ? EntryType::Root : n.type);
        e[dir::kColour] = root ? 1 : n.colour;
        Put32(e + dir::kLeft, n.left);
        Put32(e + dir::kRight, n.right);
        Put32(e + dir::kChild, n.child);
        std::memcpy(e + dir::kClassId, (n.type == EntryType::Stream ? kZeroClsid : n.clsid).data(), 16);
        if (root) {
            Put32(e + dir::kStartSector, n.start);
            Put64(e + dir::kStreamSize, miniStreamBytes);
        } else if (n.type == EntryType::Stream) {
            Put32(e + dir::kStartSector, n.start);
            Put64(e + dir::kStreamSize, n.data.size());
        }
        sink.Write(e, sizeof e);
    }
    const uint64_t unusedEntries = dirSectors * (S / dir::kSize) - nodes.size();
    std::memset(e, 0, sizeof e);
    Put32(e + dir::kLeft, kNoStream);
    Put32(e + dir::kRight, kNoStream);
    Put32(e + dir::kChild, kNoStream);
    for (uint64_t i = 0; i < unusedEntries; ++i) sink.Write(e, sizeof e);

    // Mini FAT and mini stream.
    writeTable(miniFat);
    for (const Node& n : nodes) {
        if (n.type != EntryType::Stream || n.data.empty() || n.data.size() >= kMiniStreamCutoff) continue;
        sink.Write(n.data.data(), n.data.size());
        sink.Zeros(CeilDiv(n.data.size(), kMiniSectorSize) * kMiniSectorSize - n.data.size());
    }
    sink.Zeros(miniStreamSectors * S - miniStreamBytes);

    // Large streams.
    for (const Node& n : nodes) {
        if (n.type != EntryType::Stream || n.data.size() < kMiniStreamCutoff) continue;
        sink.Write(n.data.data(), n.data.size());
        sink.Zeros(CeilDiv(n.data.size(), S) * S - n.data.size());
    }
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
    Node root;
    root.name = u"Root Entry";
    root.type = EntryType::Root;
    mImpl->nodes.push_back(std::move(root));
}

Writer::~Writer() = default;

uint32_t Writer::AddStorage(uint32_t parent, std::u16string name, const ClassId& clsid)
{
    return mImpl->Add(parent, std::move(name), EntryType::Storage, clsid);
}

uint32_t Writer::AddStream(uint32_t parent, std::u16string name)
{
    return mImpl->Add(parent, std::move(name), EntryType::Stream, kZeroClsid);
}

void Writer::SetClassId(uint32_t entry, const ClassId& clsid)
{
    if (entry >= mImpl->nodes.size() || mImpl->nodes[entry].type == EntryType::Stream) {
        mImpl->Misuse("SetClassId: entry " + std::to_string(entry) + " is not a storage");
        return;
    }
    mImpl->nodes[entry].clsid = clsid;
}

void Writer::SetHeaderClassId(const ClassId& clsid) { mImpl->headerClsid = clsid; }

void Writer::Append(uint32_t stream, const void* data, size_t size)
{
    if (!mImpl->IsStream(stream)) {
        mImpl->Misuse("Append: entry " + std::to_string(stream) + " is not a stream");
        return;
    }
    if (size == 0) return;
    auto& d = mImpl->nodes[stream].data;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    d.insert(d.end(), p, p + size);
}

void Writer::SetStream(uint32_t stream, std::vector<uint8_t> data)
{
    if (!mImpl->IsStream(stream)) {
        mImpl->Misuse("SetStream: entry " + std::to_string(stream) + " is not a stream");
        return;
    }
    mImpl->nodes[stream].data = std::move(data);
}

uint64_t Writer::StreamSize(uint32_t stream) const
{
    return mImpl->IsStream(stream) ? mImpl->nodes[stream].data.size() : 0;
}

const std::string& Writer::Error() const { return mImpl->error; }

bool Writer::SaveToMemory(std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    if (mImpl->error.empty() && mImpl->BuildTrees()) {
        Sink sink;
        sink.memory = &out;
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
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    Sink sink;
    sink.file = f;
    const bool laidOut = mImpl->Emit(sink);
    bool ok = laidOut && sink.ok && std::fflush(f) == 0;
    const int writeErrno = errno;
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
