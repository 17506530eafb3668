// The MXF look-ups on files the test writes: the structure rules, the mended faults and
// damaged inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MXF/MXFHeaderMetadata.h"
#include "Platform/KSLFile.h"
#include "Platform/kvoString.h"
#include "Writer/MXFLookups.h"
#include "mxf/MXFFileBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace mxftest;

// Gives each test its own scratch directory and the two steps most tests start with: write the
// built bytes to a new file, then open its metadata. The directory exists only from SetUp to
// TearDown, so a path returned by Write must not be kept beyond the test that asked for it.
class MXFInspection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two runs of the test binary apart and the test name keeps the tests
        // of one run apart. Without them the TearDown of one could remove files that another still
        // reads.
        mDir = fs::temp_directory_path() /
               ("mxfinspect_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Each write is a new file: replacing a file by truncation makes ext4 flush it on close.
    kvocore::UTF16String Write(const Bytes& bytes, const std::string& name = "clip.mxf")
    {
        // The counter goes in front of the name, so the extension stays last and repeated names
        // don't collide: two plain calls give 0_clip.mxf and 1_clip.mxf.
        const fs::path path = mDir / (std::to_string(mWrites++) + "_" + name);
        WriteFile(path.string(), bytes);
        return kvocore::utility::UTF8ToUTF16(path.string());
    }
    // Checks that the return value and the handle agree: the handle is set exactly when the open
    // succeeds. The checks don't stop the test, so after an unexpected failure the caller goes on
    // with a null handle, which the look-ups answer with false or 0.
    MXFMetadataRef OpenBytes(const Bytes& bytes, bool expectOpen = true)
    {
        MXFMetadataRef ref;
        EXPECT_EQ(OpenMXFMetadata(Write(bytes), ref), expectOpen);
        EXPECT_EQ(ref != nullptr, expectOpen);
        return ref;
    }

    fs::path mDir;
    int mWrites = 0;
};

// The builder and the look-ups use different UMID types, so the expected value is copied over
// before it can be compared. The copy has no bounds check and relies on both types having the same
// length.
MXF::UMID AsUMID(const UMID32& u)
{
    MXF::UMID out;
    std::copy(u.begin(), u.end(), out.begin());
    return out;
}

