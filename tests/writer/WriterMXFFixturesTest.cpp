// The mob chains of MXF media written through the real look-ups, with the ffmpeg-made files of
// the build: the master mob has the material package's UMID, each file source mob its file
// package's UID, and the descriptors carry the files' own values.
#include "writer/WriterTestSupport.h"

#include "Model/MobIDFactory.h"
#include "Writer/MXFLookups.h"

using namespace writertest;

namespace {

// Runs each row of kCases twice, once per form: footage is made from a fixture, written through an
// exporter and the result reopened. The test then goes through the master mob's slots in order,
// the picture first and then one slot per sound channel. Mob ids are compared with those read
// straight from the MXF metadata, descriptor fields mostly with the numbers in the row. The folder
// comes from the build, and a case whose media file is not there is skipped.
const fs::path kFixtures = TESS_MXF_FIXTURES;

// kCases fills this by position, so a field added or moved here has to be moved in the rows too.
// The stored size, layout and coding family are read only when video is set, the sound fields only
// when channels is above zero.
struct MXFCase {
    const char* name;
    const char* file;                     // the picture's or the sound's own file
    std::vector<const char*> channelFiles; // one per channel file, or none when the file holds them
    bool video;
    uint32_t channels;
    Rational rate;
    uint32_t storedWidth, storedHeight;   // of the CDCI descriptor
    aafFrameLayout_t layout;
    uint16_t codingFamily;                // high byte of the coding label's fifth..sixth bytes
    // Of each channel's PCM descriptor, as the file's sound descriptor and track give them: ffmpeg
    // writes the locked flag, a level only for D-10, no dial norm or formulation.
    Rational soundRate;                   // the sound track's edit rate
    // Counted in units of soundRate: 5 at 25/1 and 9600 at 48000/1 are both a fifth of a second.
    int64_t soundLength;                  // its duration
    uint32_t descriptorChannels;
    uint16_t blockAlign;                  // the descriptor's own, or channels x bytes per sample
    std::optional<int8_t> refLevel;
};

MobID IdOf(IAAFMob* mob)
{
    aafMobID_t id{};
    mob->GetMobID(&id);
    return id;
}

// Empty both when the mob has no descriptor and when its descriptor is of another class, so a null
// test on the result is also a test of the class.
template <class T> Ptr<T> DescriptorAs(IAAFMob* mob)
{
    Ptr<T> d;
    if (auto e = Descriptor(mob))
        (void)e->QueryInterface(T::kIID, d.outv());
    return d;
}

// The mob needs a file descriptor, because the cast's result is used at once. A descriptor that
// gives no container leaves the id all zero.
aafUID_t Container(IAAFMob* mob)
{
    aafUID_t id{};
    Ptr<IAAFContainerDef> c;
    if (DescriptorAs<IAAFFileDescriptor>(mob)->GetContainerFormat(&c) >= 0)
        Ptr<IAAFDefObject>(c.As<IAAFDefObject>())->GetAUID(&id);
    return id;
}

// A failure is recorded but the handle is returned as it is, since ASSERT cannot stand in a
// function that returns a value.
MXFMetadataRef Open(const fs::path& p)
{
    MXFMetadataRef m;
    EXPECT_TRUE(OpenMXFMetadata(U16(p.string()), m)) << p;
    return m;
}

class MXFFixtureChains : public ::testing::TestWithParam<std::tuple<MXFCase, bool>> {};

TEST_P(MXFFixtureChains, IdsAndDescriptorsComeFromTheFiles)
{
    const auto& [c, legacy] = GetParam();
    fs::path media = kFixtures / c.file;
    if (!fs::exists(media))
        GTEST_SKIP() << "no MXF fixtures (ffmpeg missing at build time)";

    auto s = MakeFootage("1", c.name, c.video, c.channels, 5, c.rate);
    s->SetMediaPath(U16(media.string()));
    for (const char* f : c.channelFiles)
        s->AddChannelPath(U16((kFixtures / f).string()));
    MXFMetadataRef metadata = Open(media);
    ASSERT_TRUE(metadata);
    // The handle given to the footage is also the one the look-ups below read, so expected and
    // written ids come from the same metadata.
    s->SetMXFMetadata(metadata);

    TempDir dir;
    fs::path out = dir / "out.aaf";
    TestExporter exporter(out, legacy);
    ASSERT_TRUE(exporter.Create());
    ASSERT_EQ(exporter.WriteSource(*s), 0);
    ASSERT_EQ(exporter.CloseFile(), 0);

    MXF::UMID material{};
    ASSERT_TRUE(GetMXFMaterialUMID(metadata, material));
    const MobID masterID = exporter.GetMobIDs().at(u"1");
    EXPECT_TRUE(MobIDEquals(masterID, MobIDFromUMID(material)));

    OpenedFile f(out);
    Ptr<IAAFMob> master = f.Mob(masterID);
    ASSERT_TRUE(master);
    auto slots = Slots(master.get());
    // The bound is tested so that a master mob with too few slots gives an empty Ptr, which the
    // callers' ASSERT_TRUE reports.
    auto fileMob = [&](size_t index) -> Ptr<IAAFMob> {
        if (index >= slots.size())
            return {};
        return f.Mob(Ref(SlotSourceClip(slots[index].get()).get()).sourceID);
    };

    // Carries on from the picture to the sound: with a picture, slot 0 is taken and channel 1 is
    // found in slot 1; in a sound-only case channel 1 is in slot 0.
    size_t index = 0;
    if (c.video) {
        Ptr<IAAFMob> file = fileMob(index++);
        ASSERT_TRUE(file);
        MXF::UMID package{};
        ASSERT_TRUE(GetMXFPackageUID(metadata, 0, false, package));
        EXPECT_TRUE(MobIDEquals(IdOf(file.get()), MobIDFromUMID(package))) << "picture file mob";
        EXPECT_EQ(Container(file.get()), kAAFContainerDef_AAFKLV);
        auto cdci = DescriptorAs<IAAFCDCIDescriptor>(file.get());
        ASSERT_TRUE(cdci);
        aafUInt32 w = 0, h = 0;
        // This call takes the height before the width.
        ASSERT_EQ(cdci->GetStoredView(&h, &w), 0);
        EXPECT_EQ(w, c.storedWidth);
        EXPECT_EQ(h, c.storedHeight);
        // 99 is not a layout, so a call that failed could not leave a matching value behind.
        aafFrameLayout_t layout = aafFrameLayout_t(99);
        cdci->GetFrameLayout(&layout);
        EXPECT_EQ(layout, c.layout);
        MXFPictureInfo info;
        GetMXFPictureInfo(metadata, info);
        ASSERT_TRUE(info.pictureEssenceCoding);
        const MXFLabel& label = *info.pictureEssenceCoding;
        aafUID_t compression{};
        ASSERT_EQ(cdci->GetCompression(&compression), 0);
        // The compression id is the label with its two halves swapped, high byte first: bytes 8 to
        // 11 make Data1, bytes 12 and 13 make Data2, and bytes 0 to 7 go to Data4 in order.
        EXPECT_EQ(compression.Data1, uint32_t(label[8] << 24 | label[9] << 16 | label[10] << 8 | label[11]));
        EXPECT_EQ(compression.Data2, uint16_t(label[12] << 8 | label[13]));
        // The high byte of Data2 is label[12], so this is the byte that the row's codingFamily
        // holds.
        EXPECT_EQ(compression.Data2 >> 8, c.codingFamily);
        EXPECT_EQ(compression.Data1, 0x04010202u); // a picture coding label
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(compression.Data4[i], label[i]) << i;
    }
    for (uint32_t channel = 1; channel <= c.channels; ++channel, ++index) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        Ptr<IAAFMob> file = fileMob(index);
        ASSERT_TRUE(file);
        EXPECT_EQ(Container(file.get()), kAAFContainerDef_AAFKLV);
        // A PCM descriptor with the file's values; the optional ones it lacks are left out.
        auto pcm = DescriptorAs<IAAFPCMDescriptor>(file.get());
        ASSERT_TRUE(pcm) << "no AIFC stand-in for a sound descriptor without levels";
        auto sound = DescriptorAs<IAAFSoundDescriptor>(file.get());
        auto descriptor = DescriptorAs<IAAFFileDescriptor>(file.get());
        aafRational_t rate{}, sampling{};
        aafLength_t length = 0;
        aafUInt32 channels = 0, bits = 0, bps = 0;
        aafUInt16 align = 0;
        EXPECT_EQ(descriptor->GetSampleRate(&rate), 0);
        EXPECT_EQ(rate, (aafRational_t{c.soundRate.numerator, c.soundRate.denominator}));
        EXPECT_EQ(descriptor->GetLength(&length), 0);
        EXPECT_EQ(length, c.soundLength);
        EXPECT_EQ(sound->GetChannelCount(&channels), 0);
        // The count is that of the file's sound descriptor and not of the slot: in the D10 case
        // each of the four channel slots reports 4 channels.
        EXPECT_EQ(channels, c.descriptorChannels);
        EXPECT_EQ(sound->GetQuantizationBits(&bits), 0);
        EXPECT_EQ(bits, 16u);
        EXPECT_EQ(sound->GetAudioSamplingRate(&sampling), 0);
        EXPECT_EQ(sampling, (aafRational_t{48000, 1}));
        EXPECT_EQ(pcm->GetBlockAlign(&align), 0);
        EXPECT_EQ(align, c.blockAlign);
        EXPECT_EQ(pcm->GetAverageBPS(&bps), 0);
        // With 16-bit samples the stereo case has 2 x 2 = 4 bytes per block and 48000 x 4 = 192000
        // bytes a second; D10 has 8 and 384000.
        EXPECT_EQ(bps, 48000u * c.blockAlign);
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D02), std::optional<int64_t>(1)) << "Locked";
        // A level of 0 differs from no level: the D10 row expects the property to be there with 0,
        // the other sound rows expect it to be absent.
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D04), c.refLevel ? std::optional<int64_t>(*c.refLevel) : std::nullopt)
            << "AudioRefLevel";
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D0C), std::nullopt) << "DialNorm";
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D05), std::nullopt) << "ElectroSpatial";
        Ptr<IAAFCodecDef> codec;
        ASSERT_EQ(descriptor->GetCodecDef(&codec), 0);
        aafUID_t codecID{};
        Ptr<IAAFDefObject>(codec.As<IAAFDefObject>())->GetAUID(&codecID);
        EXPECT_EQ(codecID, kAAFCodecDef_PCM);
        if (!c.channelFiles.empty()) {
            // Each channel's file source mob is its own file's package.
            MXFMetadataRef own = Open(kFixtures / c.channelFiles[channel - 1]);
            MXF::UMID package{};
            // The number asked for is 1 whatever the channel, as own is already that channel's
            // separate file; the picture's package above was asked for with 0.
            ASSERT_TRUE(GetMXFPackageUID(own, 1, false, package));
            EXPECT_TRUE(MobIDEquals(IdOf(file.get()), MobIDFromUMID(package))) << "channel " << channel;
        }
    }
}

