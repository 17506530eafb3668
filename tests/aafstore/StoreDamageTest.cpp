// Damaged input to the object store: the damaged fixtures, and files damaged at the object
// level (properties streams, index streams, child storages, weak references). Each fails with
// a message, never crashes (the sanitizer build runs these too).
#include "AAFStore/CfbFile.h"
#include "StoreTestHelpers.h"
#include <functional>
#include <gtest/gtest.h>
#include <fstream>
#include <random>
#include <tuple>

using namespace storetest;

namespace {

// Class ids for the objects SampleFile and the large-set test build; kPicture is instead the key
// that the weak references at 0x0201 point to.
const AUID kCompositionMob = AUID::Of("0d010101-0101-3500-060e-2b3402060101");
const AUID kTimelineMobSlot = AUID::Of("0d010101-0101-3b00-060e-2b3402060101");
const AUID kSequence = AUID::Of("0d010101-0101-0f00-060e-2b3402060101");
const AUID kFiller = AUID::Of("0d010101-0101-0900-060e-2b3402060101");
const AUID kPicture = AUID::Of("01030202-0100-0000-060e-2b3404010101");

// A small valid file with every stored form in it.
Bytes SampleFile() {
    // The table in Cases depends on this shape: one mob with one slot gives the paths Mobs-1901{0}
    // and Slots-4403{0}, and the byte offsets used on the index streams assume these element
    // counts. Changing the sample means checking those paths and offsets again.
    auto s = Store::Create();
    auto mob = s->NewObject(kCompositionMob);
    MobID id;
    id.length = 0x13;
    id.material = AUID::Of("01020304-0506-0708-090a-0b0c0d0e0f10");
    mob->SetMobID(0x4401, id);
    mob->SetString(0x4402, u"sample");
    auto slot = s->NewObject(kTimelineMobSlot);
    slot->SetUInt32(0x4801, 1);
    slot->SetRational(0x4b01, Rational{25, 1});
    auto seq = s->NewObject(kSequence);
    seq->SetWeakKey(0x0201, kPicture);
    // Three elements give the Components-1001 index something to damage past its first entry.
    for (int i = 0; i < 3; ++i) {
        auto f = s->NewObject(kFiller);
        f->SetWeakKey(0x0201, kPicture);
        f->SetInt64(0x0202, 10 + i);
        seq->Append(0x1001, std::move(f));
    }
    // Each object is filled before it is moved into its parent, because the local pointer is not
    // usable after the move. The tree is therefore built from the leaves up.
    slot->SetChild(0x4803, std::move(seq));
    mob->Append(0x4403, std::move(slot));
    s->Content()->Append(pids::kContentMobs, std::move(mob));
    auto ed = s->NewObject(ids::kEssenceData);
    // The essence data carries the same mob id as the mob above.
    ed->SetMobID(0x2701, id);
    ed->CreateStream(0x2702)->SetBytes(Bytes(100, 7));
    s->Content()->Append(pids::kContentEssenceData, std::move(ed));
    Bytes out;
    std::string err;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(s->SaveToMemory(out, &err)) << err;
    return out;
}

using StreamEdit = std::function<void(const std::string& path, Bytes& data)>;
using DropTest = std::function<bool(const std::string& path)>;

// Copies a compound file entry by entry, editing streams and dropping entries on the way.
Bytes Rewrite(const Bytes& file, const StreamEdit& edit, const DropTest& drop = {}) {
    // Everything not edited or dropped is carried over with its name, class id and place in the
    // tree, along with the sector size and header class id, so that a failure to open comes from
    // the requested damage. Streams are visited in the same order on each call with the same
    // input, which RandomDamage relies on.
    std::string err;
    auto r = cfb::Reader::FromMemory(file, &err);
    EXPECT_TRUE(r) << err;
    cfb::Writer w(r->SectorSize());
    w.SetHeaderClassId(r->HeaderClassId());
    w.SetClassId(w.RootId(), r->At(r->RootId()).clsid);
    // A std::function because the lambda calls itself, which a plain auto lambda cannot do by
    // name.
    std::function<void(uint32_t, uint32_t, const std::string&)> copy = [&](uint32_t from, uint32_t to, const std::string& base) {
        for (uint32_t c : r->At(from).children) {
            const cfb::Entry& e = r->At(c);
            // Paths are relative to the root and have no leading slash, as in
            // "Header-2/properties"; tests compare against exactly this form.
            std::string path = base.empty() ? ToUtf8(e.name) : base + "/" + ToUtf8(e.name);
            // An empty std::function throws when called, hence the test first. Skipping a storage
            // here also leaves out everything below it, as the recursion is never entered.
            if (drop && drop(path)) continue;
            if (e.type == cfb::EntryType::Storage) {
                copy(c, w.AddStorage(to, e.name, e.clsid), path);
            } else {
                Bytes data;
                r->ReadStream(c, data, &err);
                if (edit) edit(path, data);
                w.SetStream(w.AddStream(to, e.name), std::move(data));
            }
        }
    };
    copy(r->RootId(), w.RootId(), "");
    Bytes out;
    EXPECT_TRUE(w.SaveToMemory(out, &err)) << err;
    return out;
}

// Edits the value of one property in a "properties" stream (re-encoded with consistent sizes).
void EditValue(Bytes& props, uint16_t pid, const std::function<void(Bytes&)>& f) {
    // The stream must still be well formed: the count and lengths are used without bounds checks.
    // A case that needs a broken header edits the bytes directly instead of coming through here.
    uint16_t n = le::Get16(props.data() + 2);
    std::vector<std::tuple<uint16_t, uint16_t, Bytes>> entries;
    // Values start after the 4-byte header and the 6-byte entries, so with 3 properties the first
    // value is at 4 + 18 = 22. They lie back to back in entry order, which is why a running offset
    // finds each one.
    size_t off = 4 + 6 * n;
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* e = props.data() + 4 + 6 * i;
        uint16_t len = le::Get16(e + 4);
        entries.emplace_back(le::Get16(e), le::Get16(e + 2), Bytes(props.begin() + off, props.begin() + off + len));
        off += len;
    }
    // A pid that is not present changes nothing and raises no error; the calling test then notices
    // because the file still opens.
    for (auto& [p, form, v] : entries)
        if (p == pid) f(v);
    // The first two bytes are kept as they were; the count and entries are rebuilt from the edited
    // values.
    Bytes out{props[0], props[1]};
    le::Put16(out, n);
    for (auto& [p, form, v] : entries) {
        le::Put16(out, p);
        le::Put16(out, form);
        // Lengths are 16 bits wide, so an edit must keep a value at or below 65535 bytes.
        le::Put16(out, uint16_t(v.size()));
    }
    for (auto& [p, form, v] : entries) out.insert(out.end(), v.begin(), v.end());
    props = out;
}

