// A small MXF writer for the tests: partitions, a primer, structural metadata sets with
// chosen items, essence, RIP; and switches that damage what it writes. Its label table is
// its own (SMPTE 377M static tags), apart from the reader's.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <deque>
#include <string>
#include <vector>

namespace mxftest {

using Bytes = std::vector<uint8_t>;
using ID16 = std::array<uint8_t, 16>;
using UMID32 = std::array<uint8_t, 32>;

// Appends the low size bytes of value, most significant first: PutBE(out, 88, 3) adds 00 00 58.
// Higher bytes are dropped without notice, so 0x12345 with size 2 becomes 23 45. Callers cast
// signed values to unsigned first.
inline void PutBE(Bytes& out, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void Append(Bytes& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
inline void Append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// Local tags and their labels (06.0e.2b.34.01.01.01.vv + the eight bytes here).
struct TagRow {
    uint16_t tag;
    // Becomes the eighth byte of the full label, after 06.0e.2b.34.01.01.01. Metadata puts the
    // label together as it writes the primer.
    uint8_t version;
    uint8_t ul[8];
};
// Each row becomes one primer entry of 18 bytes, a 2-byte tag and a 16-byte label. Sets write
// their tags without looking here, so a tag used in a set but absent from this table reaches the
// file with no primer entry.
inline const std::vector<TagRow>& Tags()
{
    static const std::vector<TagRow> rows = {
        {0x3C0A, 1, {0x01, 0x01, 0x15, 0x02, 0, 0, 0, 0}}, {0x3B03, 2, {0x06, 0x01, 0x01, 0x04, 0x02, 0x01, 0, 0}},
        {0x3B08, 4, {0x06, 0x01, 0x01, 0x04, 0x01, 0x08, 0, 0}}, {0x3B09, 5, {0x01, 0x02, 0x02, 0x03, 0, 0, 0, 0}},
        {0x1901, 2, {0x06, 0x01, 0x01, 0x04, 0x05, 0x01, 0, 0}}, {0x1902, 2, {0x06, 0x01, 0x01, 0x04, 0x05, 0x02, 0, 0}},
        {0x2701, 2, {0x06, 0x01, 0x01, 0x06, 0x01, 0, 0, 0}},    {0x3F07, 4, {0x01, 0x03, 0x04, 0x04, 0, 0, 0, 0}},
        {0x4401, 1, {0x01, 0x01, 0x15, 0x10, 0, 0, 0, 0}},       {0x4402, 1, {0x01, 0x03, 0x03, 0x02, 0x01, 0, 0, 0}},
        {0x4403, 2, {0x06, 0x01, 0x01, 0x04, 0x06, 0x05, 0, 0}}, {0x4701, 2, {0x06, 0x01, 0x01, 0x04, 0x02, 0x03, 0, 0}},
        {0x4801, 2, {0x01, 0x07, 0x01, 0x01, 0, 0, 0, 0}},       {0x4B01, 2, {0x05, 0x30, 0x04, 0x05, 0, 0, 0, 0}},
        {0x4803, 2, {0x06, 0x01, 0x01, 0x04, 0x02, 0x04, 0, 0}}, {0x0201, 2, {0x04, 0x07, 0x01, 0, 0, 0, 0, 0}},
        {0x0202, 2, {0x07, 0x02, 0x02, 0x01, 0x01, 0x03, 0, 0}}, {0x1001, 2, {0x06, 0x01, 0x01, 0x04, 0x06, 0x09, 0, 0}},
        {0x1101, 2, {0x06, 0x01, 0x01, 0x03, 0x01, 0, 0, 0}},    {0x1102, 2, {0x06, 0x01, 0x01, 0x03, 0x02, 0, 0, 0}},
        {0x3006, 5, {0x06, 0x01, 0x01, 0x03, 0x05, 0, 0, 0}},    {0x3F01, 4, {0x06, 0x01, 0x01, 0x04, 0x06, 0x0B, 0, 0}},
        {0x3201, 2, {0x04, 0x01, 0x06, 0x01, 0, 0, 0, 0}},       {0x320C, 1, {0x04, 0x01, 0x03, 0x01, 0x04, 0, 0, 0}},
        {0x3203, 1, {0x04, 0x01, 0x05, 0x02, 0x02, 0, 0, 0}},    {0x3202, 1, {0x04, 0x01, 0x05, 0x02, 0x01, 0, 0, 0}},
        {0x3205, 1, {0x04, 0x01, 0x05, 0x01, 0x08, 0, 0, 0}},    {0x3204, 1, {0x04, 0x01, 0x05, 0x01, 0x07, 0, 0, 0}},
        {0x3209, 1, {0x04, 0x01, 0x05, 0x01, 0x0C, 0, 0, 0}},    {0x3208, 1, {0x04, 0x01, 0x05, 0x01, 0x0B, 0, 0, 0}},
        {0x320E, 1, {0x04, 0x01, 0x01, 0x01, 0x01, 0, 0, 0}},    {0x320D, 2, {0x04, 0x01, 0x03, 0x02, 0x05, 0, 0, 0}},
        {0x3302, 1, {0x04, 0x01, 0x05, 0x01, 0x05, 0, 0, 0}},    {0x3308, 2, {0x04, 0x01, 0x05, 0x01, 0x10, 0, 0, 0}},
        {0x3D03, 5, {0x04, 0x02, 0x03, 0x01, 0x01, 0x01, 0, 0}}, {0x3D02, 4, {0x04, 0x02, 0x03, 0x01, 0x04, 0, 0, 0}},
        {0x3D04, 1, {0x04, 0x02, 0x01, 0x01, 0x03, 0, 0, 0}},    {0x3D05, 1, {0x04, 0x02, 0x01, 0x01, 0x01, 0, 0, 0}},
        {0x3D07, 5, {0x04, 0x02, 0x01, 0x01, 0x04, 0, 0, 0}},    {0x3D01, 4, {0x04, 0x02, 0x03, 0x03, 0x04, 0, 0, 0}},
        {0x3D0C, 5, {0x04, 0x02, 0x07, 0x01, 0, 0, 0, 0}},       {0x3D0A, 5, {0x04, 0x02, 0x03, 0x02, 0x01, 0, 0, 0}},
        {0x3D09, 5, {0x04, 0x02, 0x03, 0x03, 0x05, 0, 0, 0}},
    };
    return rows;
}

// Set classes: byte 14 of 06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.cc.00.
enum Class : uint8_t {
    // The enum is unscoped, so these values convert to the uint8_t that FileBuilder::Add takes
    // without a cast.
    kPreface = 0x2F, kContentStorage = 0x18, kEssenceContainerData = 0x23, kMaterialPackage = 0x36,
    kSourcePackage = 0x37, kTimelineTrack = 0x3B, kSequence = 0x0F, kSourceClip = 0x11, kTimecode = 0x14,
    kCDCI = 0x28, kWave = 0x48, kSound = 0x42, kMultiple = 0x44,
};

// One metadata set held in memory until Build. The typed setters encode their value big-endian,
// pass it to Item and return the set, so calls can be chained.
struct Set {
    uint8_t cls = 0;
    ID16 id{};
    // Kept in the order of the calls, which is the order in the file. Metadata writes each length
    // in two bytes, so a value can hold at most 65535 bytes.
    std::vector<std::pair<uint16_t, Bytes>> items;

    // The braces make a vector holding the one byte v; parentheses would make v zero bytes.
    Set& U8(uint16_t tag, uint8_t v) { return Item(tag, Bytes{v}); }
    Set& U16(uint16_t tag, uint16_t v) { Bytes b; PutBE(b, v, 2); return Item(tag, b); }
    Set& U32(uint16_t tag, uint32_t v) { Bytes b; PutBE(b, v, 4); return Item(tag, b); }
    // The cast keeps the two's complement bits, so -1 is written as eight FF bytes.
    Set& I64(uint16_t tag, int64_t v) { Bytes b; PutBE(b, static_cast<uint64_t>(v), 8); return Item(tag, b); }
    // Numerator, then denominator, four bytes each: 25/1 becomes 00 00 00 19 00 00 00 01.
    Set& Rat(uint16_t tag, int32_t n, int32_t d)
    {
        Bytes b;
        PutBE(b, static_cast<uint32_t>(n), 4);
        PutBE(b, static_cast<uint32_t>(d), 4);
        return Item(tag, b);
    }
    // Writes the target's id as it is. Nothing checks that a set with this id exists, so a
    // dangling reference can be written.
    Set& Ref(uint16_t tag, const ID16& target) { return Item(tag, Bytes(target.begin(), target.end())); }
    Set& Label(uint16_t tag, const ID16& label) { return Ref(tag, label); }
    Set& Umid(uint16_t tag, const UMID32& u) { return Item(tag, Bytes(u.begin(), u.end())); }
    // A batch: the count, the element size 16, then the ids. Two targets take 8 + 32 = 40 bytes;
    // an empty list still writes the 8-byte head with count 0.
    Set& Refs(uint16_t tag, const std::vector<ID16>& targets)
    {
        Bytes b;
        PutBE(b, targets.size(), 4);
        PutBE(b, 16, 4);
        for (const ID16& t : targets)
            Append(b, t.data(), 16);
        return Item(tag, b);
    }
    // The same batch form with 4-byte elements: {7, 320} becomes the four words 2, 4, 7 and 320,
    // 16 bytes in all.
    Set& Int32s(uint16_t tag, const std::vector<int32_t>& values)
    {
        Bytes b;
        PutBE(b, values.size(), 4);
        PutBE(b, 4, 4);
        for (int32_t v : values)
            PutBE(b, static_cast<uint32_t>(v), 4);
        return Item(tag, b);
    }
    // UTF-16 big-endian with no terminator; the item's length alone marks the end. "clip A" takes
    // 12 bytes.
    Set& Text(uint16_t tag, const std::u16string& text)
    {
        Bytes b;
        for (char16_t c : text)
            PutBE(b, c, 2);
        return Item(tag, b);
    }
    // Appends and does not replace: setting a tag twice writes it twice. To change a value, call
    // Remove for the tag first, then set it again, which moves the item to the end of the set.
    Set& Item(uint16_t tag, Bytes value)
    {
        items.emplace_back(tag, std::move(value));
        return *this;
    }
    // Drops each item that has the tag and does nothing when there is none. The set's own id is
    // not among the items, so removing 0x3C0A here does not take it out of the file.
    void Remove(uint16_t tag)
    {
        std::erase_if(items, [tag](const auto& item) { return item.first == tag; });
    }
};

// x and y land in bytes 11 and 12, the only ones in which the three definitions below differ.
inline ID16 DataDef(uint8_t x, uint8_t y)
{
    return {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01, 0x01, 0x03, 0x02, x, y, 0x00, 0x00, 0x00};
}
inline const ID16 kPictureDef = DataDef(0x02, 0x01);
inline const ID16 kSoundDef = DataDef(0x02, 0x02);
inline const ID16 kTimecodeDef = DataDef(0x01, 0x01);
// DV-based 25 Mbit/s 525/60 and D-10 50 Mbit/s 625/50 picture coding labels.
inline const ID16 kDV525Label = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01,
                                 0x04, 0x01, 0x02, 0x02, 0x02, 0x02, 0x01, 0x00};
inline const ID16 kD10Label625 = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01,
                                  0x04, 0x01, 0x02, 0x02, 0x01, 0x02, 0x01, 0x01};
// Written into each partition pack and, by MakeStandard, into the preface, so the two agree.
inline const ID16 kOP1a = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01,
                           0x0D, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};