TEST_F(MXFInspection, LooksUpTheValuesOfAnOP1aFile)
{
    FileBuilder b;
    // The sets are edited through s after MakeStandard and before Build. An edit made after Build
    // would not be in the bytes already returned.
    Standard s = MakeStandard(b);
    // The second sound descriptor differs, so each track shows which one it got.
    s.sounds[1]->Remove(0x3D01);
    s.sounds[1]->U32(0x3D01, 16);
    MXFMetadataRef ref = OpenBytes(b.Build());

    MXF::UMID umid{};
    ASSERT_TRUE(GetMXFMaterialUMID(ref, umid));
    EXPECT_EQ(umid, AsUMID(s.materialUID));
    // Track 0 asks for the picture; the sound tracks count from 1.
    ASSERT_TRUE(GetMXFPackageUID(ref, 0, false, umid));
    EXPECT_EQ(umid, AsUMID(s.fileUID));
    // A multiple descriptor is not a sound descriptor: each sound track's clip names the package.
    for (uint32_t track : {1u, 2u}) {
        for (bool force : {false, true}) {
            // Cleared in each round, so the equal value left by the previous call can't pass for
            // an answer.
            umid = {};
            ASSERT_TRUE(GetMXFPackageUID(ref, track, force, umid));
            EXPECT_EQ(umid, AsUMID(s.fileUID));
        }
    }
    // The file has two sound tracks, so 3 is the first number past the end.
    EXPECT_FALSE(GetMXFPackageUID(ref, 3, false, umid));

    EXPECT_EQ(GetMXFPictureFormatCode(ref), 16);
    MXFPictureInfo p;
    GetMXFPictureInfo(ref, p);
    EXPECT_FALSE(p.is5994);
    EXPECT_EQ(p.stored.width, 720u);
    EXPECT_EQ(p.display.height, 288u);
    EXPECT_EQ(p.aspectRatio, (Rational{4, 3}));
    EXPECT_EQ(p.videoLineMap[0], 7);
    EXPECT_EQ(p.videoLineMap[1], 320);

    // Track ids start at 1 (timecode), 2 (picture): the sound tracks are 3 and 4.
    struct {
        // This is the look-ups' own count of the sound tracks, not the track ID in the file: row 1
        // is the track with ID 3.
        uint32_t track;
        uint32_t bits;
    } rows[] = {{1, 24}, {2, 16}};
    for (auto row : rows) {
        SCOPED_TRACE(row.track);
        MXFSoundInfo info;
        ASSERT_TRUE(GetMXFSoundInfo(ref, row.track, info));
        EXPECT_EQ(info.editRateNumerator, 48000u);
        EXPECT_EQ(info.editRateDenominator, 1u);
        // Counted in units of the track's edit rate: 19200 / 48000 is 0.4 seconds.
        EXPECT_EQ(info.duration, 19200);
        EXPECT_EQ(info.channelCount, 1u);
        EXPECT_EQ(info.quantizationBits, row.bits);
        EXPECT_TRUE(info.locked);
        EXPECT_EQ(info.audioRefLevel, -10);
        EXPECT_EQ(info.dialNorm, -5);
        EXPECT_EQ(info.electroSpatialFormulation, 1u);
        // Follows the bit depth of one channel: 24 / 8 * 48000 = 144000 for the first track and 16
        // / 8 * 48000 = 96000 for the second.
        EXPECT_EQ(info.bytesPerSecond, row.bits / 8 * 48000);
        EXPECT_EQ(info.audioSamplingRate, (Rational{48000, 1}));
        // This value and the next are the same for the 16-bit track, whose descriptor was changed
        // in the bit depth only. They must therefore come from the descriptor and not be worked
        // out from the bits.
        EXPECT_EQ(info.blockAlign, 3u);
        EXPECT_EQ(info.averageBytesPerSecond, 144000u);
    }
}

