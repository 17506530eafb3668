// Compound-file writer and reader: round trips, the directory tree, the header, misuse, and
// what an independent reader (olefile, libgsf) sees in a written file.
#include "CfbTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace cfbtest;
using aafstore::cfb::CompareNames;

namespace {

// Fills a buffer from a linear congruential generator, so a size and a seed give the same bytes on
// each call, and a shorter buffer is a prefix of a longer one with the same seed. Tests rely on
// this: they make the expected bytes a second time instead of keeping them, and a stream source
// can rebuild its data for each piece it is asked for.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> d(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : d) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the byte comes from bits
        // 16 to 23. With seed 0, x starts at 1, becomes 1103527590, and the first byte is 198.
        b = uint8_t(x >> 16);
    }
    return d;
}

// The tree that the round trips write: storages with class ids, streams on both sides of the
// mini-stream cutoff, empty streams and storages, and a storage with many siblings, written
// in interleaved pieces so that many streams are open at once.
struct Model {
    // One entry of the expected tree. A storage uses clsid and kids, a stream uses data;
    // ExpectModel compares clsid for the root and storages and the bytes for streams.
    struct Node {
        std::u16string name;
        bool storage = false;
        ClassId clsid{};
        std::vector<uint8_t> data;
        std::vector<Node> kids;
    };
    Node root;
};

// Builds the same tree for the same count, so a test can write it and later compare against it.
// The count sets how many storages sit under "Mobs-1901"; the rest of the tree is fixed. Names
// within one storage must stay distinct without regard to case, or the save fails.
Model MakeModel(size_t siblings)
{
    Model m;
    m.root.storage = true;
    m.root.clsid = MakeClsid(1);
    // The sizes sit on and beside the edges where the layout changes: 64 bytes for a mini sector,
    // 512 and 4096 for the two sector sizes. 4096 is also the cutoff, so 4095 bytes still go to
    // the mini stream and 4096 go to regular sectors. 12288 fills three 4096-byte sectors exactly.
    // Each stream is named after its size, and the libgsf test looks the streams up by these
    // names.
    const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8191, 12288, 70001};
    Model::Node sized{u"Sizes", true, MakeClsid(2), {}, {}};
    for (size_t i = 0; i < std::size(sizes); ++i)
        sized.kids.push_back({U16("s" + std::to_string(sizes[i])), false, {}, Pattern(sizes[i], uint32_t(i)), {}});
    m.root.kids.push_back(sized);
    m.root.kids.push_back({u"Empty storage", true, {}, {}, {}});
    Model::Node many{u"Mobs-1901", true, MakeClsid(3), {}, {}};
    for (size_t i = 0; i < siblings; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Mobs-1901{%zx}", i);
        // The class id takes the low byte of i, so elements 0 and 256 share one. Class ids need
        // not be unique, unlike names.
        Model::Node el{U16(name), true, MakeClsid(uint8_t(i)), {}, {}};
        el.kids.push_back({u"properties", false, {}, Pattern(20 + i % 300, uint32_t(i + 100)), {}});
        // Element 7, for example, gets 27 bytes of properties and an index of 12 + 4 * 2 = 20
        // bytes, while element 8 has no index. Storages with one child and with two thus lie side
        // by side.
        if (i % 7 == 0) el.kids.push_back({u"Slots-4403 index", false, {}, Pattern(12 + 4 * (i % 5), uint32_t(i)), {}});
        many.kids.push_back(el);
    }
    m.root.kids.push_back(many);
    // Names that sort by length first, then upper-cased, some outside ASCII.
    Model::Node names{u"Names", true, MakeClsid(4), {}, {}};
    // The last name has 31 characters, the longest that the writer takes; MisuseFailsTheSave shows
    // that 32 are refused.
    for (const char* n : {"b", "A", "ab", "Zz", "zzz", "a b", "x{1f}", "\xC3\xA9t\xC3\xA9", "\xE8\x8A\xB1",
                          "1234567890123456789012345678901"})
        names.kids.push_back({U16(n), false, {}, Pattern(3, 7), {}});
    m.root.kids.push_back(names);
    return m;
}