// Bytes 16 to 30 are filled with B0 to BE and byte 31 is the argument. Two results differ in that
// last byte alone, so a comparison that stops early takes them for equal, and the same argument
// gives the same UMID again.
inline UMID32 MakeUMID(uint8_t last)
{
    UMID32 u{0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0D, 0x20, 0x13, 0x00, 0x00, 0x00};
    for (int i = 16; i < 32; ++i)
        u[i] = static_cast<uint8_t>(0xA0 + i);
    u[31] = last;
    return u;
}

// Switches that change or damage what Build writes.
struct BuildOptions {
    bool rip = true;
    // Without a footer the header's footer offset stays 0, the RIP lists two partitions instead of
    // three, and metadataInFooter has no effect.
    bool footer = true;
    // Goes into the key of the header's pack only; the body and footer packs are written with 4.
    uint8_t headerStatus = 4;        // closed complete
    bool metadataInFooter = false;   // the footer repeats the header metadata
    // The footer's pack gets fill only when metadata follows it.
    bool fillAfterPacks = true;      // KAG fill after each partition pack
    // The sets still use these tags, so a reader meets tags that it cannot resolve through the
    // primer.
    std::vector<uint16_t> primerWithout; // tags left out of the primer
    // Only the declared size changes; the entries themselves stay 18 bytes long.
    uint32_t primerItemSize = 18;
    // Replaces the declared count while the primer's length and entries stay true. It is written
    // in four bytes, and a count of 0 cannot be forced.
    uint64_t primerCountOverride = 0;    // 0: the true count
    // Otherwise the length takes three bytes after 0x83, which limits the essence to 16777215
    // bytes.
    bool essenceBerNine = true;          // the essence length as a 9-byte BER
};

