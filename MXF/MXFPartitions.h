// The partitions of an MXF file: from the Random Index Pack when it is valid, else from
// the header partition pack, its footer and the footer's back links.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "MXF/MXFFileSource.h"
#include "MXF/MXFLabels.h"

namespace MXF {

struct PartitionPack {
    uint64_t packOffset = 0; // file offset of the pack's key
    uint64_t packEnd = 0;    // file offset after the pack's value
    PartitionKind kind = PartitionKind::Header;
    uint8_t status = 0;      // 1 open incomplete, 2 closed incomplete, 3 open complete, 4 closed complete
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    uint32_t kagSize = 0;
    uint64_t thisPartition = 0;
    uint64_t previousPartition = 0;
    uint64_t footerPartition = 0;
    uint64_t headerByteCount = 0;
    uint64_t indexByteCount = 0;
    uint32_t indexSID = 0;
    uint64_t bodyOffset = 0;
    uint32_t bodySID = 0;
    UL operationalPattern{};

    bool IsClosed() const { return status == 2 || status == 4; }
};

struct PartitionList {
    uint64_t runIn = 0;     // bytes before the header partition; pack offsets count from there
    bool fromRIP = false;
    std::vector<PartitionPack> partitions; // in file order, the header partition first
};

// Reads the partition pack whose key is at the file offset.
bool ReadPartitionPack(const FileSource& file, uint64_t offset, PartitionPack& out, std::string& error);
bool ReadPartitions(const FileSource& file, PartitionList& out, std::string& error);

// The file offset after the fill items that follow offset (up to limit).
uint64_t SkipFill(const FileSource& file, uint64_t offset, uint64_t limit);

} // namespace MXF
