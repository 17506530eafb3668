/*
 * Finds the partitions of a file and reads their packs. ReadPartitions first locates the header
 * partition behind the run-in, then tries the Random Index Pack, and falls back to walking the
 * links from the footer when that pack fails a check. Offsets stored in the file count from the
 * end of the run-in, so list.runIn is added before each read. ReadPartitionPack is the shared
 * decoder for both ways.
 */
#include "MXF/MXFPartitions.h"

#include <algorithm>
#include <cstring>
#include <set>
#include "MXF/MXFBytes.h"
#include "MXF/MXFKLV.h"

namespace MXF {
namespace {

// Run-in before the header partition pack: at most 64 KiB (SMPTE 377M).
constexpr uint64_t kMaxRunIn = 65535;
// The fixed part of a partition pack value, before its essence container batch.
constexpr size_t kPackFixedSize = 88;
// A 4-byte number and then the 8-byte partition offset; just the offset is used here.
constexpr size_t kRIPEntrySize = 12;

std::string At(const char* what, uint64_t offset)
{
    return std::string(what) + " at offset " + std::to_string(offset);
}

// Tries each byte position in turn. The span of 65535 + 16 bytes lets a key start as late as
// offset 65535 and still be read whole.
bool FindRunIn(const FileSource& file, uint64_t& runIn)
{
    const uint64_t span = std::min<uint64_t>(file.Size(), kMaxRunIn + kKeySize);
    std::vector<uint8_t> head(static_cast<size_t>(span));
    if (span < kKeySize || !file.ReadAt(0, head.data(), head.size()))
        return false;
    for (size_t i = 0; i + kKeySize <= head.size(); ++i) {
        if (head[i] == 0x06 && IsPartitionPackKey(head.data() + i) &&
            head[i + 13] == static_cast<uint8_t>(PartitionKind::Header)) {
            runIn = i;
            return true;
        }
    }
    return false;
}

// The partitions that the Random Index Pack lists; false when it is missing or invalid.
bool ReadFromRIP(const FileSource& file, PartitionList& list)
{
    const uint64_t size = file.Size();
    uint8_t tail[4];
    if (size < list.runIn + kKeySize + 1 + 4 || !file.ReadAt(size - 4, tail, 4))
        return false;
    // The last 4 bytes of the file give the size of the whole pack, key included, which is how its
    // start is found from the end.
    const uint64_t ripSize = ReadBE32(tail);
    if (ripSize < kKeySize + 1 + 4 || ripSize > size - list.runIn)
        return false;
    const uint64_t ripOffset = size - ripSize;
    KLVHeader klv;
    // The pack must fill the tail exactly. Two entries make a value of 2 * 12 + 4 = 28 bytes; with
    // a 1-byte length field the pack takes 17 + 28 = 45.
    if (!ReadKLVHeader(file, ripOffset, size, klv) || !IsRandomIndexPackKey(klv.key) ||
        klv.headerSize + klv.length != ripSize)
        return false;
    if (klv.length < 4 || (klv.length - 4) % kRIPEntrySize != 0)
        return false;
    std::vector<uint8_t> entries(static_cast<size_t>(klv.length - 4));
    if (!entries.empty() && !file.ReadAt(ripOffset + klv.headerSize, entries.data(), entries.size()))
        return false;
    std::vector<PartitionPack> packs;
    std::set<uint64_t> seen;
    for (size_t i = 0; i < entries.size(); i += kRIPEntrySize) {
        const uint64_t offset = ReadBE64(entries.data() + i + 4);
        // A partition has to start before the index pack, and an offset listed twice makes the
        // whole list invalid.
        if (offset >= ripOffset - list.runIn || !seen.insert(offset).second)
            return false;
        PartitionPack pack;
        std::string ignored;
        // One unreadable entry rejects the list. The error text is dropped because the caller
        // still has the link walk to try.
        if (!ReadPartitionPack(file, list.runIn + offset, pack, ignored))
            return false;
        packs.push_back(pack);
    }
    std::sort(packs.begin(), packs.end(),
              [](const PartitionPack& a, const PartitionPack& b) { return a.packOffset < b.packOffset; });
    // The entries may come in any order, so this test on the first pack needs the sort above.
    if (packs.empty() || packs.front().packOffset != list.runIn || packs.front().kind != PartitionKind::Header)
        return false;
    list.partitions = std::move(packs);
    list.fromRIP = true;
    return true;
}

} // namespace

bool ReadPartitionPack(const FileSource& file, uint64_t offset, PartitionPack& out, std::string& error)
{
    KLVHeader klv;
    if (!ReadKLVHeader(file, offset, file.Size(), klv)) {
        error = At("partition pack runs past the end of the file", offset);
        return false;
    }
    if (!IsPartitionPackKey(klv.key)) {
        error = At("no partition pack", offset);
        return false;
    }
    // The upper limit also bounds the buffer allocated below.
    if (klv.length < kPackFixedSize || klv.length > 65536) {
        error = At("partition pack of a wrong length", offset);
        return false;
    }
    std::vector<uint8_t> v(static_cast<size_t>(klv.length));
    if (!file.ReadAt(offset + klv.headerSize, v.data(), v.size())) {
        error = At("partition pack cannot be read", offset);
        return false;
    }
    PartitionPack p;
    p.packOffset = offset;
    p.packEnd = offset + klv.headerSize + klv.length;
    p.kind = static_cast<PartitionKind>(klv.key[13]);
    p.status = klv.key[14];
    const uint8_t* q = v.data();
    p.majorVersion = ReadBE16(q);
    p.minorVersion = ReadBE16(q + 2);
    p.kagSize = ReadBE32(q + 4);
    p.thisPartition = ReadBE64(q + 8);
    p.previousPartition = ReadBE64(q + 16);
    p.footerPartition = ReadBE64(q + 24);
    p.headerByteCount = ReadBE64(q + 32);
    p.indexByteCount = ReadBE64(q + 40);
    p.indexSID = ReadBE32(q + 48);
    p.bodyOffset = ReadBE64(q + 52);
    p.bodySID = ReadBE32(q + 60);
    std::memcpy(p.operationalPattern.data(), q + 64, 16);
    // The essence container batch: count times item size must fit in what is left.
    const uint64_t count = ReadBE32(q + 80);
    const uint64_t itemSize = ReadBE32(q + 84);
    // The product of two 32-bit numbers fits in 64 bits, so the test cannot wrap. The batch is
    // checked but not stored.
    if (count * itemSize > klv.length - kPackFixedSize) {
        error = At("partition pack batch runs past the pack", offset);
        return false;
    }
    out = p;
    return true;
}

bool ReadPartitions(const FileSource& file, PartitionList& out, std::string& error)
{
    PartitionList list;
    if (!FindRunIn(file, list.runIn)) {
        error = "no header partition pack";
        return false;
    }
    // ReadFromRIP changes the list just before it returns true, so after a failure the walk below
    // starts with nothing but the run-in.
    if (ReadFromRIP(file, list)) {
        out = std::move(list);
        return true;
    }
    PartitionPack header;
    if (!ReadPartitionPack(file, list.runIn, header, error))
        return false;
    list.partitions.push_back(header);
    // The footer and, from it back, the body partitions. Every link must point strictly
    // before the partition that holds it, so the walk ends.
    std::vector<PartitionPack> back;
    uint64_t next = header.footerPartition;
    uint64_t bound = file.Size() - list.runIn;
    // With a footer at 9000 that links to 5000, which links to 0, back holds 9000 and 5000, and
    // the 0 ends the walk. A bad link or pack ends it as well, without an error, and the packs
    // found so far are kept.
    while (next != 0 && next < bound) {
        PartitionPack pack;
        std::string ignored;
        if (!ReadPartitionPack(file, list.runIn + next, pack, ignored) || pack.packEnd > file.Size())
            break;
        back.push_back(pack);
        bound = next;
        next = pack.previousPartition;
    }
    // The walk ran from the end of the file, so reading back in reverse restores file order.
    for (auto it = back.rbegin(); it != back.rend(); ++it)
        if (it->packOffset > header.packOffset)
            list.partitions.push_back(*it);
    out = std::move(list);
    return true;
}

// Steps over several fill items in a row. Any other key, or a packet that does not fit before
// limit, ends the loop, and without fill the offset comes back unchanged.
uint64_t SkipFill(const FileSource& file, uint64_t offset, uint64_t limit)
{
    KLVHeader klv;
    while (offset < limit && ReadKLVHeader(file, offset, limit, klv) && IsFillKey(klv.key))
        offset += klv.headerSize + klv.length;
    return offset;
}

} // namespace MXF
