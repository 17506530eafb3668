/*
 * Loads one header metadata block into memory and answers typed look-ups on it. Read picks a
 * partition and copies its metadata bytes into mBytes, then Parse walks the KLV packets there: a
 * primer fills the tag table, and each known local set after it becomes a MetadataSet owning a run
 * of entries in mItems. Items hold offsets and lengths into mBytes, not values, so the getters
 * find an item by property and decode it at each call. ParseSet has already checked that an item
 * lies inside its set, which is why the getters test just its length.
 */
#include "MXF/MXFHeaderMetadata.h"

#include <algorithm>
#include <cstring>
#include "MXF/MXFBytes.h"
#include "MXF/MXFKLV.h"

namespace MXF {
namespace {

// A primer entry is a 2-byte local tag and a 16-byte label.
constexpr uint64_t kPrimerEntrySize = 18;
// A batch opens with two 4-byte big-endian numbers, the item count and the size of one item.
constexpr uint64_t kBatchHeaderSize = 8;
constexpr uint64_t kReferenceSize = 16;

std::string At(const std::string& what, uint64_t offset)
{
    return what + " at offset " + std::to_string(offset);
}

} // namespace

// Failure at any step drops the half-filled object, so a caller gets either fully parsed metadata
// or null. The result is const, which keeps the pointers into mSets that the look-ups hand out
// valid for as long as the object lives.
std::shared_ptr<const HeaderMetadata> HeaderMetadata::Read(const FileSource& file, std::string& error)
{
    auto metadata = std::shared_ptr<HeaderMetadata>(new HeaderMetadata);
    if (!ReadPartitions(file, metadata->mPartitions, error))
        return nullptr;
    const auto& partitions = metadata->mPartitions.partitions;
    // The list size stands for "none found", since no index can equal it.
    size_t chosen = partitions.size();
    for (size_t i = 0; i < partitions.size(); ++i) {
        if (partitions[i].IsClosed() && partitions[i].headerByteCount > 0) {
            chosen = i;
            break;
        }
    }
    if (chosen == partitions.size()) {
        error = "no closed partition carries header metadata";
        return nullptr;
    }
    metadata->mMetadataPartition = chosen;
    const PartitionPack& pack = partitions[chosen];
    // The count starts after the fill that aligns the pack's end to the KAG.
    const uint64_t start = SkipFill(file, pack.packEnd, file.Size());
    // SkipFill stops at or before the file size, so the subtraction cannot wrap. The second limit
    // is there because Item and ParseSet keep positions in mBytes as 32-bit numbers.
    if (pack.headerByteCount > file.Size() - start || pack.headerByteCount > UINT32_MAX) {
        error = At("header metadata runs past the end of the file", start);
        return nullptr;
    }
    metadata->mBytes.resize(static_cast<size_t>(pack.headerByteCount));
    if (!file.ReadAt(start, metadata->mBytes.data(), metadata->mBytes.size())) {
        error = At("header metadata cannot be read", start);
        return nullptr;
    }
    if (!metadata->Parse(start, error))
        return nullptr;
    return metadata;
}

// Positions in this walk count from the start of mBytes; baseOffset is added just to give file
// offsets in error texts and in MetadataSet::fileOffset.
bool HeaderMetadata::Parse(uint64_t baseOffset, std::string& error)
{
    const uint64_t size = mBytes.size();
    uint64_t pos = 0;
    bool havePrimer = false;
    while (pos < size) {
        KLVHeader klv;
        // Success also means that the value fits in the bytes left, so the parsers below may read
        // klv.length bytes without asking again.
        if (!DecodeKLVHeader(mBytes.data() + pos, size - pos, klv)) {
            error = At("KLV packet runs past the header metadata", baseOffset + pos);
            return false;
        }
        const uint64_t valueOffset = pos + klv.headerSize;
        if (IsPrimerPackKey(klv.key)) {
            // A later primer starts the metadata again: only the sets after the last one count.
            mSets.clear();
            mItems.clear();
            if (!ParsePrimer(mBytes.data() + valueOffset, klv.length, baseOffset + pos, error))
                return false;
            havePrimer = true;
        } else if (havePrimer && IsLocalSetKey(klv.key)) {
            // Sets of a kind the reader does not know are stepped over without an error. Local
            // sets before the first primer are skipped too, as their tags have no meaning yet.
            if (auto kind = SetKindOfKey(klv.key)) {
                if (!ParseSet(*kind, static_cast<uint32_t>(valueOffset), klv.length, baseOffset + pos, error))
                    return false;
            }
        }
        // The header takes at least 17 bytes, so the walk moves on even when the value is empty.
        pos = valueOffset + klv.length;
    }
    if (!havePrimer) {
        error = "the header metadata has no primer pack";
        return false;
    }

    // The index stores positions in mSets, so it is built after the last set is in. It must be
    // ready before CheckStrongReferences, which resolves ids through it.
    mIndex.clear();
    mIndex.reserve(mSets.size());
    for (uint32_t i = 0; i < mSets.size(); ++i)
        mIndex.emplace_back(mSets[i].instanceUID, i);
    // A stable sort leaves sets with the same id in file order, and the lower_bound in Resolve
    // then finds the first of them.
    std::stable_sort(mIndex.begin(), mIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool havePreface = false;
    for (size_t i = 0; i < mSets.size(); ++i) {
        // With several prefaces the first one after the last primer is taken.
        if (mSets[i].kind == SetKind::Preface) {
            mPreface = i;
            havePreface = true;
            break;
        }
    }
    if (!havePreface) {
        error = "the header metadata has no preface";
        return false;
    }
    return CheckStrongReferences(error);
}

// The value is a batch of tag and label pairs. Two entries need 8 + 2 * 18 = 44 bytes; a count of
// 3 in a 44-byte value asks for 54 bytes where 36 are left, and is refused.
bool HeaderMetadata::ParsePrimer(const uint8_t* value, uint64_t length, uint64_t fileOffset, std::string& error)
{
    if (length < kBatchHeaderSize) {
        error = At("primer pack too short", fileOffset);
        return false;
    }
    const uint64_t count = ReadBE32(value);
    const uint64_t itemSize = ReadBE32(value + 4);
    // Both factors come from 32-bit fields, so their 64-bit product cannot overflow. Bytes left
    // over after the batch are accepted.
    if (itemSize != kPrimerEntrySize || count * itemSize > length - kBatchHeaderSize) {
        error = At("primer pack batch does not fit its pack", fileOffset);
        return false;
    }
    mPrimer.clear();
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = value + kBatchHeaderSize + i * kPrimerEntrySize;
        // A label without a known property gets no entry, so ParseSet treats its tag like one the
        // primer does not list.
        if (auto prop = PropOfLabel(entry + 2))
            mPrimer.emplace_back(ReadBE16(entry), *prop);
    }
    // The first entry of a tag listed twice wins.
    std::stable_sort(mPrimer.begin(), mPrimer.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    mPrimer.erase(std::unique(mPrimer.begin(), mPrimer.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  mPrimer.end());
    return true;
}

// Splits a local set into items, each a 2-byte tag, a 2-byte length and the value. valueOffset is
// a position in mBytes, while fileOffset is where the set's key stands in the file and serves
// error texts and the stored set.
bool HeaderMetadata::ParseSet(SetKind kind, uint32_t valueOffset, uint64_t length, uint64_t fileOffset,
                              std::string& error)
{
    MetadataSet set;
    set.kind = kind;
    set.fileOffset = fileOffset;
    // Items of one set lie side by side in mItems, so a first index and a count describe them.
    // Nothing else may append to mItems until this set is finished.
    set.firstItem = static_cast<uint32_t>(mItems.size());
    bool haveID = false;
    uint64_t pos = 0;
    while (pos < length) {
        if (length - pos < 4) {
            error = At(std::string(SetKindName(kind)) + " set ends inside an item header", fileOffset);
            return false;
        }
        const uint8_t* item = mBytes.data() + valueOffset + pos;
        const uint16_t tag = ReadBE16(item);
        const uint16_t itemLength = ReadBE16(item + 2);
        // The test above left at least 4 bytes, so this subtraction cannot wrap.
        if (itemLength > length - pos - 4) {
            error = At(std::string(SetKindName(kind)) + " set item runs past its set", fileOffset);
            return false;
        }
        auto it = std::lower_bound(mPrimer.begin(), mPrimer.end(), tag,
                                   [](const auto& entry, uint16_t t) { return entry.first < t; });
        // A tag that the primer does not list cannot be read: it is left out.
        if (it != mPrimer.end() && it->first == tag) {
            const uint32_t offset = static_cast<uint32_t>(valueOffset + pos + 4);
            // The instance id goes into the set itself and never becomes an Item, so Has and the
            // getters do not find Prop::InstanceUID. The first one of 16 bytes counts; others are
            // ignored.
            if (it->second == Prop::InstanceUID) {
                if (itemLength == 16 && !haveID) {
                    std::memcpy(set.instanceUID.data(), mBytes.data() + offset, 16);
                    haveID = true;
                }
            } else {
                mItems.push_back(Item{it->second, offset, itemLength});
            }
        }
        // An item with a 16-byte value moves pos by 20; one with an empty value still moves it by
        // 4.
        pos += 4 + uint64_t{itemLength};
    }
    if (!haveID) {
        // Nothing can refer to it; drop what it held.
        mItems.resize(set.firstItem);
        return true;
    }
    set.itemCount = static_cast<uint32_t>(mItems.size()) - set.firstItem;
    mSets.push_back(set);
    return true;
}

// Makes sure that code following strong references down from the preface comes to an end. Sets the
// preface does not reach are not checked. If A refers to B and B back to A, A is still in state 1
// when B's child is looked at, and that is the cycle. A set shared by two parents is in state 2 at
// the second visit and passes.
bool HeaderMetadata::CheckStrongReferences(std::string& error) const
{
    // Depth-first from the preface without recursion: 0 unseen, 1 on the current path, 2 done.
    std::vector<uint8_t> state(mSets.size(), 0);
    // Takes the place of a recursive call: the set, its children, and the next child to visit.
    // Deep nesting then uses heap memory, not the call stack.
    struct Frame {
        size_t set;
        std::vector<size_t> children;
        size_t next = 0;
    };
    auto childrenOf = [this](size_t index) {
        std::vector<size_t> children;
        const MetadataSet& set = mSets[index];
        for (uint32_t i = 0; i < set.itemCount; ++i) {
            const Item& item = mItems[set.firstItem + i];
            if (!IsStrongReferenceProp(item.prop))
                continue;
            // Resolve returns pointers into mSets, so subtracting its start gives back the index.
            // Ids that resolve to nothing add no child.
            for (const MetadataSet* child : GetReferences(set, item.prop))
                children.push_back(static_cast<size_t>(child - mSets.data()));
        }
        return children;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{mPreface, childrenOf(mPreface)});
    state[mPreface] = 1;
    while (!stack.empty()) {
        // This reference is dead once push_back below has run, as the vector may move its frames.
        // Nothing may use it after that.
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            state[top.set] = 2;
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is pushed, so the parent carries on with the next
        // child when it is on top again.
        const size_t child = top.children[top.next++];
        if (state[child] == 1) {
            error = At(std::string("strong reference cycle through a ") + SetKindName(mSets[child].kind) + " set",
                       mSets[child].fileOffset);
            return false;
        }
        if (state[child] == 0) {
            state[child] = 1;
            stack.push_back(Frame{child, childrenOf(child)});
        }
    }
    return true;
}

const MetadataSet* HeaderMetadata::Resolve(const UUID& id) const
{
    auto it = std::lower_bound(mIndex.begin(), mIndex.end(), id,
                               [](const auto& entry, const UUID& key) { return entry.first < key; });
    // lower_bound gives the first id not less than the one sought, which may be a different id or
    // the end.
    if (it == mIndex.end() || it->first != id)
        return nullptr;
    return &mSets[it->second];
}

// Scans the set's own run in mItems. When a property occurs twice, the first item hides the later
// ones from every getter.
const HeaderMetadata::Item* HeaderMetadata::Find(const MetadataSet& set, Prop prop) const
{
    for (uint32_t i = 0; i < set.itemCount; ++i)
        if (mItems[set.firstItem + i].prop == prop)
            return &mItems[set.firstItem + i];
    return nullptr;
}

bool HeaderMetadata::Has(const MetadataSet& set, Prop prop) const
{
    return Find(set, prop) != nullptr;
}

std::optional<uint8_t> HeaderMetadata::GetUInt8(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    // The size must match exactly: a 2-byte item gives none here, not one of its bytes. The other
    // fixed-size getters keep the same rule.
    if (!item || item->length != 1)
        return std::nullopt;
    return mBytes[item->offset];
}

std::optional<int8_t> HeaderMetadata::GetInt8(const MetadataSet& set, Prop prop) const
{
    auto value = GetUInt8(set, prop);
    if (!value)
        return std::nullopt;
    // The byte is read as two's complement, so 0xFF becomes -1.
    return static_cast<int8_t>(*value);
}

std::optional<uint16_t> HeaderMetadata::GetUInt16(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != 2)
        return std::nullopt;
    return ReadBE16(mBytes.data() + item->offset);
}

std::optional<uint32_t> HeaderMetadata::GetUInt32(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != 4)
        return std::nullopt;
    return ReadBE32(mBytes.data() + item->offset);
}

std::optional<int64_t> HeaderMetadata::GetInt64(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != 8)
        return std::nullopt;
    return static_cast<int64_t>(ReadBE64(mBytes.data() + item->offset));
}