// One row of the damage table. A path that matches no entry leaves the file intact, so it opens
// and the test fails, which exposes a mistyped path.
struct DamageCase {
    const char* name;
    const char* path; // stream to edit (or entry to drop when drop is set)
    bool drop;
    // Left empty when drop is set, as it is not called then.
    std::function<void(Bytes&)> edit;
    const char* message; // expected part of the message (may be empty)
};

// Names end in the property id in hex, and braces hold an element's number, also in hex. A set or
// vector has a separate stream with " index" after its name.
const char* kHeader = "Header-2/properties";
const char* kMobsIndex = "Header-2/Content-3b03/Mobs-1901 index";
const char* kSeq = "Header-2/Content-3b03/Mobs-1901{0}/Slots-4403{0}/Segment-4803/properties";
const char* kComponentsIndex = "Header-2/Content-3b03/Mobs-1901{0}/Slots-4403{0}/Segment-4803/Components-1001 index";

// In a properties stream byte 0 is the byte order, bytes 2-3 the count, and each 6-byte entry from
// offset 4 holds pid, form and length. So b[2] = 0xFF claims at least 255 entries, b[8] and b[9]
// make the first length 0x7FFF = 32767, and copying b[4..5] to b[10..11] gives the second entry
// the first one's pid. Cases that go through EditValue keep these sizes consistent, so the reader
// gets past them to the value itself.
std::vector<DamageCase> Cases() {
    // A set index has a 15-byte header, then per element a 4-byte number, 4 more bytes and a
    // 32-byte key: b[15] renumbers the first element to 9, and b[15 + 8 + 31] flips a bit in its
    // key's last byte. A vector index has a 12-byte header and 4-byte numbers, so b[12 + 4] hits
    // the second element. A weak reference has its table index at v[0] and key size at v[4].
    // Setting the last two bytes of the referenced properties to 0 and 5 replaces the closing
    // zero.
    return {
        {"properties too short", kHeader, false, [](Bytes& b) { b.resize(3); }, "too short"},
        {"big-endian", kHeader, false, [](Bytes& b) { b[0] = 0x42; }, "big-endian AAF files are not supported"},
        {"unknown byte order", kHeader, false, [](Bytes& b) { b[0] = 0x00; }, "byte order"},
        {"count beyond the entries", kHeader, false, [](Bytes& b) { b[2] = 0xFF; }, "shorter than"},
        {"length beyond the stream", kHeader, false, [](Bytes& b) { b[4 + 4] = 0xFF; b[4 + 5] = 0x7F; }, "runs past"},
        {"bytes left over", kHeader, false, [](Bytes& b) { b.push_back(0); }, "size does not match"},
        {"pid twice", kHeader, false, [](Bytes& b) { b[10] = b[4]; b[11] = b[5]; }, "twice"},
        {"child name without terminator", kHeader, false,
         [](Bytes& b) { EditValue(b, 0x3b03, [](Bytes& v) { v.resize(v.size() - 2); }); }, "bad child name"},
        {"child name too long", kHeader, false,
         [](Bytes& b) { EditValue(b, 0x3b03, [](Bytes& v) { v = EncodeString(std::u16string(40, u'x')); }); }, "bad child name"},
        {"child storage missing", "Header-2/Content-3b03", true, {}, "missing"},
        {"one storage referenced twice", kHeader, false,
         [](Bytes& b) { EditValue(b, 0x3b04, [](Bytes& v) { v = EncodeString(u"Content-3b03"); }); }, "twice"},
        {"strong reference to a stream", kHeader, false,
         [](Bytes& b) { EditValue(b, 0x3b03, [](Bytes& v) { v = EncodeString(u"properties"); }); }, "not a storage"},
        {"set index missing", kMobsIndex, true, {}, "missing"},
        {"set index truncated", kMobsIndex, false, [](Bytes& b) { b.resize(b.size() - 1); }, "count"},
        {"set index count too big", kMobsIndex, false, [](Bytes& b) { b[0] = 9; }, "count"},
        {"set index key of another element", kMobsIndex, false, [](Bytes& b) { b[15 + 8 + 31] ^= 1; }, "does not match"},
        {"set element missing", kMobsIndex, false, [](Bytes& b) { b[15] = 9; }, "missing"},
        {"vector index short", kComponentsIndex, false, [](Bytes& b) { b.resize(8); }, "too short"},
        {"vector index count", kComponentsIndex, false, [](Bytes& b) { b[0] = 200; }, "count"},
        {"vector element missing", kComponentsIndex, false, [](Bytes& b) { b[12 + 4] = 0x77; }, "missing"},
        {"weak reference short", kSeq, false, [](Bytes& b) { EditValue(b, 0x0201, [](Bytes& v) { v.resize(4); }); }, "weak reference"},
        {"weak reference key size", kSeq, false, [](Bytes& b) { EditValue(b, 0x0201, [](Bytes& v) { v[4] = 200; }); }, "weak reference"},
        {"weak reference table index", kSeq, false, [](Bytes& b) { EditValue(b, 0x0201, [](Bytes& v) { v[0] = 99; }); }, "unknown referenced"},
        {"referenced properties count", "referenced properties", false, [](Bytes& b) { b[3] += 1; }, "referenced properties"},
        {"referenced properties unterminated", "referenced properties", false, [](Bytes& b) { b.back() = 5; b[b.size() - 2] = 0; }, "referenced properties"},
        {"data stream missing", "Header-2/Content-3b03/EssenceData-1902{0}/Data-2702", true, {}, "data stream"},
        {"data stream name", "Header-2/Content-3b03/EssenceData-1902{0}/properties", false,
         [](Bytes& b) { EditValue(b, 0x2702, [](Bytes& v) { v.resize(2); }); }, "stream name"},
        {"root properties missing", "properties", true, {}, "not an AAF file"},
        {"no header", "properties", false, [](Bytes& b) { EditValue(b, 0x0002, [](Bytes& v) { v = EncodeString(u"Nothing-9"); }); }, "missing"},
    };
}