// Adds the entries of the model first and their bytes afterwards, so ids follow the breadth-first
// order and no stream is complete before the next one is begun. The model must outlive the call,
// since the lists keep pointers to its nodes.
void WriteModel(Writer& w, const Model& m)
{
    w.SetClassId(0, m.root.clsid);
    // Breadth first, then the stream bytes in slices across all streams at once.
    std::vector<std::pair<uint32_t, const Model::Node*>> streams;
    std::vector<std::pair<uint32_t, const Model::Node*>> todo{{0u, &m.root}};
    // The list grows inside the loop, so it is walked by index; an iterator or a reference into it
    // could dangle after emplace_back. The inner loop runs over the kids of a model node, which do
    // not move.
    for (size_t at = 0; at < todo.size(); ++at) {
        for (const auto& k : todo[at].second->kids) {
            if (k.storage)
                todo.emplace_back(w.AddStorage(todo[at].first, k.name, k.clsid), &k);
            else
                streams.emplace_back(w.AddStream(todo[at].first, k.name), &k);
        }
    }
    // Each round appends at most 1000 bytes to each stream that has some left. The stream of 70001
    // bytes takes 71 rounds, the last with a single byte, and the round after that finds nothing
    // and ends the loop. An empty stream gets no Append call at all and must still exist in the
    // file.
    for (size_t off = 0;; off += 1000) {
        bool more = false;
        for (auto& [id, node] : streams) {
            if (off >= node->data.size()) continue;
            const size_t n = std::min<size_t>(1000, node->data.size() - off);
            w.Append(id, node->data.data() + off, n);
            more = true;
        }
        if (!more) break;
    }
}

// Compares a storage and everything below it with the model. Equal child counts together with each
// expected name being found mean that no extra entry can hide, given that the model's names are
// distinct. The ASSERT macros leave just the current call, so after a failure in a nested storage
// the callers go on with its siblings.
void ExpectModel(const Reader& r, uint32_t id, const Model::Node& node, const std::string& path)
{
    const Entry& e = r.At(id);
    EXPECT_EQ(e.clsid, node.clsid) << path;
    ASSERT_EQ(e.children.size(), node.kids.size()) << path;
    for (const auto& k : node.kids) {
        auto c = r.Child(id, k.name);
        ASSERT_TRUE(c.has_value()) << path << "/" << U8(k.name);
        const Entry& ce = r.At(*c);
        EXPECT_EQ(ce.name, k.name);
        EXPECT_EQ(ce.parent, id);
        if (k.storage) {
            EXPECT_EQ(ce.type, EntryType::Storage);
            ExpectModel(r, *c, k, path + "/" + U8(k.name));
        } else {
            ASSERT_EQ(ce.type, EntryType::Stream);
            EXPECT_EQ(ce.size, k.data.size());
            std::vector<uint8_t> data;
            std::string err;
            ASSERT_TRUE(r.ReadStream(*c, data, &err)) << err;
            EXPECT_TRUE(data == k.data) << path << "/" << U8(k.name);
        }
    }
}

// Checks one sibling tree in the raw directory: binary search order, root black, no red node
// with a red child, the same number of black nodes on every path; returns the height.
int CheckRedBlack(const RawCfb& raw, uint32_t node, std::set<uint32_t>& seen, std::vector<std::u16string>& inorder,
                  int& blackHeight, bool parentRed, std::string& problem)
{
    // 0xFFFFFFFF marks an absent sibling. It counts as one black node and has no height, so a lone
    // black entry has black height 2 and height 1.
    if (node == 0xFFFFFFFFu) {
        blackHeight = 1;
        return 0;
    }
    // A damaged tree can link back to an entry already visited; stopping here keeps the recursion
    // finite.
    if (!seen.insert(node).second) {
        problem = "entry reached twice";
        return 0;
    }
    // In a 128-byte directory entry, byte 67 is the colour with 0 for red, and the fields at 68
    // and 72 are the left and right siblings. Recursing left, recording the name and then
    // recursing right puts the names into inorder in tree order, which the callers check against
    // CompareNames. A later problem replaces an earlier one, so callers test whether the text is
    // empty.
    const size_t off = raw.EntryOffset(node);
    const bool red = raw.bytes[off + 67] == 0;
    if (red && parentRed) problem = "red node with a red child";
    int lb = 0, rb = 0;
    const int lh = CheckRedBlack(raw, raw.Get32(off + 68), seen, inorder, lb, red, problem);
    inorder.push_back(raw.Name(node));
    const int rh = CheckRedBlack(raw, raw.Get32(off + 72), seen, inorder, rb, red, problem);
    if (lb != rb) problem = "unequal black heights";
    blackHeight = lb + (red ? 0 : 1);
    return 1 + std::max(lh, rh);
}