std::optional<bool> HeaderMetadata::GetBool(const MetadataSet& set, Prop prop) const
{
    auto value = GetUInt8(set, prop);
    if (!value)
        return std::nullopt;
    // Any nonzero byte counts as true.
    return *value != 0;
}

// Numerator first, then denominator, each 4 bytes: 00 00 61 A8 00 00 03 E9 gives 25000/1001. A
// zero denominator is passed on as it is, so callers must test for it before they divide.
std::optional<Rational32> HeaderMetadata::GetRational(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != 8)
        return std::nullopt;
    const uint8_t* p = mBytes.data() + item->offset;
    return Rational32{static_cast<int32_t>(ReadBE32(p)), static_cast<int32_t>(ReadBE32(p + 4))};
}

std::optional<UL> HeaderMetadata::GetUL(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != 16)
        return std::nullopt;
    UL label;
    std::memcpy(label.data(), mBytes.data() + item->offset, 16);
    return label;
}

std::optional<UMID> HeaderMetadata::GetUMID(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != 32)
        return std::nullopt;
    UMID umid;
    std::memcpy(umid.data(), mBytes.data() + item->offset, 32);
    return umid;
}

// An empty item gives an empty string, a missing one gives none. Surrogates are not checked or
// joined; the units come out as stored.
std::optional<std::u16string> HeaderMetadata::GetText(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item)
        return std::nullopt;
    std::u16string text;
    // Writing the test as i + 1 < length avoids a wrap at length 0 and leaves out an odd last
    // byte: 5 bytes give two units.
    for (uint32_t i = 0; i + 1 < item->length; i += 2) {
        const char16_t c = static_cast<char16_t>(ReadBE16(mBytes.data() + item->offset + i));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Needs the batch header in front of the values. Count 2 and item size 4 take 16 bytes in all. A
// count of 0 gives an empty vector, while a wrong item size or a count that does not fit gives
// none.
std::optional<std::vector<int32_t>> HeaderMetadata::GetInt32Array(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length < kBatchHeaderSize)
        return std::nullopt;
    const uint8_t* p = mBytes.data() + item->offset;
    const uint64_t count = ReadBE32(p);
    const uint64_t itemSize = ReadBE32(p + 4);
    if (itemSize != 4 || count * itemSize > item->length - kBatchHeaderSize)
        return std::nullopt;
    std::vector<int32_t> values;
    values.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        values.push_back(static_cast<int32_t>(ReadBE32(p + kBatchHeaderSize + i * 4)));
    return values;
}