// Add collects sets, which the caller fills in through the returned references; Build then lays
// out header, body, footer and RIP. Build changes neither the sets nor the essence, so one builder
// can write several variants with different options or with sets edited in between.
class FileBuilder {
public:
    // The reference stays valid while more sets are added, because a deque does not move its
    // elements when it grows at the end. Sets are written in the order they were added.
    Set& Add(uint8_t cls)
    {
        mSets.emplace_back();
        Set& set = mSets.back();
        set.cls = cls;
        set.id = NextID();
        return set;
    }
    // AD, zeros, then the low 16 bits of the counter: the first id ends in 00 01. Ids repeat after
    // 65536 calls.
    ID16 NextID()
    {
        ID16 id{};
        id[0] = 0xAD;
        id[14] = static_cast<uint8_t>(mNext >> 8);
        id[15] = static_cast<uint8_t>(mNext);
        ++mNext;
        return id;
    }
    // Erasing or inserting in the middle of the deque invalidates the references that Add
    // returned, and with them the pointers in a Standard.
    std::deque<Set>& Sets() { return mSets; }
    void SetEssence(Bytes essence) { mEssence = std::move(essence); }

    // Offsets of what Build wrote.
    uint64_t essenceValueOffset = 0;
    // Where the primer's key starts, past any fill. Each Build overwrites both offsets, so they
    // describe the latest file and are 0 before the first.
    uint64_t headerMetadataOffset = 0;