// Pairs a sector size with the major version that the header must then state.
struct SectorCase {
    unsigned sectorSize;
    uint16_t major;
};
// googletest finds this by argument-dependent lookup and prints the text for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.sectorSize << "-byte sectors"; }

class CfbRoundTrip : public ::testing::TestWithParam<SectorCase> {};

// Writes the model to memory and checks it twice: through Reader, for the tree and the stream
// bytes, and through RawCfb, for header fields at their fixed offsets. The second look does not
// depend on how Reader interprets the header.
TEST_P(CfbRoundTrip, TreeStreamsAndHeaderSurvive)
{
    const Model m = MakeModel(1500);
    Writer w(GetParam().sectorSize);
    WriteModel(w, m);
    ClassId sig = MakeClsid(9);
    w.SetHeaderClassId(sig);
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_TRUE(w.SaveToMemory(bytes, &err)) << err;
    // The file is made of whole sectors, so a remainder would mean that the last one was not
    // padded.
    EXPECT_EQ(bytes.size() % GetParam().sectorSize, 0u);
    auto r = Reader::FromMemory(bytes, &err);
    ASSERT_TRUE(r) << err;
    EXPECT_EQ(r->SectorSize(), GetParam().sectorSize);
    EXPECT_EQ(r->MajorVersion(), GetParam().major);
    EXPECT_EQ(r->HeaderClassId(), sig);
    EXPECT_EQ(r->At(0).type, EntryType::Root);
    EXPECT_EQ(r->At(0).name, u"Root Entry");
    ExpectModel(*r, 0, m.root, "");

    // Header fields as the format pairs them: version 3 with 512 and a zero directory count.
    RawCfb raw(bytes);
    EXPECT_EQ(raw.Get16(26), GetParam().major);
    // The sector size is stored as a power of two: 12 stands for 4096 and 9 for 512.
    EXPECT_EQ(raw.Get16(30), GetParam().sectorSize == 4096 ? 12 : 9);
    EXPECT_EQ(raw.Get32(56), 4096u);
    EXPECT_EQ(raw.Get32(40), GetParam().sectorSize == 4096 ? raw.dirSectors.size() : 0u);
}

// Looks at the raw sibling links, which a reader that merely lists children might never check. The
// counts include full trees (1, 3, 7), the sizes just after them (2, 4, 8), and larger ones.
TEST_P(CfbRoundTrip, SiblingTreesAreBalancedRedBlackTrees)
{
    for (size_t siblings : {1, 2, 3, 4, 7, 8, 100, 1000, 4097}) {
        SCOPED_TRACE(siblings);
        Writer w(GetParam().sectorSize);
        // Added in an order unlike the name order.
        for (size_t i = 0; i < siblings; ++i) {
            // 7919 is prime and divides none of the counts, so each k comes up exactly once. With
            // 7 siblings the order is 0, 2, 4, 6, 1, 3, 5. A count that is a multiple of 7919
            // would give the same name repeatedly and fail the save.
            const size_t k = (i * 7919) % siblings;
            w.AddStorage(0, U16("E{" + std::to_string(k) + "}"), MakeClsid(1));
        }
        std::vector<uint8_t> bytes;
        std::string err;
        ASSERT_TRUE(w.SaveToMemory(bytes, &err)) << err;
        RawCfb raw(bytes);
        std::set<uint32_t> seen;
        std::vector<std::u16string> inorder;
        std::string problem;
        int black = 0;
        // Offset 76 of a directory entry names the top of its children's tree, here that of the
        // root entry.
        const uint32_t top = raw.Get32(raw.EntryOffset(0) + 76);
        EXPECT_EQ(raw.bytes[raw.EntryOffset(top) + 67], 1) << "the tree root is black";
        const int height = CheckRedBlack(raw, top, seen, inorder, black, false, problem);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(inorder.size(), siblings);
        // The comparison is strict, so two equal names would fail as well as two in the wrong
        // order.
        for (size_t i = 1; i < inorder.size(); ++i) EXPECT_LT(CompareNames(inorder[i - 1], inorder[i]), 0);
        // This is the least height possible for the count, a tighter bound than the red-black
        // rules give. 7 entries must fit in 3 levels, and 8 may take 4, as log2(9) is about 3.17.
        EXPECT_LE(height, int(std::ceil(std::log2(double(siblings) + 1))));
    }
}

