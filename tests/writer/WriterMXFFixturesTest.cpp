// The mob chains of MXF media written through the real look-ups, with the ffmpeg-made files of
// the build: the master mob has the material package's UMID, each file source mob its file
// package's UID, and the descriptors carry the files' own values.
#include "writer/WriterTestSupport.h"

#include "Model/MobIDFactory.h"
#include "Writer/MXFLookups.h"

using namespace writertest;

namespace {

const fs::path kFixtures = TESS_MXF_FIXTURES;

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
};

MobID IdOf(IAAFMob* mob)
{
    aafMobID_t id{};
    mob->GetMobID(&id);
    return ModelID(id);
}

template <class T> Ptr<T> DescriptorAs(IAAFMob* mob)
{
    Ptr<T> d;
    if (auto e = Descriptor(mob))
        (void)e->QueryInterface(T::kIID, d.outv());
    return d;
}

aafUID_t Container(IAAFMob* mob)
{
    aafUID_t id{};
    Ptr<IAAFContainerDef> c;
    if (DescriptorAs<IAAFFileDescriptor>(mob)->GetContainerFormat(&c) >= 0)
        Ptr<IAAFDefObject>(c.As<IAAFDefObject>())->GetAUID(&id);
    return id;
}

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
    auto fileMob = [&](size_t index) -> Ptr<IAAFMob> {
        if (index >= slots.size())
            return {};
        return f.Mob(ModelID(Ref(SlotSourceClip(slots[index].get()).get()).sourceID));
    };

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
        ASSERT_EQ(cdci->GetStoredView(&h, &w), 0);
        EXPECT_EQ(w, c.storedWidth);
        EXPECT_EQ(h, c.storedHeight);
        aafFrameLayout_t layout = aafFrameLayout_t(99);
        cdci->GetFrameLayout(&layout);
        EXPECT_EQ(layout, c.layout);
        MXFPictureInfo info;
        GetMXFPictureInfo(metadata, info);
        ASSERT_TRUE(info.pictureEssenceCoding);
        const MXFLabel& label = *info.pictureEssenceCoding;
        aafUID_t compression{};
        ASSERT_EQ(cdci->GetCompression(&compression), 0);
        EXPECT_EQ(compression.Data1, uint32_t(label[8] << 24 | label[9] << 16 | label[10] << 8 | label[11]));
        EXPECT_EQ(compression.Data2, uint16_t(label[12] << 8 | label[13]));
        EXPECT_EQ(compression.Data2 >> 8, c.codingFamily);
        EXPECT_EQ(compression.Data1, 0x04010202u); // a picture coding label
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(compression.Data4[i], label[i]) << i;
    }
    for (uint32_t channel = 1; channel <= c.channels; ++channel, ++index) {
        Ptr<IAAFMob> file = fileMob(index);
        ASSERT_TRUE(file) << channel;
        EXPECT_EQ(Container(file.get()), kAAFContainerDef_AAFKLV) << channel;
        aafRational_t rate{};
        DescriptorAs<IAAFFileDescriptor>(file.get())->GetSampleRate(&rate);
        EXPECT_EQ(rate, (aafRational_t{48000, 1})) << channel;
        if (!c.channelFiles.empty() && channel == 1) {
            // Each channel's file source mob is its own file's package.
            MXFMetadataRef own = Open(kFixtures / c.channelFiles[channel - 1]);
            MXF::UMID package{};
            ASSERT_TRUE(GetMXFPackageUID(own, 1, false, package));
            EXPECT_TRUE(MobIDEquals(IdOf(file.get()), MobIDFromUMID(package))) << "channel " << channel;
        }
    }
}

const MXFCase kCases[] = {
    {"OP1aDVStereo", "op1a_dv625_stereo.mxf", {}, true, 2, {25, 1}, 720, 288, kAAFSeparateFields, 0x02},
    {"AtomDNxHD", "atom_v_2398.mxf", {}, true, 0, {24000, 1001}, 1920, 1088, kAAFFullFrame, 0x71},
    {"AtomMonoSound", "atom_a1.mxf", {"atom_a1.mxf", "atom_a2.mxf"}, false, 2, {25, 1}, 0, 0, kAAFFullFrame, 0},
    {"D10", "d10_imx50_625.mxf", {}, true, 4, {25, 1}, 720, 304, kAAFSeparateFields, 0x01},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, MXFFixtureChains, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Legacy" : "Current");
                         });

} // namespace