TEST(StoreDamage, ObjectLevelDamageFailsWithAMessage) {
    Bytes good = SampleFile();
    std::string err;
    // The undamaged file has to open, or each case below would fail for a reason other than its
    // damage.
    ASSERT_TRUE(Store::OpenMemory(good, &err)) << err;
    for (const DamageCase& c : Cases()) {
        std::string target = c.path;
        Bytes bad = c.drop ? Rewrite(good, {}, [&](const std::string& p) { return p == target; })
                           : Rewrite(good, [&](const std::string& p, Bytes& d) {
                                 if (p == target) c.edit(d);
                             });
        std::string msg;
        auto s = Store::OpenMemory(bad, &msg);
        EXPECT_FALSE(s) << c.name;
        EXPECT_FALSE(msg.empty()) << c.name;
        // A substring match, so wording around the expected part may change; an empty expected
        // part matches any message.
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.name << ": " << msg;
        EXPECT_EQ(msg.find('\n'), std::string::npos) << c.name;
    }
}

// A large set is read by several threads: the mobs come back in order, and of two damaged
// elements the first in the set's order gives the message, as a single pass reads them.
TEST(StoreDamage, LargeSetsReadInOrderAndReportTheFirstDamage) {
    // Has to stay above 2900, because the damage below goes to element {b54}, which is 2900 in
    // hex.
    constexpr int kMobs = 3000;
    auto NameOf = [](int i) {
        std::u16string name = u"mob ";
        for (char c : std::to_string(i)) name.push_back(char16_t(c));
        return name;
    };
    auto s = Store::Create();
    for (int i = 0; i < kMobs; ++i) {
        auto mob = s->NewObject(kCompositionMob);
        MobID id;
        id.length = 0x13;
        id.material = AUID::Of("01020304-0506-0708-090a-0b0c0d0e0f10");
        // Gives each mob a distinct key that rises with i, so key order and append order agree and
        // the check by index below holds.
        id.material.Data1 = uint32_t(i);
        mob->SetMobID(0x4401, id);
        mob->SetString(0x4402, NameOf(i));
        s->Content()->Append(pids::kContentMobs, std::move(mob));
    }
    Bytes good;
    std::string err;
    ASSERT_TRUE(s->SaveToMemory(good, &err)) << err;
    auto back = Store::OpenMemory(good, &err);
    ASSERT_TRUE(back) << err;
    const Object* content = back->Content();
    // Stops here on a wrong count, so the loop does not ask for elements beyond the end.
    ASSERT_EQ(content->Count(pids::kContentMobs), size_t(kMobs));
    for (int i = 0; i < kMobs; ++i)
        ASSERT_EQ(content->ElementAt(pids::kContentMobs, size_t(i))->String(0x4402), NameOf(i));

    auto damaged = [&](std::vector<std::string> elements) {
        // Three bytes are less than the 4-byte properties header, so each listed element is
        // unreadable on its own.
        Bytes bad = Rewrite(good, [&](const std::string& path, Bytes& data) {
            for (const std::string& e : elements)
                if (path == "Header-2/Content-3b03/" + e + "/properties") data.resize(3);
        });
        std::string msg;
        EXPECT_FALSE(Store::OpenMemory(bad, &msg));
        return msg;
    };
    // Hex 64 is element 100 and b54 is element 2900, far apart in the set. Each is damaged alone
    // first, to show that either one is reported by name.
    const std::string first = damaged({"Mobs-1901{64}"});
    const std::string later = damaged({"Mobs-1901{b54}"});
    EXPECT_NE(first.find("Mobs-1901{64}"), std::string::npos) << first;
    EXPECT_NE(later.find("Mobs-1901{b54}"), std::string::npos) << later;
    // Repeated because thread timing can differ from run to run. The whole message must equal the
    // one for {64} alone, whichever thread meets its damage first.
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(damaged({"Mobs-1901{b54}", "Mobs-1901{64}"}), first);
}