TEST_P(CfbRoundTrip, LargeFileNeedsDifat)
{
    // Beyond 109 FAT sectors: about 7 MB with 512-byte sectors. With 4096-byte sectors the same
    // code would need 436 MB, so this size checks a plain large file there.
    Writer w(GetParam().sectorSize);
    // 8 MiB is 16384 sectors of 512 bytes. One FAT sector maps 128 of them, so the data alone
    // needs 128 FAT sectors, more than the 109 that the header can list.
    const auto big = Pattern(8u << 20, 5);
    const uint32_t s = w.AddStream(0, u"Data-2702");
    w.SetStream(s, big);
    // One byte goes to the mini stream, so the file holds both kinds of storage for streams.
    const uint32_t small = w.AddStream(0, u"properties");
    w.Append(small, "x", 1);
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_TRUE(w.SaveToMemory(bytes, &err)) << err;
    RawCfb raw(bytes);
    if (GetParam().sectorSize == 512) {
        // Offset 44 counts the FAT sectors and offset 72 the DIFAT sectors that list those beyond
        // the first 109.
        EXPECT_GT(raw.Get32(44), 109u);
        EXPECT_GT(raw.Get32(72), 0u);
    }
    auto r = Reader::FromMemory(bytes, &err);
    ASSERT_TRUE(r) << err;
    std::vector<uint8_t> back;
    ASSERT_TRUE(r->ReadStream(*r->Child(0, u"Data-2702"), back, &err));
    EXPECT_TRUE(back == big);

    if (HaveOlefile()) {
        TempDir tmp;
        const std::string f = tmp.File("big.cfb");
        WriteFile(f, bytes);
        auto dumps = OlefileDumps({f}, tmp);
        EXPECT_EQ(dumps[f], DumpTree(*r)) << (dumps.count("<error>") ? dumps["<error>"][0] : "");
    }
}

// A mistake that Writer and Reader share would cancel out in a round trip, so other programs read
// the file here. Either tool is enough to run the test; it is skipped when both are absent.
TEST_P(CfbRoundTrip, IndependentReadersSeeTheSameTree)
{
    if (!HaveOlefile() && !HaveGsf()) GTEST_SKIP() << "neither python3-olefile nor gsf is installed";
    const Model m = MakeModel(300);
    Writer w(GetParam().sectorSize);
    WriteModel(w, m);
    TempDir tmp;
    const std::string f = tmp.File("written.aaf");
    std::string err;
    ASSERT_TRUE(w.Save(U16(f), &err)) << err;
    auto r = Reader::Open(U16(f), &err);
    ASSERT_TRUE(r) << err;
    if (HaveOlefile()) {
        auto dumps = OlefileDumps({f}, tmp);
        EXPECT_EQ(dumps[f], DumpTree(*r)) << (dumps.count("<error>") ? dumps["<error>"][0] : "");
    }
    if (HaveGsf()) {
        EXPECT_EQ(GsfList(f), OurList(*r));
        // Stream bytes through libgsf too: regular sectors, the mini stream, an empty stream.
        for (const char* name : {"s70001", "s4096", "s4095", "s65", "s0"}) {
            std::string out;
            ASSERT_EQ(cfbtest::Run("gsf cat " + Quote(f) + " " + Quote(std::string("Sizes/") + name), out), 0) << name;
            std::vector<uint8_t> ours;
            ASSERT_TRUE(r->ReadStream(*r->Child(*r->Child(0, u"Sizes"), U16(name)), ours, &err));
            // The captured output is turned into a byte vector, so the comparison covers its
            // length as well as its content, including zero bytes.
            EXPECT_TRUE(std::vector<uint8_t>(out.begin(), out.end()) == ours) << name;
        }
    }
}