    Bytes Build(const BuildOptions& o = {})
    {
        Bytes file;
        // Made before the header's pack, which must state its size, and used again unchanged for
        // the footer.
        const Bytes metadata = Metadata(o);
        // Header partition.
        const size_t headerPack = file.size();
        // The header is at offset 0 and has no previous partition. The byte count covers the
        // metadata without the fill that may come before it.
        WritePack(file, 0x02, o.headerStatus, 0, 0, metadata.size(), 0);
        if (o.fillAfterPacks)
            Fill(file, 32);
        headerMetadataOffset = file.size();
        Append(file, metadata);
        // Body partition with the essence.
        const uint64_t body = file.size();
        // The previous partition is the header, at offset 0. Body SID 1 is repeated in the RIP
        // entry and in the essence container data of MakeStandard; the three must agree for a
        // reader to match essence and package.
        WritePack(file, 0x03, 4, body, 0, 0, 1);
        if (o.fillAfterPacks)
            Fill(file, 40);
        // The key is fixed and does not follow the tracks that the sets describe.
        const uint8_t essenceKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                        0x0D, 0x01, 0x03, 0x01, 0x16, 0x01, 0x01, 0x01};
        Append(file, essenceKey, 16);
        // In BER's long form the low bits of the first byte count the length bytes. The default 64
        // bytes of essence give 88 and seven zeros, then 40, so the value starts 25 bytes after
        // the key's start; in the short variant it is 20.
        if (o.essenceBerNine) {
            file.push_back(0x88);
            PutBE(file, mEssence.size(), 8);
        } else {
            file.push_back(0x83);
            PutBE(file, mEssence.size(), 3);
        }
        essenceValueOffset = file.size();
        Append(file, mEssence);
        // 0 can stand for "no footer", since the header comes first and a real footer offset is
        // larger. The patch below fills bytes 44 to 51 of the header's pack; the body's pack keeps
        // 0 there.
        uint64_t footer = 0;
        if (o.footer) {
            footer = file.size();
            WritePack(file, 0x04, 4, footer, body, o.metadataInFooter ? metadata.size() : 0, 0);
            if (o.metadataInFooter) {
                if (o.fillAfterPacks)
                    Fill(file, 32);
                Append(file, metadata);
            }
        }
        // Back-patch the header's footer offset (value offset 20 + 8 + 8 + 8).
        if (footer)
            for (int i = 0; i < 8; ++i)
                file[headerPack + 20 + 24 + i] = static_cast<uint8_t>(footer >> (8 * (7 - i)));
        if (o.rip) {
            // Built apart from the file so that rip.size() counts this pack alone.
            Bytes rip;
            const uint8_t key[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                     0x0D, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
            std::vector<std::pair<uint32_t, uint64_t>> entries = {{0, 0}, {1, body}};
            if (footer)
                entries.emplace_back(0, footer);
            Append(rip, key, 16);
            rip.push_back(0x83);
            // Each entry takes 4 + 8 bytes and the closing length 4: three partitions give 40.
            PutBE(rip, entries.size() * 12 + 4, 3);
            for (auto [sid, offset] : entries) {
                PutBE(rip, sid, 4);
                PutBE(rip, offset, 8);
            }
            // The pack's whole length, this field included: 20 + 36 + 4 = 60 for three entries. A
            // reader takes the last four bytes of the file and steps back that far to the key.
            PutBE(rip, rip.size() + 4, 4);
            Append(file, rip);
        }
        return file;
    }

private:
    // Adds 20 bytes of key and length before the zeros, so Fill(file, 32) moves the position by
    // 52.
    static void Fill(Bytes& out, size_t valueSize)
    {
        const uint8_t key[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x02,
                                 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
        Append(out, key, 16);
        out.push_back(0x83);
        PutBE(out, valueSize, 3);
        out.insert(out.end(), valueSize, 0);
    }

    static void WritePack(Bytes& out, uint8_t kind, uint8_t status, uint64_t self, uint64_t previous,
                          uint64_t headerBytes, uint32_t bodySID)
    {
        const uint8_t key[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                 0x0D, 0x01, 0x02, 0x01, 0x01, kind, status, 0x00};
        Append(out, key, 16);
        out.push_back(0x83);
        // The fields below add up to this: 80 bytes up to and including the operational pattern,
        // plus 8 for the empty batch. A field added or resized needs a new length here and may
        // shift the footer offset that Build patches.
        PutBE(out, 88, 3);
        PutBE(out, 1, 2);
        PutBE(out, 3, 2);
        PutBE(out, 1, 4);       // KAG
        PutBE(out, self, 8);
        PutBE(out, previous, 8);
        PutBE(out, 0, 8);       // footer, patched
        PutBE(out, headerBytes, 8);
        PutBE(out, 0, 8);       // index bytes
        PutBE(out, 0, 4);       // index SID
        PutBE(out, 0, 8);       // body offset
        PutBE(out, bodySID, 4);
        Append(out, kOP1a.data(), 16);
        // An empty batch of essence container labels: count 0, element size 16.
        PutBE(out, 0, 4);
        PutBE(out, 16, 4);
    }

    Bytes Metadata(const BuildOptions& o) const
    {
        Bytes out;
        // Primer.
        Bytes primer;
        size_t count = 0;
        for (const TagRow& row : Tags()) {
            if (std::find(o.primerWithout.begin(), o.primerWithout.end(), row.tag) != o.primerWithout.end())
                continue;
            PutBE(primer, row.tag, 2);
            const uint8_t prefix[8] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, row.version};
            Append(primer, prefix, 8);
            Append(primer, row.ul, 8);
            ++count;
        }
        const uint8_t primerKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                       0x0D, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00};
        Append(out, primerKey, 16);
        out.push_back(0x83);
        // Eight bytes for count and element size, then 18 for each tag that was kept.
        PutBE(out, primer.size() + 8, 3);
        PutBE(out, o.primerCountOverride ? o.primerCountOverride : count, 4);
        PutBE(out, o.primerItemSize, 4);
        Append(out, primer);
        for (const Set& set : mSets) {
            Bytes value;
            // Each set opens with its own id, which other sets refer to. It comes from set.id, not
            // from the items.
            PutBE(value, 0x3C0A, 2);
            PutBE(value, 16, 2);
            Append(value, set.id.data(), 16);
            for (const auto& [tag, bytes] : set.items) {
                PutBE(value, tag, 2);
                PutBE(value, bytes.size(), 2);
                Append(value, bytes);
            }
            // 0x53 in the sixth byte announces a local set with 2-byte tags and 2-byte lengths,
            // the form in which the items above are written.
            const uint8_t key[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                     0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, set.cls, 0x00};
            Append(out, key, 16);
            out.push_back(0x83);
            PutBE(out, value.size(), 3);
            Append(out, value);
        }
        return out;
    }

    std::deque<Set> mSets; // stable addresses: Add hands out references
    // 64 bytes of 0x11; with braces it would be a vector of two bytes.
    Bytes mEssence = Bytes(64, 0x11);
    uint32_t mNext = 1;
};

