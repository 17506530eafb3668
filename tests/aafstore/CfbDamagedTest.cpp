// Damaged compound files: each corruption of a written file fails to open with a message, and
// nothing reads out of bounds, loops or crashes (run under the sanitizer build too).
#include "CfbTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace cfbtest;

namespace {

// Checks that the compound-file reader refuses damaged input and says why. BaseFile writes one
// sound container, and the parameterized tests damage copies of it for both sector sizes: one
// named edit at a time, by cutting, or by random bytes. RawCfb edits the byte vector it was given
// in place, so a test copies the base, patches the copy through it and hands that copy to
// Reader::FromMemory. The two tests at the end need no base file: one uses input that was never a
// container, the other a file big enough to need DIFAT sectors.
constexpr uint32_t kEnd = 0xFFFFFFFEu;

// A file with storages, a large stream over several sectors, small streams in the mini
// stream over several mini sectors, and enough entries for several directory sectors.
std::vector<uint8_t> BaseFile(unsigned sectorSize)
{
    // The sizes matter to the corruptions below. The big stream is above the 4,096-byte mini
    // stream cutoff and fills 5 sectors of 4,096 bytes (17,288 bytes) or 13 of 512 (6,536 bytes),
    // so its chain has the entries c[0] to c[3]. The 85 directory entries do not fill their last
    // sector, which leaves an unused entry at the end.
    Writer w(sectorSize);
    w.SetClassId(0, MakeClsid(1));
    const uint32_t a = w.AddStorage(0, u"A", MakeClsid(2));
    const uint32_t b = w.AddStorage(0, u"B", MakeClsid(3));
    std::vector<uint8_t> big(3 * sectorSize + 5000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 13);
    w.SetStream(w.AddStream(a, u"big"), big);
    std::vector<uint8_t> small(300, 0x5A);
    w.SetStream(w.AddStream(a, u"small"), small);
    for (int i = 0; i < 40; ++i) {
        const uint32_t s = w.AddStorage(b, U16("e{" + std::to_string(i) + "}"), MakeClsid(uint8_t(i)));
        w.SetStream(w.AddStream(s, u"properties"), std::vector<uint8_t>(10 + i, uint8_t(i)));
    }
    std::vector<uint8_t> bytes;
    std::string err;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one.
    EXPECT_TRUE(w.SaveToMemory(bytes, &err)) << err;
    return bytes;
}

std::vector<uint32_t> Chain(const RawCfb& raw, uint32_t start)
{
    std::vector<uint32_t> c;
    // Values from 0xFFFFFFFA up are markers such as end of chain or free, not sector numbers. The
    // limit of 1,000 ends the walk even on a chain that loops.
    for (uint32_t s = start; s < 0xFFFFFFFAu && c.size() < 1000; s = raw.Fat(s)) c.push_back(s);
    return c;
}

struct Corruption {
    const char* what;
    std::function<void(RawCfb&)> apply;
};

// Each edit should break one rule and leave the rest of the file valid, so that the named check is
// the one that fires. "Same name twice" turns A into b, which clashes with B only because names
// are compared without regard to case.
std::vector<Corruption> Corruptions()
{
    auto entry = [](RawCfb& r, const char16_t* name) { return r.EntryOffset(r.Find(name)); };
    // The helpers are captured by value because the returned functions outlive this call.
    auto bigChain = [entry](RawCfb& r) { return Chain(r, r.Get32(entry(r, u"big") + 116)); };
    return {
        {"signature", [](RawCfb& r) { r.bytes[3] ^= 0xFF; }},
        {"major version", [](RawCfb& r) { r.Put16(26, 5); }},
        {"byte order", [](RawCfb& r) { r.Put16(28, 0xFEFF); }},
        {"sector shift", [](RawCfb& r) { r.Put16(30, 10); }},
        {"mini sector shift", [](RawCfb& r) { r.Put16(32, 7); }},
        {"mini stream cutoff", [](RawCfb& r) { r.Put32(56, 0); }},
        {"no FAT sectors", [](RawCfb& r) { r.Put32(44, 0); }},
        {"FAT sector count beyond the file", [](RawCfb& r) { r.Put32(44, 0x7FFFFFFF); }},
        {"more FAT sectors than listed", [](RawCfb& r) { r.Put32(44, r.Get32(44) + 1); }},
        {"DIFAT count beyond the file", [](RawCfb& r) { r.Put32(72, 0x10000000); }},
        {"FAT sector beyond the file", [](RawCfb& r) { r.Put32(76, 0x00FFFFFF); }},
        {"FAT sector is a directory sector", [](RawCfb& r) { r.Put32(76, r.dirSectors[0]); }},
        {"first directory sector beyond the file", [](RawCfb& r) { r.Put32(48, 0x00FFFFFF); }},
        {"first directory sector free", [](RawCfb& r) { r.Put32(48, 0xFFFFFFFF); }},
        {"directory chain cycle",
         [](RawCfb& r) { r.Put32(r.FatEntryOffset(r.dirSectors.back()), r.dirSectors.front()); }},
        {"directory chain into the FAT",
         [](RawCfb& r) { r.Put32(r.FatEntryOffset(r.dirSectors.front()), r.fatSectors.front()); }},
        {"mini FAT chain cycle",
         [](RawCfb& r) {
             const uint32_t s = r.Get32(60);
             r.Put32(r.FatEntryOffset(s), s);
         }},
        {"mini FAT sector beyond the file", [](RawCfb& r) { r.Put32(60, 0x00FFFFFF); }},
        {"stream chain points to itself",
         [bigChain](RawCfb& r) {
             const auto c = bigChain(r);
             r.Put32(r.FatEntryOffset(c[2]), c[2]);
         }},
        {"stream chain loops back",
         [bigChain](RawCfb& r) {
             // Makes a cycle of four sectors, which a check for a sector that points to itself
             // would not notice.
             const auto c = bigChain(r);
             r.Put32(r.FatEntryOffset(c[3]), c[0]);
         }},
        {"stream chain ends early",
         [bigChain](RawCfb& r) {
             // Leaves two sectors in the chain, too few for the size in the directory entry: 8,192
             // of 17,288 bytes with 4,096-byte sectors.
             const auto c = bigChain(r);
             r.Put32(r.FatEntryOffset(c[1]), kEnd);
         }},
        {"stream chain free sector",
         [bigChain](RawCfb& r) {
             const auto c = bigChain(r);
             r.Put32(r.FatEntryOffset(c[1]), 0xFFFFFFFF);
         }},
        {"stream chain beyond the file",
         [bigChain](RawCfb& r) {
             const auto c = bigChain(r);
             // The header takes the first sector's space, so a file 40 sectors long has sectors 0
             // to 38; this formula gives 43.
             r.Put32(r.FatEntryOffset(c[1]), uint32_t(r.bytes.size() / r.sectorSize + 3));
         }},
        {"stream chain into the directory",
         [bigChain](RawCfb& r) {
             const auto c = bigChain(r);
             r.Put32(r.FatEntryOffset(c[1]), r.dirSectors[0]);
         }},
        {"stream start beyond the file", [entry](RawCfb& r) { r.Put32(entry(r, u"big") + 116, 0x00FFFFFF); }},
        {"stream size beyond the file",
         [entry](RawCfb& r) { r.Put32(entry(r, u"big") + 120, uint32_t(r.bytes.size() + 1)); }},
        {"stream size 2^40",
         [entry](RawCfb& r) {
             r.Put32(entry(r, u"big") + 120, 0);
             // A high half of 0x100 is 0x100 * 2^32 = 2^40. With 512-byte sectors the low half is
             // set just under 4 GiB instead, so the size is still impossible.
             r.Put32(entry(r, u"big") + 124, r.sectorSize == 4096 ? 0x100 : 0); // v3 ignores the high half
             if (r.sectorSize == 512) r.Put32(entry(r, u"big") + 120, 0xFFFFFFF0u);
         }},
        {"small stream size beyond its mini chain", [entry](RawCfb& r) { r.Put32(entry(r, u"small") + 120, 4000); }},
        {"small stream start beyond the mini stream",
         [entry](RawCfb& r) { r.Put32(entry(r, u"small") + 116, 0x0FFFFFFF); }},
        {"mini chain cycle",
         [entry](RawCfb& r) {
             const uint32_t m = r.Get32(entry(r, u"small") + 116);
             const uint32_t mf = r.Get32(60);
             // Points the second mini sector back to the first. This relies on the writer having
             // placed the stream's mini sectors one after another.
             r.Put32(r.SectorOffset(mf) + 4 * (m + 1), m);
         }},
        {"root mini stream size beyond the file",
         [](RawCfb& r) { r.Put32(r.EntryOffset(0) + 120, uint32_t(r.bytes.size() * 2)); }},
        {"root mini stream start beyond the file", [](RawCfb& r) { r.Put32(r.EntryOffset(0) + 116, 0x00FFFFFF); }},
        {"root is not a root", [](RawCfb& r) { r.bytes[r.EntryOffset(0) + 66] = 1; }},
        {"root child is the root", [](RawCfb& r) { r.Put32(r.EntryOffset(0) + 76, 0); }},
        {"child link out of range", [entry](RawCfb& r) { r.Put32(entry(r, u"A") + 76, 100000); }},
        {"sibling link to itself",
         [entry](RawCfb& r) { r.Put32(entry(r, u"small") + 68, r.Find(u"small")); }},
        {"sibling link to the parent",
         [entry](RawCfb& r) { r.Put32(entry(r, u"big") + 72, r.Find(u"A")); }},
        {"two storages share children",
         [entry](RawCfb& r) { r.Put32(entry(r, u"A") + 76, r.Get32(entry(r, u"B") + 76)); }},
        {"child link to an unused entry",
         [entry](RawCfb& r) { r.Put32(entry(r, u"A") + 76, uint32_t(r.EntryCount() - 1)); }},
        {"name length 0", [entry](RawCfb& r) { r.Put16(entry(r, u"big") + 64, 0); }},
        {"name length odd", [entry](RawCfb& r) { r.Put16(entry(r, u"big") + 64, 7); }},
        {"name length 66", [entry](RawCfb& r) { r.Put16(entry(r, u"big") + 64, 66); }},
        {"name without terminator",
         [entry](RawCfb& r) {
             // 64 bytes is the longest length allowed, so the missing terminator is the only thing
             // wrong with the name.
             const size_t off = entry(r, u"big");
             for (int i = 0; i < 32; ++i) r.Put16(off + 2 * i, u'Q');
             r.Put16(off + 64, 64);
         }},
        {"NUL inside a name", [entry](RawCfb& r) { r.Put16(entry(r, u"big") + 2, 0); }},
        {"same name twice", [entry](RawCfb& r) { r.Put16(entry(r, u"A"), u'b'); }},
        {"entry type", [entry](RawCfb& r) { r.bytes[entry(r, u"big") + 66] = 7; }},
        {"entry colour", [entry](RawCfb& r) { r.bytes[entry(r, u"big") + 67] = 2; }},
    };
}

class CfbDamaged : public ::testing::TestWithParam<unsigned> {};

TEST_P(CfbDamaged, EachCorruptionFailsWithAMessage)
{
    const auto base = BaseFile(GetParam());
    std::string err;
    // The undamaged file must open, or the failures below would prove nothing.
    ASSERT_TRUE(Reader::FromMemory(base, &err)) << err;
    for (const auto& c : Corruptions()) {
        SCOPED_TRACE(c.what);
        auto bytes = base;
        RawCfb raw(bytes);
        c.apply(raw);
        // Catches an edit that wrote the value already there, which would otherwise look like a
        // reader that accepts damage.
        ASSERT_NE(bytes, base);
        err.clear();
        auto r = Reader::FromMemory(bytes, &err);
        EXPECT_FALSE(r);
        EXPECT_FALSE(err.empty());
    }
}

TEST_P(CfbDamaged, TruncatedFilesFail)
{
    const auto base = BaseFile(GetParam());
    // Every sector of a written file is used, so any cut loses something.
    std::vector<size_t> cuts{0, 1, 7, 8, 100, 511, 512, 513, base.size() - 1};
    // Cuts at each sector boundary, in the middle of each sector, and 37 bytes past both: 512,
    // 549, 768, 805 and so on for 512-byte sectors.
    for (size_t off = GetParam(); off < base.size(); off += GetParam() / 2) {
        cuts.push_back(off);
        cuts.push_back(off + 37);
    }
    for (size_t cut : cuts) {
        if (cut >= base.size()) continue;
        SCOPED_TRACE(cut);
        std::string err;
        auto r = Reader::FromMemory(std::vector<uint8_t>(base.begin(), base.begin() + cut), &err);
        EXPECT_FALSE(r);
        EXPECT_FALSE(err.empty());
    }
}

TEST_P(CfbDamaged, RandomDamageNeverCrashes)
{
    // Flip bytes where the structures are (header, tables, directory) and read whatever opens.
    const auto base = BaseFile(GetParam());
    // A fixed seed per sector size makes a failing round repeatable.
    std::mt19937 rng(GetParam());
    const size_t structEnd = std::min(base.size(), size_t(GetParam()) * 12);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        auto bytes = base;
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const size_t at = rng() % structEnd;
            // One time in three the byte becomes 0xFF, which makes marker values and huge numbers
            // more likely than random bytes alone would.
            bytes[at] = (rng() % 3 == 0) ? 0xFF : uint8_t(rng());
        }
        std::string err;
        auto r = Reader::FromMemory(std::move(bytes), &err);
        if (r) {
            ++opened;
            DumpTree(*r);
        } else {
            EXPECT_FALSE(err.empty());
        }
    }
    EXPECT_GT(opened, 0) << "some flips touch nothing that matters";
}