TEST(StoreDamage, BigEndianFilesAreRefusedWithTheMessage) {
    Bytes good = SampleFile();
    const std::string expected = "big-endian AAF files are not supported";
    // The mark is placed in four places, from the root down to a nested object and the header's
    // own byte order property. That last value has two equal bytes, so it reads the same in either
    // byte order.
    struct { const char* path; std::function<void(Bytes&)> edit; } cases[] = {
        {"properties", [](Bytes& b) { b[0] = 0x42; }},
        {"referenced properties", [](Bytes& b) { b[0] = 0x42; }},
        {kSeq, [](Bytes& b) { b[0] = 0x42; }},
        {kHeader, [](Bytes& b) { EditValue(b, pids::kHeaderByteOrder, [](Bytes& v) { v = {0x4D, 0x4D}; }); }},
    };
    for (const auto& c : cases) {
        std::string target = c.path, msg;
        Bytes bad = Rewrite(good, [&](const std::string& p, Bytes& d) {
            if (p == target) c.edit(d);
        });
        EXPECT_FALSE(Store::OpenMemory(bad, &msg)) << c.path;
        // Compared for equality, so even a mark found deep in the tree must give the bare message
        // with no path or prefix added.
        EXPECT_EQ(msg, expected) << c.path;
    }
}