// Replaces an existing file. The stream closes on return, so the caller can open the file for
// reading at once.
inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace mxftest

namespace mxftest {

// A typical file: a material package with a timecode track, a picture track and sound
// tracks, each clip naming the file package; the file package's tracks and its descriptor
// (a multiple descriptor of CDCI and WAVE sub-descriptors, or one descriptor).
struct Layout {
    bool picture = true;
    int soundTracks = 2;
    // When false, the file package points straight at the picture descriptor or, without a
    // picture, at the first sound descriptor. That last case needs at least one sound track.
    bool multiple = true;
    bool primaryPackage = true;
    uint32_t firstTrackID = 1; // the timecode track's id; the others follow
};

// The pointers lead into the builder's deque, so the builder must outlive them. An edit made
// through them shows in the next Build.
struct Standard {
    Set* preface = nullptr;
    Set* storage = nullptr;
    Set* material = nullptr;
    Set* file = nullptr;
    Set* descriptor = nullptr;
    // Null when the layout has no picture.
    Set* picture = nullptr;            // the picture descriptor
    std::vector<Set*> sounds;          // the sound descriptors, by sound track
    std::vector<Set*> materialSoundTracks;
    std::vector<Set*> materialSoundSequences;
    std::vector<Set*> materialSoundClips;
    Set* ecd = nullptr;
    UMID32 materialUID = MakeUMID(0x01);
    UMID32 fileUID = MakeUMID(0x02);
    // Named as the source by the file package's clips; no package with this UID is added.
    UMID32 tapeUID = MakeUMID(0x03);
};

// Adds the sets from the leaves up, since a parent stores the ids of its children: tracks before
// packages, and the preface last.
inline Standard MakeStandard(FileBuilder& b, const Layout& layout = {})
{
    Standard s;
    // Adds a clip, its sequence and its track, and returns the track's id for the package's list.
    // Without a source it makes a timecode component in place of a clip. The three out pointers
    // may be null.
    auto track = [&](uint32_t id, const ID16& def, int32_t rateN, int32_t rateD, int64_t duration,
                     const UMID32* source, uint32_t sourceTrack, Set** outTrack, Set** outSeq, Set** outClip) {
        Set& clip = b.Add(source ? kSourceClip : kTimecode);
        clip.Label(0x0201, def).I64(0x0202, duration);
        if (source)
            clip.Umid(0x1101, *source).U32(0x1102, sourceTrack);
        Set& seq = b.Add(kSequence);
        seq.Label(0x0201, def).I64(0x0202, duration).Refs(0x1001, {clip.id});
        Set& t = b.Add(kTimelineTrack);
        t.U32(0x4801, id).Rat(0x4B01, rateN, rateD).Ref(0x4803, seq.id);
        if (outTrack)
            *outTrack = &t;
        if (outSeq)
            *outSeq = &seq;
        if (outClip)
            *outClip = &clip;
        return t.id;
    };
    // With the defaults the ids are 1 for timecode, 2 for picture, 3 and 4 for sound. Without a
    // picture the sound tracks start at 2.
    const uint32_t tc = layout.firstTrackID;
    const uint32_t pic = tc + 1;
    const uint32_t firstSound = layout.picture ? pic + 1 : pic;

    Set& material = b.Add(kMaterialPackage);
    s.material = &material;
    std::vector<ID16> mTracks{track(tc, kTimecodeDef, 25, 1, 10, nullptr, 0, nullptr, nullptr, nullptr)};
    if (layout.picture)
        mTracks.push_back(track(pic, kPictureDef, 25, 1, 10, &s.fileUID, pic, nullptr, nullptr, nullptr));
    for (int i = 0; i < layout.soundTracks; ++i) {
        Set *t, *q, *c;
        // The clip names the track with the same id in the file package. 19200 samples at 48000
        // last 0.4 s, as long as the 10 frames at 25.
        mTracks.push_back(track(firstSound + i, kSoundDef, 48000, 1, 19200, &s.fileUID, firstSound + i, &t,
                                &q, &c));
        s.materialSoundTracks.push_back(t);
        s.materialSoundSequences.push_back(q);
        s.materialSoundClips.push_back(c);
    }
    material.Umid(0x4401, s.materialUID).Text(0x4402, u"clip A").Refs(0x4403, mTracks);

    Set& file = b.Add(kSourcePackage);
    s.file = &file;
    std::vector<ID16> fTracks{track(tc, kTimecodeDef, 25, 1, 10, nullptr, 0, nullptr, nullptr, nullptr)};
    if (layout.picture)
        fTracks.push_back(track(pic, kPictureDef, 25, 1, 10, &s.tapeUID, 1, nullptr, nullptr, nullptr));
    for (int i = 0; i < layout.soundTracks; ++i)
        fTracks.push_back(track(firstSound + i, kSoundDef, 48000, 1, 19200, &s.tapeUID, 1 + i, nullptr, nullptr,
                                nullptr));
    std::vector<ID16> subs;
    if (layout.picture) {
        Set& p = b.Add(kCDCI);
        // 0x3006 holds the id of the file package's picture track, which links the descriptor to
        // it. Stored and sampled heights are 304 and the display height 288, each for one field.
        p.U32(0x3006, pic).Label(0x3201, kD10Label625).U8(0x320C, 1).U32(0x3203, 720).U32(0x3202, 304)
            .U32(0x3205, 720).U32(0x3204, 304).U32(0x3209, 720).U32(0x3208, 288).Rat(0x320E, 4, 3)
            .Int32s(0x320D, {7, 320}).U32(0x3302, 2).U32(0x3308, 1);
        s.picture = &p;
        subs.push_back(p.id);
    }
    for (int i = 0; i < layout.soundTracks; ++i) {
        Set& w = b.Add(kWave);
        // The values agree with each other: one channel of 24 bits is 3 bytes per sample, and
        // 48000 x 3 = 144000 bytes per second.
        w.U32(0x3006, firstSound + i).Rat(0x3D03, 48000, 1).U8(0x3D02, 1).U8(0x3D04, 0xF6).U8(0x3D05, 1)
            .U32(0x3D07, 1).U32(0x3D01, 24).U8(0x3D0C, 0xFB).U16(0x3D0A, 3).U32(0x3D09, 144000);
        s.sounds.push_back(&w);
        subs.push_back(w.id);
    }
    if (layout.multiple) {
        Set& m = b.Add(kMultiple);
        m.Refs(0x3F01, subs);
        s.descriptor = &m;
    } else {
        // The remaining descriptors have been added as well and are written to the file, but
        // nothing refers to them.
        s.descriptor = layout.picture ? s.picture : s.sounds.front();
    }
    file.Umid(0x4401, s.fileUID).Refs(0x4403, fTracks).Ref(0x4701, s.descriptor->id);

    Set& ecd = b.Add(kEssenceContainerData);
    // Links the file package to body SID 1, the stream of the builder's body partition.
    ecd.Umid(0x2701, s.fileUID).U32(0x3F07, 1);
    s.ecd = &ecd;
    Set& storage = b.Add(kContentStorage);
    storage.Refs(0x1901, {material.id, file.id}).Refs(0x1902, {ecd.id});
    s.storage = &storage;
    Set& preface = b.Add(kPreface);
    preface.Ref(0x3B03, storage.id).Label(0x3B09, kOP1a);
    if (layout.primaryPackage)
        preface.Ref(0x3B08, material.id);
    s.preface = &preface;
    return s;
}

} // namespace mxftest