INSTANTIATE_TEST_SUITE_P(Sectors, CfbDamaged, ::testing::Values(4096u, 512u),
                         [](const auto& info) { return "S" + std::to_string(info.param); });

TEST(CfbDamagedInput, NotACompoundFile)
{
    const std::string text = "This is a text file, not an AAF file.\n";
    std::vector<std::vector<uint8_t>> inputs{{}, std::vector<uint8_t>(text.begin(), text.end()),
                                             std::vector<uint8_t>(8, 0), std::vector<uint8_t>(4096, 0xFF)};
    std::vector<uint8_t> sigOnly{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    inputs.push_back(sigOnly);
    // The signature now matches and the length is plausible, so the reader has to reject the
    // header fields after it.
    sigOnly.resize(8200, 0xA5);
    inputs.push_back(sigOnly);
    for (const auto& in : inputs) {
        std::string err;
        EXPECT_FALSE(Reader::FromMemory(in, &err));
        EXPECT_FALSE(err.empty());
    }
}

TEST(CfbDamagedInput, DifatChainCycleAndTruncation)
{
    // A 512-byte-sector file large enough for DIFAT sectors.
    Writer w(512);
    // 17 MiB is 34,816 sectors of 512 bytes. At 128 entries per FAT sector that takes at least 272
    // FAT sectors; the header lists 109 and a DIFAT sector 127, so two DIFAT sectors are needed.
    w.SetStream(w.AddStream(0, u"Data"), std::vector<uint8_t>(17u << 20, 1));
    std::vector<uint8_t> base;
    std::string err;
    ASSERT_TRUE(w.SaveToMemory(base, &err)) << err;
    RawCfb raw0(base);
    const uint32_t firstDifat = raw0.Get32(68);
    ASSERT_GE(raw0.Get32(72), 2u);
    {
        auto bytes = base;
        RawCfb raw(bytes);
        raw.Put32(raw.SectorOffset(firstDifat) + 508, firstDifat); // next DIFAT sector = itself
        EXPECT_FALSE(Reader::FromMemory(bytes, &err));
        EXPECT_NE(err.find("DIFAT"), std::string::npos) << err;
    }
    {
        auto bytes = base;
        RawCfb raw(bytes);
        // Ends the chain after one DIFAT sector while the header still counts at least two.
        raw.Put32(raw.SectorOffset(firstDifat) + 508, kEnd);
        EXPECT_FALSE(Reader::FromMemory(bytes, &err));
    }
    {
        auto bytes = base;
        RawCfb raw(bytes);
        // Turns the file offset back into a sector number: sector 9 starts at 5,120, and 5,120 /
        // 512 - 1 = 9. The DIFAT sector then names itself as a FAT sector.
        raw.Put32(raw.SectorOffset(firstDifat) + 4, raw.SectorOffset(firstDifat) / 512 - 1); // lists itself
        EXPECT_FALSE(Reader::FromMemory(bytes, &err));
    }
    for (size_t cut : {base.size() / 2, base.size() - 512, base.size() - 1}) {
        EXPECT_FALSE(Reader::FromMemory(std::vector<uint8_t>(base.begin(), base.begin() + cut), &err));
    }
}

} // namespace