Bytes FileBytes(const fs::path& p) {
    // Binary mode and a streambuf iterator keep each byte, including whitespace and line ends. A
    // file that cannot be opened yields an empty result, so callers check that it exists.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void RandomDamage(const Bytes& good, int rounds, unsigned seed) {
    // mt19937 gives the same numbers for the same seed on any platform, so a failing round can be
    // repeated.
    std::mt19937 rng(seed);
    size_t failed = 0, opened = 0, streams = 0;
    // A dry pass that only counts the streams; the copy is thrown away. The input needs at least
    // one stream, since the count is used as a divisor below.
    Rewrite(good, [&](const std::string&, Bytes&) { ++streams; });
    for (int round = 0; round < rounds; ++round) {
        size_t target = rng() % streams, at = 0;
        Bytes bad = Rewrite(good, [&](const std::string&, Bytes& d) {
            // The counter must advance for each stream, including empty ones, to stay in step with
            // the count above. If the chosen stream is empty, the round runs on an undamaged copy.
            if (at++ != target || d.empty()) return;
            switch (rng() % 3) {
            case 0: d[rng() % d.size()] ^= uint8_t(1u << (rng() % 8)); break;
            // The new size is below the old one, so this always cuts something and may leave
            // nothing.
            case 1: d.resize(rng() % d.size()); break;
            default: d[rng() % d.size()] = uint8_t(rng()); break;
            }
        });
        std::string msg;
        auto s = Store::OpenMemory(bad, &msg);
        // Either outcome is accepted, as damage to plain data need not stop a file from opening. A
        // refusal must come with a message.
        if (!s) {
            EXPECT_FALSE(msg.empty());
            ++failed;
            continue;
        }
        ++opened;
        (void)WalkAll(*s); // whatever opened must be walkable
        // Whether saving succeeds does not matter here; it only has to return.
        Bytes again;
        (void)s->SaveToMemory(again, &msg);
    }
    // Both counts must be above zero, to show that the rounds reached the refusing path as well as
    // the walking and saving one.
    EXPECT_GT(failed, 0u);
    EXPECT_GT(opened, 0u);
}

TEST(StoreDamage, RandomDamageNeverCrashes) {
    RandomDamage(SampleFile(), 300, 1234);
    // And on files of other systems, with their extensions and quirks.
    for (const char* name : {"real/MC_Fades.aaf", "real/PT_PCM_Internal.aaf"}) {
        fs::path p = fs::path(FixturesDir()) / name;
        // Fixtures that are absent are passed over, leaving just the sample as input.
        if (fs::exists(p)) RandomDamage(FileBytes(p), 60, 99);
    }
}

TEST(StoreDamage, TruncatedAtManyOffsets) {
    Bytes good = SampleFile();
    // Gives at most 97 cuts, starting with an empty file. For 10000 bytes the step is 10000 / 97 +
    // 1 = 104, and the last cut is at 9984. The + 1 keeps the step from being zero for small
    // files, which would loop forever.
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 97 + 1) {
        Bytes bad(good.begin(), good.begin() + cut);
        std::string msg;
        auto s = Store::OpenMemory(bad, &msg);
        // A shortened file that still opens is accepted; only a refusal without a message fails.
        if (!s) {
            EXPECT_FALSE(msg.empty()) << cut;
        }
    }
}

TEST(StoreDamage, DamagedFixtures) {
    auto files = FixtureFiles("damaged");
    if (files.empty()) GTEST_SKIP() << "fixtures absent";
    for (const auto& f : files) {
        // The file name without its extension decides the expected outcome, so a new fixture
        // counts as unreadable unless it is named below.
        std::string name = f.stem().string(), msg;
        auto s = OpenFile(f, &msg);
        // A missing mob and broken edit structure are readable files; the rest are not.
        bool readable = name == "m4_missing_mob" || name == "m7_structural_errors";
        EXPECT_EQ(bool(s), readable) << name << ": " << msg;
        if (s) {
            // For the readable ones, the damage must not show up as a problem when the object tree
            // is walked.
            EXPECT_TRUE(WalkAll(*s).problems.empty()) << name;
        } else {
            EXPECT_FALSE(msg.empty()) << name;
        }
    }
}

} // namespace