// Accepts a single reference or a batch and tells them apart by length alone. A batch of 16-byte
// ids fills 8, 24, 40 or more bytes, so a full one is never 16 long. A missing item and a
// malformed batch both give an empty list.
std::vector<UUID> HeaderMetadata::ReferenceIDs(const MetadataSet& set, Prop prop) const
{
    std::vector<UUID> ids;
    const Item* item = Find(set, prop);
    if (!item)
        return ids;
    const uint8_t* p = mBytes.data() + item->offset;
    if (item->length == kReferenceSize) {
        ids.emplace_back();
        std::memcpy(ids.back().data(), p, kReferenceSize);
        return ids;
    }
    if (item->length < kBatchHeaderSize)
        return ids;
    const uint64_t count = ReadBE32(p);
    const uint64_t itemSize = ReadBE32(p + 4);
    if (itemSize != kReferenceSize || count * itemSize > item->length - kBatchHeaderSize)
        return ids;
    ids.resize(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(ids[i].data(), p + kBatchHeaderSize + i * kReferenceSize, kReferenceSize);
    return ids;
}

// Takes just the single form; a batch gives null even when it holds one id.
const MetadataSet* HeaderMetadata::GetReference(const MetadataSet& set, Prop prop) const
{
    const Item* item = Find(set, prop);
    if (!item || item->length != kReferenceSize)
        return nullptr;
    UUID id;
    std::memcpy(id.data(), mBytes.data() + item->offset, kReferenceSize);
    return Resolve(id);
}

// Accepts the single form as well, through ReferenceIDs. An id listed twice gives its set twice,
// and the result may be shorter than the batch.
std::vector<const MetadataSet*> HeaderMetadata::GetReferences(const MetadataSet& set, Prop prop) const
{
    std::vector<const MetadataSet*> sets;
    for (const UUID& id : ReferenceIDs(set, prop))
        if (const MetadataSet* target = Resolve(id))
            sets.push_back(target);
    return sets;
}

} // namespace MXF