// The label uses just letters and digits, as googletest requires, and gives case names ending in
// S4096 and S512.
INSTANTIATE_TEST_SUITE_P(Sectors, CfbRoundTrip, ::testing::Values(SectorCase{4096, 4}, SectorCase{512, 3}),
                         [](const auto& info) { return "S" + std::to_string(info.param.sectorSize); });

// Length decides first, so "b" comes before "aa". At equal length the upper-cased characters
// decide: "Z" comes after "a" because Z is above A. A result of 0 means that two names clash
// within one storage, even if their case differs. Writer and readers must agree on this order, or
// a binary search in the sibling tree misses entries.
TEST(CfbNames, CompareByLengthThenUpperCase)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"b", u"aa", -1},         {u"a", u"B", -1},          {u"abc", u"ABC", 0},
        {u"x{a}", u"x{A}", 0},     {u"Z", u"a", 1},           {u"\u00e9", u"\u00c9", 0},
        {u"\u03b1", u"\u0391", 0}, {u"\u0436", u"\u0416", 0}, {u"{", u"a", 1},
        {u"properties", u"Header-2", 1},
    };
    for (const auto& c : cases) {
        // The contract is the sign alone, so the result is reduced to -1, 0 or 1 before the
        // comparison.
        const int got = CompareNames(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << U8(c.a) << " vs " << U8(c.b);
    }
}