TEST_F(MXFInspection, SubDescriptorsFoundByTheLinkedTrackIDOfTheirTrack)
{
    // Track ids from 2 (as some writers start them), then the n - 1 rule of OP-Atom files.
    struct Case {
        const char* what;
        // The timecode and picture tracks take the first two ids, so the sound tracks get
        // firstTrackID + 2 and + 3: 3 and 4 from 1, 4 and 5 from 2. Starting at 7 gives 9 and 10,
        // which the links 0 and 1 can't equal, so only the n - 1 rule finds them.
        uint32_t firstTrackID;
        std::vector<uint32_t> linked; // LinkedTrackID of the two sound sub-descriptors
    } cases[] = {
        {"ids from 1", 1, {3, 4}},
        {"ids from 2", 2, {4, 5}},
        {"linked by n - 1", 7, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBuilder b;
        Layout layout;
        layout.firstTrackID = c.firstTrackID;
        Standard s = MakeStandard(b, layout);
        for (int i = 0; i < 2; ++i) {
            s.sounds[i]->Remove(0x3006);
            s.sounds[i]->U32(0x3006, c.linked[i]);
            s.sounds[i]->Remove(0x3D07);
            s.sounds[i]->U32(0x3D07, 10 + i); // the channel count tells them apart
        }
        MXFMetadataRef ref = OpenBytes(b.Build());
        for (uint32_t track : {1u, 2u}) {
            MXFSoundInfo info;
            ASSERT_TRUE(GetMXFSoundInfo(ref, track, info)) << track;
            // The descriptors were given 10 and 11 channels, so track 1 must show 9 + 1 and track
            // 2 must show 9 + 2. Swapped descriptors would fail on both.
            EXPECT_EQ(info.channelCount, 9 + track);
        }
    }
}

TEST_F(MXFInspection, OPAtomSoundFileAnswersWithItsOwnPackageUnlessForced)
{
    FileBuilder b;
    Layout layout;
    // One sound track, no picture and no multiple descriptor leave the sound descriptor as the
    // file package's own. That is the case in which an unforced query answers with the file
    // package instead of following the clip.
    layout.picture = false;
    layout.soundTracks = 1;
    layout.multiple = false;
    Standard s = MakeStandard(b, layout);
    const UMID32 other = MakeUMID(0x44);
    s.materialSoundClips[0]->Remove(0x1101);
    // The clip now names a package other than the file package. In the standard file both are the
    // same, so the forced and the unforced answer could not be told apart there.
    s.materialSoundClips[0]->Umid(0x1101, other);
    MXFMetadataRef ref = OpenBytes(b.Build());
    MXF::UMID umid{};
    ASSERT_TRUE(GetMXFPackageUID(ref, 1, false, umid));
    EXPECT_EQ(umid, AsUMID(s.fileUID));
    ASSERT_TRUE(GetMXFPackageUID(ref, 1, true, umid));
    EXPECT_EQ(umid, AsUMID(other));
    EXPECT_FALSE(GetMXFPackageUID(ref, 0, false, umid)) << "no picture descriptor";
    MXFSoundInfo info;
    EXPECT_TRUE(GetMXFSoundInfo(ref, 1, info));
    EXPECT_EQ(info.quantizationBits, 24u);
    // Without a picture descriptor nothing is set.
    MXFPictureInfo p;
    // A marker value that the call must leave alone. GetMXFPictureInfo is used here without a
    // return value, so untouched fields are how a caller sees that nothing was found.
    p.stored.width = 5;
    GetMXFPictureInfo(ref, p);
    EXPECT_EQ(p.stored.width, 5u);
    EXPECT_EQ(GetMXFPictureFormatCode(ref), 0);
}

TEST_F(MXFInspection, MaterialPackageWithoutPrimaryPackage)
{
    FileBuilder b;
    Layout layout;
    // Without the preface's reference to the primary package, the look-up has to find the material
    // package among the stored packages.
    layout.primaryPackage = false;
    Standard s = MakeStandard(b, layout);
    MXF::UMID umid{};
    // The temporary handle lives until the end of the full expression, so the metadata stays valid
    // during the look-up.
    ASSERT_TRUE(GetMXFMaterialUMID(OpenBytes(b.Build()), umid));
    EXPECT_EQ(umid, AsUMID(s.materialUID));
}

TEST_F(MXFInspection, PictureValuesTheFileLacksKeepTheCallersValues)
{
    FileBuilder b;
    Standard s = MakeStandard(b);
    // Each removed item has a field that must then keep what the caller put in, or be reported as
    // absent. The label is replaced and not removed, so the values that depend on it are still
    // set.
    for (uint16_t tag : {0x3205, 0x3204, 0x320C, 0x320E})
        s.picture->Remove(tag);
    s.picture->Remove(0x3201);
    s.picture->Label(0x3201, kDV525Label);
    MXFMetadataRef ref = OpenBytes(b.Build());
    MXFPictureInfo p;
    // Unusual values on purpose: 11 by 12 and 0/0 would not come from the file, so finding them
    // afterwards shows that the fields were not written.
    p.sampled = MXFRect{0, 0, 11, 12};
    p.aspectRatio = Rational{0, 0};
    GetMXFPictureInfo(ref, p);
    EXPECT_EQ(p.sampled.width, 11u);
    EXPECT_EQ(p.sampled.height, 12u);
    // The layout value is false for an absent item, so this separate flag is what reports the
    // absence.
    EXPECT_TRUE(p.frameLayoutAbsent);
    EXPECT_FALSE(p.frameLayout);
    EXPECT_EQ(p.aspectRatio, (Rational{0, 0}));
    EXPECT_TRUE(p.is5994);
    EXPECT_EQ(GetMXFPictureFormatCode(ref), 1);
}

TEST_F(MXFInspection, FormatCodeComparesTheLabelExactly)
{
    FileBuilder b;
    Standard s = MakeStandard(b);
    ID16 label = kD10Label625;
    // One of the 16 bytes differs. A comparison that skipped the version byte would still accept
    // the label and return a code other than 0.
    label[7] = 0x02; // another registry version
    s.picture->Remove(0x3201);
    s.picture->Label(0x3201, label);
    MXFMetadataRef ref = OpenBytes(b.Build());
    EXPECT_EQ(GetMXFPictureFormatCode(ref), 0);
    MXFPictureInfo p;
    // Set to true beforehand so that the false has to be written by the call. Unlike the size and
    // aspect ratio of a file that lacks them, this field does not keep the caller's value here.
    p.is5994 = true;
    GetMXFPictureInfo(ref, p);
    EXPECT_FALSE(p.is5994) << "a label that matches no row is not of the 59.94 family";
}

TEST_F(MXFInspection, SoundWithoutDialNormGivesFalseButTheTrackValues)
{
    FileBuilder b;
    Standard s = MakeStandard(b);
    s.sounds[0]->Remove(0x3D0C);
    MXFSoundInfo info;
    // A false result does not mean that info is untouched. The values of the track are already
    // filled in when the descriptor turns out to be incomplete, and the descriptor's own values,
    // such as the bit depth, stay at their defaults.
    EXPECT_FALSE(GetMXFSoundInfo(OpenBytes(b.Build()), 1, info));
    EXPECT_EQ(info.editRateNumerator, 48000u);
    EXPECT_EQ(info.duration, 19200);
    EXPECT_EQ(info.quantizationBits, 0u);
}

TEST_F(MXFInspection, MissingStructureAnswersFalseWithoutThrowing)
{
    // Each row takes away something the look-ups follow.
    struct Case {
        const char* what;
        // The damage is done to the sets before Build, so the file is well formed in its lengths
        // and offsets and lacks only the structure. Lambdas without captures convert to this plain
        // function pointer.
        void (*damage)(Standard&);
    } cases[] = {
        {"no content storage", [](Standard& s) { s.preface->Remove(0x3B03); }},
        {"no packages", [](Standard& s) { s.storage->Remove(0x1901); s.preface->Remove(0x3B08); }},
        {"no essence container data", [](Standard& s) { s.storage->Remove(0x1902); }},
        {"no package uids", [](Standard& s) { s.material->Remove(0x4401); s.file->Remove(0x4401); }},
        {"no tracks", [](Standard& s) { s.material->Remove(0x4403); s.file->Remove(0x4403); }},
        {"no descriptor", [](Standard& s) { s.file->Remove(0x4701); }},
        {"no sub-descriptors", [](Standard& s) { s.descriptor->Remove(0x3F01); }},
        {"no sequences", [](Standard& s) {
             for (Set* t : s.materialSoundTracks)
                 t->Remove(0x4803);
         }},
        {"no edit rates or durations", [](Standard& s) {
             for (Set* t : s.materialSoundTracks)
                 t->Remove(0x4B01);
             for (Set* q : s.materialSoundSequences)
                 q->Remove(0x0202);
         }},
        {"a reference of a wrong size", [](Standard& s) {
             s.preface->Remove(0x3B03);
             // A reference is a 16-byte instance id, so 15 bytes can't be one. The look-up must
             // treat it as missing and not read a byte past the item.
             s.preface->Item(0x3B03, Bytes(15, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBuilder b;
        Standard s = MakeStandard(b);
        c.damage(s);
        // The open is expected to succeed in every row: missing structure is no reason to refuse a
        // file, it only shows in the answers of the look-ups.
        MXFMetadataRef ref = OpenBytes(b.Build());
        MXF::UMID umid{};
        MXFSoundInfo sound;
        MXFPictureInfo picture;
        int64_t length = 0;
        // Results are ignored because the rows differ in what can still be found; only an
        // exception fails the row. Tracks 0 to 3 cover the picture, both sound tracks and one
        // number past the end.
        EXPECT_NO_THROW({
            GetMXFMaterialUMID(ref, umid);
            for (uint32_t track = 0; track < 4; ++track) {
                GetMXFPackageUID(ref, track, false, umid);
                GetMXFPackageUID(ref, track, true, umid);
                GetMXFSoundInfo(ref, track, sound);
            }
            GetMXFPictureInfo(ref, picture);
            GetMXFPictureFormatCode(ref);
            GetMXFEssenceBodyPosition(Write(b.Build(), "again.mxf"), length);
        });
    }
    // And no metadata at all.
    MXF::UMID umid{};
    MXFSoundInfo sound;
    EXPECT_FALSE(GetMXFMaterialUMID(nullptr, umid));
    EXPECT_FALSE(GetMXFPackageUID(nullptr, 1, true, umid));
    EXPECT_FALSE(GetMXFSoundInfo(nullptr, 1, sound));
    EXPECT_EQ(GetMXFPictureFormatCode(nullptr), 0);
}

TEST_F(MXFInspection, EssenceBodyPositionAfterTheFill)
{
    for (bool fill : {true, false}) {
        // The length field takes 9 or 4 bytes, which moves the start of the essence value by 5
        // bytes. The position must come from the length field as read, not from an assumed size.
        for (bool nineByteBER : {true, false}) {
            SCOPED_TRACE(std::string(fill ? "fill" : "no fill") + (nineByteBER ? ", 9-byte BER" : ", 4-byte BER"));
            FileBuilder b;
            MakeStandard(b);
            b.SetEssence(Bytes(300, 0x22));
            BuildOptions o;
            o.fillAfterPacks = fill;
            o.essenceBerNine = nineByteBER;
            // Built ahead of the comparison because essenceValueOffset depends on the layout that
            // Build chose with these options.
            const Bytes bytes = b.Build(o);
            int64_t length = 0;
            EXPECT_EQ(GetMXFEssenceBodyPosition(Write(bytes), length), static_cast<int64_t>(b.essenceValueOffset));
            // The length is that of the essence value alone: the 300 bytes set above, without key,
            // length field or fill.
            EXPECT_EQ(length, 300);
        }
    }
    // Position 0 stands for failure, and the caller's length is then left as it was.
    int64_t length = 7;
    EXPECT_EQ(GetMXFEssenceBodyPosition(u"/nonexistent/clip.mxf", length), 0);
    EXPECT_EQ(length, 7);
}

TEST_F(MXFInspection, PartitionsWithoutRIPOrFromAClosedFooter)
{
    struct Case {
        const char* what;
        // Each row starts with the default options and is then changed through cases.back(), so an
        // edit must come before the next push_back.
        BuildOptions options;
        bool opens;
    };
    std::vector<Case> cases;
    cases.push_back({"no RIP: header, footer and back links", {}, true});
    cases.back().options.rip = false;
    cases.push_back({"open incomplete header, closed footer with metadata", {}, true});
    cases.back().options.headerStatus = 1;
    cases.back().options.metadataInFooter = true;
    // Copies the options of the row before, so this row differs from it only in the RIP. The
    // temporary row holds its own copy before the vector grows, so moving the elements does no
    // harm.
    cases.push_back({"the same without RIP", cases.back().options, true});
    cases.back().options.rip = false;
    cases.push_back({"open incomplete header, footer without metadata", {}, false});
    // The only metadata is in a header marked open and incomplete, and the footer has none to
    // replace it, so the open must fail.
    cases.back().options.headerStatus = 1;
    cases.push_back({"open header, no footer", {}, false});
    cases.back().options.headerStatus = 3;
    // With no footer there is no closed partition to turn to, and the open header alone is not
    // accepted.
    cases.back().options.footer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBuilder b;
        Standard s = MakeStandard(b);
        MXFMetadataRef ref = OpenBytes(b.Build(c.options), c.opens);
        if (!c.opens)
            continue;
        MXF::UMID umid{};
        ASSERT_TRUE(GetMXFMaterialUMID(ref, umid));
        EXPECT_EQ(umid, AsUMID(s.materialUID));
        int64_t length = 0;
        // The essence must also be found when the metadata was read from the footer. The earlier
        // Build used the same options, so essenceValueOffset already has its value whichever
        // argument is evaluated first.
        EXPECT_EQ(GetMXFEssenceBodyPosition(Write(b.Build(c.options), "body.mxf"), length),
                  static_cast<int64_t>(b.essenceValueOffset));
    }
}

// Overwrites the bytes at offset.
void Patch(Bytes& bytes, size_t offset, std::initializer_list<uint8_t> values)
{
    // Writes in place and never grows the array, so the offset plus the number of values must lie
    // within it.
    std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The offset of the first local set with the class byte after the primer.
size_t FindSet(const Bytes& bytes, uint8_t cls)
{
    // A set is recognized by its 16-byte key: these five bytes, 0x53 at index 5 and the class at
    // index 14. The scan tries every byte offset and does not follow lengths, so it doesn't depend
    // on what comes before the set.
    const uint8_t prefix[5] = {0x06, 0x0E, 0x2B, 0x34, 0x02};
    for (size_t i = 0; i + 16 <= bytes.size(); ++i)
        if (std::equal(prefix, prefix + 5, bytes.begin() + static_cast<std::ptrdiff_t>(i)) && bytes[i + 5] == 0x53 &&
            bytes[i + 14] == cls)
            return i;
    // The size of the array means that no set was found. The callers add to the result without a
    // check, so they may only ask for a class the file contains.
    return bytes.size();
}

TEST_F(MXFInspection, DamagedFilesFailCleanly)
{
    struct Case {
        const char* what;
        // There are two moments for damage: this one changes the sets or options before Build, and
        // patch changes the finished bytes. A null pointer skips the step.
        void (*damage)(FileBuilder&, Standard&, BuildOptions&);
        void (*patch)(Bytes&);
    } cases[] = {
        {"a set's KLV length past the end",
         nullptr,
         [](Bytes& f) { Patch(f, FindSet(f, kMaterialPackage) + 16, {0x83, 0x7F, 0xFF, 0xFF}); }},
        {"a set's 9-byte BER length past the end",
         nullptr,
         [](Bytes& f) {
             // The length field follows the 16-byte key. 0x88 announces eight length bytes, here
             // with the value 2^64 - 16, so a reader that adds it to an offset without a check
             // wraps around to a small number.
             const size_t at = FindSet(f, kMaterialPackage) + 16;
             Bytes ber{0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0};
             // Four bytes go out and nine come in, so everything after the length field moves by 5
             // bytes.
             f.erase(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at) + 4);
             f.insert(f.begin() + static_cast<std::ptrdiff_t>(at), ber.begin(), ber.end());
         }},
        {"a BER length of more than 8 length bytes",
         nullptr,
         [](Bytes& f) { Patch(f, FindSet(f, kMaterialPackage) + 16, {0x89}); }},
        {"an item length past its set",
         nullptr,
         [](Bytes& f) { Patch(f, FindSet(f, kPreface) + 20 + 2, {0xFF, 0xFF}); }},
        {"a primer whose count times item size overflows",
         [](FileBuilder&, Standard&, BuildOptions& o) { o.primerCountOverride = 0xFFFFFFFF; },
         nullptr},
        {"a primer of a wrong item size",
         [](FileBuilder&, Standard&, BuildOptions& o) { o.primerItemSize = 0x10000; },
         nullptr},
        {"a strong reference cycle",
         [](FileBuilder&, Standard& s, BuildOptions&) {
             // The sequence of a track lists that track as its component.
             s.materialSoundSequences[0]->Remove(0x1001);
             // The track refers to its sequence and the sequence now refers back to the track. A
             // reader that follows strong references without noting where it has been would never
             // finish.
             s.materialSoundSequences[0]->Refs(0x1001, {s.materialSoundTracks[0]->id});
         },
         nullptr},
        {"a set that strongly refers to itself",
         [](FileBuilder&, Standard& s, BuildOptions&) { s.descriptor->Remove(0x3F01); s.descriptor->Refs(0x3F01, {s.descriptor->id}); },
         nullptr},
        {"a primer without the instance id tag",
         [](FileBuilder&, Standard&, BuildOptions& o) { o.primerWithout = {0x3C0A}; },
         nullptr},
        {"a header partition pack cut short",
         nullptr,
         [](Bytes& f) { f.resize(40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileBuilder b;
        Standard s = MakeStandard(b);
        BuildOptions o;
        if (c.damage)
            c.damage(b, s, o);
        Bytes bytes = b.Build(o);
        if (c.patch)
            c.patch(bytes);
        MXFMetadataRef ref;
        EXPECT_FALSE(OpenMXFMetadata(Write(bytes), ref));
        EXPECT_FALSE(ref);
        // A marker: a failed look-up must leave it. Rows that damage only a metadata set leave the
        // essence itself whole, yet the position is refused for them as well.
        int64_t length = -1;
        EXPECT_EQ(GetMXFEssenceBodyPosition(Write(bytes), length), 0);
        EXPECT_EQ(length, -1);
    }
}

TEST_F(MXFInspection, BatchesThatDoNotFitAreLeftOut)
{
    // A package batch whose count times item size overflows 32 bits reads as no packages;
    // a primer without the package uid tag leaves the uids unread.
    FileBuilder b;
    Standard s = MakeStandard(b);
    Bytes batch;
    // 0x10000001 * 16 is 0x100000010, whose low 32 bits are 16, exactly the size of the one id
    // that follows. A check done in 32 bits would accept the batch.
    PutBE(batch, 0x10000001, 4);
    PutBE(batch, 16, 4);
    // The id is a real one, so a reader that took the batch for valid would find the material
    // package and the test would notice.
    Append(batch, s.material->id.data(), 16);
    s.storage->Remove(0x1901);
    s.storage->Item(0x1901, batch);
    // The primary package reference would be another way to the material package, so it has to go
    // too.
    s.preface->Remove(0x3B08);
    MXF::UMID umid{};
    EXPECT_FALSE(GetMXFMaterialUMID(OpenBytes(b.Build()), umid));

    FileBuilder b2;
    MakeStandard(b2);
    BuildOptions o;
    // Unlike a primer without the instance id tag, this one doesn't stop the file from opening;
    // only the look-ups that need the uids fail.
    o.primerWithout = {0x4401};
    MXFMetadataRef ref = OpenBytes(b2.Build(o));
    EXPECT_FALSE(GetMXFMaterialUMID(ref, umid));
    EXPECT_FALSE(GetMXFPackageUID(ref, 0, false, umid));
}

TEST_F(MXFInspection, TruncatedAtAnyOffset)
{
    FileBuilder b;
    MakeStandard(b);
    const Bytes whole = b.Build();
    const size_t metadataEnd = b.essenceValueOffset; // the body partition begins before it
    size_t opened = 0;
    // Steps of 7 keep the number of files down in the long metadata part; from the essence value
    // on every size is tried.
    for (size_t size = 0; size < whole.size(); size += (size < metadataEnd ? 7 : 1)) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        MXFMetadataRef ref;
        const bool ok = OpenMXFMetadata(Write(cut), ref);
        opened += ok;
        // Within the first 100 bytes of the header metadata there is too little for an open to
        // succeed.
        if (size < b.headerMetadataOffset + 100) {
            EXPECT_FALSE(ok) << size;
        }
        int64_t length = 0;
        // The result is not checked, since a cut file may or may not still show its body. The call
        // only has to return.
        GetMXFEssenceBodyPosition(Write(cut), length);
    }
    // Cut after the header metadata, the closed header partition still reads.
    EXPECT_GT(opened, 0u);
}

TEST_F(MXFInspection, DictionaryLoadedLazilyAndTriedAgain)
{
    FileBuilder b;
    MakeStandard(b);
    const kvocore::UTF16String clip = Write(b.Build());
    const fs::path dictionaries = mDir / "dictionaries";
    fs::create_directories(dictionaries);
    KSL::DirectoryRegistry::RegisterDirectory(u"dictionaries", kvocore::utility::UTF8ToUTF16(dictionaries.string()));
    // The dictionary is kept outside the handles and may have been loaded by an earlier test. It
    // is dropped after the empty directory is registered, so the next attempt looks there.
    ResetMXFDictionaryForTesting();

    MXFMetadataRef ref;
    EXPECT_FALSE(GetMXFDictionaryForTesting());
    EXPECT_TRUE(OpenMXFMetadata(clip, ref)) << "the reader's tables are built in";
    EXPECT_FALSE(GetMXFDictionaryForTesting()) << "no mxf_file.bin yet";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next open looks for it.
    std::ofstream(dictionaries / "mxf_file.bin") << "dictionary";
    EXPECT_TRUE(OpenMXFMetadata(clip, ref));
    const MXFDictionaryRef loaded = GetMXFDictionaryForTesting();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(OpenMXFMetadata(clip, ref));
    // The same object as before, so the third open did not load the file again.
    EXPECT_EQ(GetMXFDictionaryForTesting(), loaded) << "loaded once";

    MXFDictionaryRef out = loaded;
    // An empty path takes the directory away, which makes the load fail although the file still
    // exists.
    KSL::DirectoryRegistry::RegisterDirectory(u"dictionaries", u"");
    EXPECT_FALSE(LoadMXFDictionary(out));
    EXPECT_EQ(out, loaded) << "a failed load leaves the output";
    // Drops the dictionary so that later tests don't start with it loaded.
    ResetMXFDictionaryForTesting();
}

TEST_F(MXFInspection, HandlesShareTheMetadata)
{
    FileBuilder b;
    MakeStandard(b);
    MXFMetadataRef ref = OpenBytes(b.Build());
    ASSERT_TRUE(ref);
    // The count of one shows that opening leaves no second owner behind, so dropping this handle
    // frees the metadata.
    EXPECT_EQ(ref.use_count(), 1);
    {
        MXFMetadataRef copy = ref;
        EXPECT_EQ(ref.use_count(), 2);
        MXF::UMID umid{};
        GetMXFMaterialUMID(copy, umid);
        EXPECT_EQ(ref.use_count(), 2) << "a look-up drops its copy";
    }
    EXPECT_EQ(ref.use_count(), 1);
}

TEST(MXFPath, ExtensionInAnyCase)
{
    struct {
        const char16_t* path;
        bool mxf;
    } cases[] = {
        {u"C:\\Media\\clip.MXF", true}, {u"/media/clip.mxf", true}, {u"/media/clip.Mxf", true},
        {u"C:\\Media\\clip.mxf.wav", false}, {u"", false}, {u"/media/mxf", false}, {u"/media/clip.mxff", false},
    };
    // Only a final .mxf counts, in any case and after either kind of slash: clip.mxf.wav,
    // clip.mxff and a file named just mxf are refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsMXFPath(c.path), c.mxf) << kvocore::utility::UTF16ToUTF8(c.path);
}

} // namespace