// In the rows with separate fields the stored height is that of one field: 288 is half of 576 and
// 304 half of 608. AtomDNxHD has no channels, so its zero sound values are not compared.
const MXFCase kCases[] = {
    {"OP1aDVStereo", "op1a_dv625_stereo.mxf", {}, true, 2, {25, 1}, 720, 288, kAAFSeparateFields, 0x02,
     {25, 1}, 5, 2, 4, std::nullopt},
    {"AtomDNxHD", "atom_v_2398.mxf", {}, true, 0, {24000, 1001}, 1920, 1088, kAAFFullFrame, 0x71,
     {0, 1}, 0, 0, 0, std::nullopt},
    {"AtomMonoSound", "atom_a1.mxf", {"atom_a1.mxf", "atom_a2.mxf"}, false, 2, {25, 1}, 0, 0, kAAFFullFrame, 0,
     {48000, 1}, 9600, 1, 2, std::nullopt},
    {"D10", "d10_imx50_625.mxf", {}, true, 4, {25, 1}, 720, 304, kAAFSeparateFields, 0x01,
     {25, 1}, 5, 4, 8, int8_t(0)},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, MXFFixtureChains, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a row apart, as in D10Legacy and
                             // D10Current; test names must be unique and may hold no spaces or
                             // punctuation.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Legacy" : "Current");
                         });

} // namespace