// Errors made while building surface at the save, so a caller can add many entries and check once.
// Each case makes one mistake on a fresh Writer and expects a part of the message.
TEST(CfbWriter, MisuseFailsTheSave)
{
    struct Case {
        const char* what;
        std::function<void(Writer&)> act;
        const char* message;
    } cases[] = {
        {"same name twice", [](Writer& w) { w.AddStream(0, u"abc"); w.AddStorage(0, u"ABC"); }, "two entries named"},
        {"name too long", [](Writer& w) { w.AddStream(0, std::u16string(32, u'x')); }, "1 to 31"},
        {"empty name", [](Writer& w) { w.AddStorage(0, u""); }, "1 to 31"},
        {"slash", [](Writer& w) { w.AddStorage(0, u"a/b"); }, "holds"},
        {"stream as parent", [](Writer& w) { w.AddStream(w.AddStream(0, u"s"), u"t"); }, "not a storage"},
        {"unknown parent", [](Writer& w) { w.AddStream(77, u"t"); }, "not a storage"},
        {"append to a storage", [](Writer& w) { w.Append(w.AddStorage(0, u"s"), "x", 1); }, "not a stream"},
        {"bad sector size", [](Writer&) {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case without a message is the one whose mistake is the sector size itself: 1024 is
        // neither 512 nor 4096, and its action does nothing.
        Writer w(c.message ? 4096 : 1024);
        c.act(w);
        std::vector<uint8_t> bytes;
        std::string err;
        EXPECT_FALSE(w.SaveToMemory(bytes, &err));
        EXPECT_EQ(w.Error(), err);
        if (c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        }
        TempDir tmp;
        const std::string f = tmp.File("out.aaf");
        // The same Writer is saved a second time, now to a path. The error must persist, and
        // neither the target nor its temporary ".part" file may appear.
        EXPECT_FALSE(w.Save(U16(f), &err));
        EXPECT_FALSE(fs::exists(f));
        EXPECT_FALSE(fs::exists(f + ".part"));
    }
}

// Enough storages that the writer shares the building of the sibling trees among threads:
// every storage's children still form a valid tree in name order, and of two storages with a
// duplicate name the first one is reported.
TEST(CfbWriter, ManyStoragesEachGetAValidTreeAndTheFirstDuplicateIsReported)
{
    constexpr size_t kStorages = 2500, kStreams = 30;
    // Storages numbered dupA and dupB get one more stream, "X3", which clashes with "x3" because
    // case is ignored. Passing kStorages for both matches no index and gives a valid file.
    auto build = [&](Writer& w, size_t dupA, size_t dupB) {
        for (size_t s = 0; s < kStorages; ++s) {
            const uint32_t st = w.AddStorage(0, U16("S" + std::to_string(s)), MakeClsid(uint8_t(s)));
            for (size_t i = 0; i < kStreams; ++i)
                w.SetStream(w.AddStream(st, U16("x" + std::to_string((i * 7) % kStreams))), "ab", 2);
            if (s == dupA || s == dupB) w.AddStream(st, u"X3");
        }
    };
    Writer w;
    build(w, kStorages, kStorages);
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_TRUE(w.SaveToMemory(bytes, &err)) << err;
    RawCfb raw(bytes);
    std::vector<uint32_t> storages;
    // Collects the storage entries in tree order through the raw links. The size limit ends the
    // walk once there is one entry too many, and the ASSERT after it then fails.
    std::function<void(uint32_t)> inorder = [&](uint32_t e) {
        if (e == 0xFFFFFFFFu || storages.size() > kStorages) return;
        inorder(raw.Get32(raw.EntryOffset(e) + 68));
        storages.push_back(e);
        inorder(raw.Get32(raw.EntryOffset(e) + 72));
    };
    inorder(raw.Get32(raw.EntryOffset(0) + 76));
    ASSERT_EQ(storages.size(), kStorages);
    for (uint32_t st : storages) {
        std::set<uint32_t> seen;
        std::vector<std::u16string> names;
        std::string problem;
        int black = 0;
        CheckRedBlack(raw, raw.Get32(raw.EntryOffset(st) + 76), seen, names, black, false, problem);
        // These are ASSERTs so that the first bad storage ends the test instead of up to 2500 of
        // them filling the log.
        ASSERT_EQ(problem, "") << U8(raw.Name(st));
        ASSERT_EQ(names.size(), kStreams) << U8(raw.Name(st));
        for (size_t i = 1; i < names.size(); ++i) ASSERT_LT(CompareNames(names[i - 1], names[i]), 0);
    }

    Writer dup;
    // The later storage is passed first to show that the order of the arguments has no effect. S30
    // is added long before S2400, so its clash must be the one reported however the threads are
    // scheduled.
    build(dup, 2400, 30);
    EXPECT_FALSE(dup.SaveToMemory(bytes, &err));
    EXPECT_NE(err.find("\"S30\": two entries named"), std::string::npos) << err;
}

// A write that fails part way (here the file size limit) fails the save and leaves no file.
// Windows of entries filled on threads of their own and adopted in order give the bytes of
// adding the same entries one by one; a window left short or overfilled fails the save.
TEST(CfbWriter, WindowsFilledApartGiveTheBytesOfOnePass)
{
    constexpr int kElements = 90;
    // Must equal the number of entries that fill adds for one element: the element, its Child and
    // a properties stream in each. The window sizes are computed from it, so a change to fill
    // needs a change here.
    constexpr size_t kPerElement = 4;
    auto fill = [](Writer& w, uint32_t parent, int k) {
        const uint32_t e = w.AddStorage(parent, U16("E{" + std::to_string(k) + "}"), MakeClsid(uint8_t(k % 3)));
        const uint32_t c = w.AddStorage(e, u"Child", MakeClsid(7));
        w.SetStream(w.AddStream(c, u"properties"), Pattern(size_t(20 + k), uint32_t(k)));
        // Every tenth element's stream is past the mini-stream cutoff, one is read from a source.
        const uint32_t s = w.AddStream(e, u"properties");
        if (k % 10 == 3) {
            // The source runs during the save, after fill has returned, so k is captured by value.
            // It rebuilds the whole pattern and copies out the piece asked for.
            w.SetStreamSource(s, 5000, [k](uint64_t at, void* buffer, size_t size) {
                const auto all = Pattern(5000, uint32_t(1000 + k));
                std::memcpy(buffer, all.data() + at, size);
                return true;
            });
        } else {
            w.SetStream(s, Pattern(k % 10 == 0 ? 4100 : 30, uint32_t(100 + k)));
        }
    };
    auto frame = [](Writer& w) { return w.AddStorage(0, u"Mobs", MakeClsid(9)); };
    std::vector<uint8_t> one, apart;
    std::string err;
    {
        // The reference bytes: one Writer, with the elements added in order on one thread.
        Writer w;
        const uint32_t top = frame(w);
        for (int k = 0; k < kElements; ++k) fill(w, top, k);
        w.AddStream(top, u"index");
        w.SetClassId(top, MakeClsid(5));
        ASSERT_TRUE(w.SaveToMemory(one, &err)) << err;
    }
    // The windows' storages linked on their own threads or by the save: the same bytes.
    for (bool linkApart : {false, true}) {
        SCOPED_TRACE(linkApart);
        Writer w;
        const uint32_t top = frame(w);
        // The windows hold 7, 43 and 40 elements, which is 28, 172 and 160 of the 360 reserved
        // entries. The uneven cuts give the threads different amounts of work.
        const int cuts[] = {0, 7, 50, kElements};
        uint32_t first = w.Reserve(kElements * kPerElement);
        std::vector<std::unique_ptr<Writer>> windows;
        for (int i = 0; i < 3; ++i) {
            // Each window starts where the one before it ends, so an entry has the same id as in
            // the single pass and the directory comes out byte for byte equal.
            windows.push_back(w.Window(first, size_t(cuts[i + 1] - cuts[i]) * kPerElement));
            first += uint32_t(cuts[i + 1] - cuts[i]) * kPerElement;
        }
        std::vector<std::thread> threads;
        // The threads start with the last window, while the windows are adopted from the first, so
        // equal bytes show that the start order does not matter. i is captured by value because
        // the loop changes it while the threads run.
        for (int i = 2; i >= 0; --i)
            threads.emplace_back([&, i] {
                for (int k = cuts[i]; k < cuts[i + 1]; ++k) fill(*windows[i], windows[i]->RootId(), k);
                if (linkApart) windows[i]->LinkEntries();
            });
        // The joins must come before Adopt, since a thread still filling its window would race
        // with the writer that takes it over.
        for (auto& t : threads) t.join();
        for (auto& win : windows) w.Adopt(top, std::move(win));
        w.AddStream(top, u"index");
        w.SetClassId(top, MakeClsid(5));
        ASSERT_TRUE(w.SaveToMemory(apart, &err)) << err;
        EXPECT_EQ(apart, one);
    }

    // Two names that clash in a window linked apart and in a storage before it: the first
    // storage's clash is the one reported, as in one pass.
    for (bool clashBefore : {false, true}) {
        SCOPED_TRACE(clashBefore);
        Writer w;
        const uint32_t before = w.AddStorage(0, u"Before");
        w.AddStream(before, u"p");
        w.AddStream(before, clashBefore ? u"P" : u"q");
        const uint32_t top = frame(w);
        // InWindow and its three streams are exactly four entries, so the window is full and the
        // clash of "x" with "X" is the error left to find there.
        const uint32_t first = w.Reserve(4);
        auto win = w.Window(first, 4);
        const uint32_t e = win->AddStorage(win->RootId(), u"InWindow");
        win->AddStream(e, u"x");
        win->AddStream(e, u"X");
        win->AddStream(e, u"y");
        win->LinkEntries();
        w.Adopt(top, std::move(win));
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(w.SaveToMemory(bytes, &err));
        EXPECT_NE(err.find(clashBefore ? "\"Before\": two entries named" : "\"InWindow\": two entries named"),
                  std::string::npos) << err;
    }

    // The window holds 8 entries. Fault 0 fills one element, 4 entries, and leaves it short; fault
    // 1 fills three elements, 12 entries, and overflows it. Both must surface at the save, as a
    // gap or an overlap in the ids would break the directory.
    for (int fault = 0; fault < 2; ++fault) {
        SCOPED_TRACE(fault);
        Writer w;
        const uint32_t top = frame(w);
        const uint32_t first = w.Reserve(2 * kPerElement);
        auto win = w.Window(first, 2 * kPerElement);
        for (int k = 0; k < 1 + 2 * fault; ++k) fill(*win, win->RootId(), k); // one short, one over
        w.Adopt(top, std::move(win));
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(w.SaveToMemory(bytes, &err));
        EXPECT_NE(err.find(fault ? "more entries than the window holds" : "left unfilled"), std::string::npos) << err;
    }
}

TEST(CfbWriter, FailedWriteFailsTheSaveAndLeavesNothing)
{
    TempDir tmp;
    const std::string f = tmp.File("limited.aaf");
    Writer w;
    const auto big = Pattern(6u << 20, 3);
    w.SetStream(w.AddStream(0, u"Data-2702"), big);
    for (int i = 0; i < 3000; ++i) w.SetStream(w.AddStream(0, U16("p" + std::to_string(i))), big.data(), 100);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with EFBIG instead, so this must come before the limit is lowered.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit drops to 3 MiB, half the size of the large stream. The hard limit stays,
    // which lets the process raise the soft one again.
    limited.rlim_cur = 3u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string err;
    const bool saved = w.Save(U16(f), &err);
    // The limit and the handler are restored before the checks, so that a failing check does not
    // leave them changed for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(f));
    EXPECT_FALSE(fs::exists(f + ".part"));
}

// Saves under a non-ASCII path, then reads through ReadStreamAt and tries the lookups that must
// fail.
TEST(CfbWriter, SaveToPathAndReadInPieces)
{
    TempDir tmp;
    const std::string f = tmp.File("\xE6\x97\xA5\xE6\x9C\xAC.aaf");
    Writer w;
    const uint32_t st = w.AddStorage(0, u"Header-2", MakeClsid(2));
    const uint32_t big = w.AddStream(st, u"Data-2702");
    const uint32_t small = w.AddStream(st, u"properties");
    const auto bigData = Pattern(50000, 1), smallData = Pattern(3000, 2);
    w.SetStream(big, bigData);
    w.SetStream(small, smallData);
    EXPECT_EQ(w.StreamSize(big), 50000u);
    std::string err;
    ASSERT_TRUE(w.Save(U16(f), &err)) << err;
    EXPECT_FALSE(fs::exists(f + ".part"));
    auto r = Reader::Open(U16(f), &err);
    ASSERT_TRUE(r) << err;
    for (auto [name, data] : {std::pair{u"Data-2702", &bigData}, std::pair{u"properties", &smallData}}) {
        // The storage was added as "Header-2"; the lookup in lower case shows that Child ignores
        // case.
        const uint32_t id = *r->Child(*r->Child(0, u"header-2"), name);
        std::vector<uint8_t> got;
        for (uint64_t off = 0;;) {
            // 777 divides neither the mini sector nor the sector size, so pieces start and end
            // inside sectors. The 50000 bytes come as 64 full pieces and one of 272, then a read
            // at the end succeeds with n = 0 and stops the loop.
            uint8_t buf[777];
            size_t n = 0;
            ASSERT_TRUE(r->ReadStreamAt(id, off, buf, sizeof buf, &n));
            if (n == 0) break;
            got.insert(got.end(), buf, buf + n);
            off += n;
        }
        EXPECT_TRUE(got == *data);
        // n starts at 1 so that the check proves the call sets it. Reading beyond the end is a
        // success with no bytes, not an error.
        size_t n = 1;
        uint8_t b;
        EXPECT_TRUE(r->ReadStreamAt(id, data->size() + 10, &b, 1, &n));
        EXPECT_EQ(n, 0u);
    }
    EXPECT_FALSE(r->Child(0, u"missing"));
    EXPECT_FALSE(r->ReadStreamAt(*r->Child(0, u"Header-2"), 0, nullptr, 0, nullptr)) << "a storage is not a stream";
    // An id out of range yields an entry of type Empty, so callers can test the type instead of
    // the range.
    EXPECT_EQ(r->At(12345).type, EntryType::Empty);

    std::string why;
    EXPECT_FALSE(Reader::Open(U16(tmp.File("absent.aaf")), &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos);
    EXPECT_FALSE(Reader::Open(U16(tmp.path.string()), &why)) << "a folder";
    EXPECT_NE(why.find("not a regular file"), std::string::npos);
}

} // namespace
