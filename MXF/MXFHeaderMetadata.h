// HeaderMetadata: the structural metadata of one MXF file, read from its first closed
// partition that carries header metadata. Sets are read through the primer; references
// resolve by instance id. The reader checks every length against the bytes that remain,
// so a damaged file gives an error text, never a read out of bounds.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "MXF/MXFFileSource.h"
#include "MXF/MXFLabels.h"
#include "MXF/MXFPartitions.h"
#include "MXF/MXFUMID.h"

namespace MXF {

struct MetadataSet {
    SetKind kind = SetKind::Preface;
    UUID instanceUID{};
    uint64_t fileOffset = 0; // of the set's key
    uint32_t firstItem = 0;
    uint32_t itemCount = 0;
};

struct Rational32 {
    int32_t numerator = 0;
    int32_t denominator = 0;
};

class HeaderMetadata {
public:
    // Reads the file's header metadata; none, with the reason in error, when the file has
    // no closed partition with header metadata, no preface, or is damaged.
    static std::shared_ptr<const HeaderMetadata> Read(const FileSource& file, std::string& error);

    const PartitionList& Partitions() const { return mPartitions; }
    // The partition whose header metadata was read.
    const PartitionPack& MetadataPartition() const { return mPartitions.partitions[mMetadataPartition]; }
    const std::vector<MetadataSet>& Sets() const { return mSets; }
    const MetadataSet& Preface() const { return mSets[mPreface]; }
    // The set with the instance id, none when the file has no such set.
    const MetadataSet* Resolve(const UUID& id) const;

    bool Has(const MetadataSet& set, Prop prop) const;
    // Typed values of a set's items; none when the item is missing or of a wrong size.
    std::optional<uint8_t> GetUInt8(const MetadataSet& set, Prop prop) const;
    std::optional<int8_t> GetInt8(const MetadataSet& set, Prop prop) const;
    std::optional<uint16_t> GetUInt16(const MetadataSet& set, Prop prop) const;
    std::optional<uint32_t> GetUInt32(const MetadataSet& set, Prop prop) const;
    std::optional<int64_t> GetInt64(const MetadataSet& set, Prop prop) const;
    std::optional<bool> GetBool(const MetadataSet& set, Prop prop) const;
    std::optional<Rational32> GetRational(const MetadataSet& set, Prop prop) const;
    std::optional<UL> GetUL(const MetadataSet& set, Prop prop) const;
    std::optional<UMID> GetUMID(const MetadataSet& set, Prop prop) const;
    // UTF-16 text (big-endian in the file), up to its first NUL.
    std::optional<std::u16string> GetText(const MetadataSet& set, Prop prop) const;
    // An array or batch of 32-bit signed values (the video line map).
    std::optional<std::vector<int32_t>> GetInt32Array(const MetadataSet& set, Prop prop) const;
    // One reference, resolved; none when missing or unresolved.
    const MetadataSet* GetReference(const MetadataSet& set, Prop prop) const;
    // A batch of references, resolved, in file order; unresolved entries are left out.
    std::vector<const MetadataSet*> GetReferences(const MetadataSet& set, Prop prop) const;

private:
    struct Item {
        Prop prop;
        uint32_t offset; // into mBytes
        uint32_t length;
    };

    bool Parse(uint64_t baseOffset, std::string& error);
    bool ParsePrimer(const uint8_t* value, uint64_t length, uint64_t fileOffset, std::string& error);
    bool ParseSet(SetKind kind, uint32_t valueOffset, uint64_t length, uint64_t fileOffset, std::string& error);
    bool CheckStrongReferences(std::string& error) const;
    const Item* Find(const MetadataSet& set, Prop prop) const;
    std::vector<UUID> ReferenceIDs(const MetadataSet& set, Prop prop) const;

    PartitionList mPartitions;
    size_t mMetadataPartition = 0;
    std::vector<uint8_t> mBytes;
    std::vector<MetadataSet> mSets;
    std::vector<Item> mItems;
    std::vector<std::pair<UUID, uint32_t>> mIndex; // sorted by id
    std::vector<std::pair<uint16_t, Prop>> mPrimer; // sorted by local tag
    size_t mPreface = 0;
};

} // namespace MXF
