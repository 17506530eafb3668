// Descriptors of media files as the look-ups describe them: MXF pictures and sound, the "omfi"
// summary of WAVE files, and the mob ids that MXF files give.
#include "writer/WriterTestSupport.h"

#include "Model/MobIDFactory.h"

using namespace writertest;

namespace {

// Answers as a file with the given descriptors would; no file is read.
class FakeMedia : public AAF::ExportMediaQueries {
public:
    // With this left true the picture look-up succeeds even when pictureValues is untouched, so a
    // test can tell a file whose values are empty from one that could not be read. The flags for
    // sound and material work the same way.
    bool picture = true;
    AAF::ExportPictureValues pictureValues;
    int32_t formatCode = 0;
    bool sound = true;
    AAF::ExportSoundValues soundValues;
    bool material = true;
    std::array<uint8_t, 32> materialUMID{};
    OmfiChunk omfi = OmfiChunk::kNone;
    std::vector<uint8_t> omfiBytes;

    // Goes by the ending of the path alone, in lower case. The length test comes first because
    // size() - 4 would wrap round for a shorter path.
    bool IsMXFFile(const UTF16String& path) override { return path.size() > 4 && path.substr(path.size() - 4) == u".mxf"; }
    // When material is false the caller's array is left as it was, so the return value has to be
    // looked at before the array is used.
    bool MaterialUMID(const MXFMetadataRef&, std::array<uint8_t, 32>& umid) override
    {
        if (material)
            umid = materialUMID;
        return material;
    }
    // With this refusal the tests here cover file source mobs whose ids do not come from a
    // package; the master mob's id is the one under test.
    bool PackageUID(const MXFMetadataRef&, uint32_t, bool, std::array<uint8_t, 32>&) override { return false; }
    bool PictureValues(const MXFMetadataRef&, AAF::ExportPictureValues& v) override
    {
        if (picture)
            v = pictureValues;
        return picture;
    }
    int32_t PictureFormatCode(const MXFMetadataRef&) override { return formatCode; }
    // The channel number is ignored, so two channels of one source are described by the same
    // values.
    bool SoundValues(const MXFMetadataRef&, uint32_t, AAF::ExportSoundValues& v) override
    {
        if (sound)
            v = soundValues;
        return sound;
    }
    // Succeeds for whatever path is asked for, so a channel file named only in a test still counts
    // as readable.
    MXFMetadataRef OpenMetadata(const UTF16String&) override { return Metadata(); }
    int64_t EssenceBodyPosition(const UTF16String&) override { return 0x1234; }
    // The bytes are handed over whatever the result says, and the writer must go by the returned
    // OmfiChunk.
    OmfiChunk ReadOmfiChunk(const UTF16String&, std::vector<uint8_t>& bytes) override
    {
        bytes = omfiBytes;
        return omfi;
    }
    // A handle that stands for a file's metadata; never dereferenced by the writer.
    static MXFMetadataRef Metadata()
    {
        // The token lends the handle an address that is not null and lasts as long as the program.
        // The deleter does nothing, because a static object must not be freed when the last
        // reference goes.
        static const int token = 0;
        return MXFMetadataRef(reinterpret_cast<const MXF::HeaderMetadata*>(&token), [](const MXF::HeaderMetadata*) {});
    }
};

struct Written {
    TempDir dir;
    fs::path out;
    std::unique_ptr<TestExporter> exporter;
    // The fake is passed by pointer and has to live until the constructor ends. It is set before
    // Create, so the look-ups are in place before the first source is written. Failures are
    // recorded with EXPECT, and the remaining steps still run.
    Written(std::vector<AAF::Source*> sources, AAF::ExportMediaQueries* media, bool legacy = false)
    {
        out = dir / "out.aaf";
        exporter = std::make_unique<TestExporter>(out, legacy);
        exporter->SetMediaQueries(media);
        EXPECT_TRUE(exporter->Create());
        for (AAF::Source* s : sources)
            EXPECT_EQ(exporter->WriteSource(*s), 0);
        EXPECT_EQ(exporter->CloseFile(), 0);
    }
};

// The file source mob under slot index of the master mob.
Ptr<IAAFMob> FileMobOf(const OpenedFile& f, const MobID& master, size_t index)
{
    // An unknown master id or a missing slot gives an empty Ptr rather than a crash, and the tests
    // assert on it.
    Ptr<IAAFMob> m = f.Mob(master);
    if (!m)
        return {};
    auto slots = Slots(m.get());
    if (index >= slots.size())
        return {};
    return f.Mob(Ref(SlotSourceClip(slots[index].get()).get()).sourceID);
}

// Asks the mob's descriptor for one interface; the Ptr is empty if there is no descriptor or it is
// of another class, which is how the tests tell PCM, AIFC and WAVE apart.
template <class T> Ptr<T> DescriptorAs(IAAFMob* mob)
{
    Ptr<T> d;
    if (auto e = Descriptor(mob))
        (void)e->QueryInterface(T::kIID, d.outv());
    return d;
}

// Used on mobs that are known to have a file descriptor, since the result of the cast is not
// tested. The id stays all zero when no container is given.
aafUID_t Container(IAAFMob* mob)
{
    aafUID_t id{};
    Ptr<IAAFContainerDef> c;
    if (DescriptorAs<IAAFFileDescriptor>(mob)->GetContainerFormat(&c) >= 0)
        Ptr<IAAFDefObject>(c.As<IAAFDefObject>())->GetAUID(&id);
    return id;
}

// The id text is "1" each time, so a test with two of these has to rename one. The path ends in
// .mxf for IsMXFFile, and the handle is the fake's token.
std::unique_ptr<TessAAF::Footage> MXFSource(bool video, uint32_t channels)
{
    auto s = MakeFootage("1", "Shot", video, channels);
    s->SetMediaPath(u"/media/shot.mxf");
    s->SetMXFMetadata(FakeMedia::Metadata());
    return s;
}

// Gives the picture look-up a label, a layout and a stored size but neither line map nor aspect
// ratio, and checks both what is copied and what the writer fills in for the rest.
TEST(WriterMXF, PictureDescriptorFromTheFile)
{
    FakeMedia media;
    // A DV-based 100 Mbit/s coding label, progressive (full frame), no line map, no aspect ratio.
    media.pictureValues.codingLabel = std::array<uint8_t, 16>{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                                              0x04, 0x01, 0x02, 0x02, 0x02, 0x02, 0x06, 0x00};
    media.pictureValues.frameLayout = 0;
    media.pictureValues.storedWidth = 720;
    media.pictureValues.storedHeight = 576;
    media.formatCode = 10;
    auto s = MXFSource(true, 0);
    Written w({s.get()}, &media);
    OpenedFile f(w.out);
    Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), 0);
    ASSERT_TRUE(file);
    auto cdci = DescriptorAs<IAAFCDCIDescriptor>(file.get());
    ASSERT_TRUE(cdci);
    aafUID_t compression{};
    ASSERT_EQ(cdci->GetCompression(&compression), 0);
    // The label's last eight bytes come first, as 04010202, 0202 and 0600, and its first eight
    // follow as the byte array.
    EXPECT_EQ(compression, (aafUID_t{0x04010202, 0x0202, 0x0600, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}}));
    // Set to the other layout beforehand, so that kAAFFullFrame can only come from the descriptor.
    // The nines in lineMap below serve the same end.
    aafFrameLayout_t layout = kAAFSeparateFields;
    cdci->GetFrameLayout(&layout);
    EXPECT_EQ(layout, kAAFFullFrame);
    aafInt32 lineMap[2] = {9, 9};
    cdci->GetVideoLineMap(2, lineMap);
    EXPECT_EQ(lineMap[0], 0);
    EXPECT_EQ(lineMap[1], 0);
    aafRational_t aspect{};
    cdci->GetImageAspectRatio(&aspect);
    // With no aspect ratio from the file, the stored width and height stand in for it, unreduced:
    // 720/576.
    EXPECT_EQ(aspect, (aafRational_t{720, 576}));
    EXPECT_EQ(Container(file.get()), kAAFContainerDef_AAFKLV);
    EXPECT_EQ(MobName(file.get()), "Video file");
}

TEST(WriterMXF, NoCodingLabelNoCompressionAndMXFStaysMXFAtNTSCRates)
{
    FakeMedia media;
    media.formatCode = 1; // a 59.94 family code, without a label to copy
    auto s = MXFSource(true, 0);
    Written w({s.get()}, &media);
    OpenedFile f(w.out);
    Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), 0);
    ASSERT_TRUE(file);
    aafUID_t compression{};
    // The result code itself is compared, so the property must be absent; a compression present
    // with a zero id would fail here.
    EXPECT_EQ(DescriptorAs<IAAFCDCIDescriptor>(file.get())->GetCompression(&compression), AAFRESULT_PROP_NOT_PRESENT);
    EXPECT_EQ(Container(file.get()), kAAFContainerDef_AAFKLV);
}

// The first case has the descriptor's own block align of 4, which wins over the 3 bytes that one
// 24-bit channel needs. The second has none, so 1 x 24 / 8 = 3 is worked out.
TEST(WriterMXF, PCMValuesFromTheSoundDescriptor)
{
    struct Case {
        const char* what;
        std::optional<uint16_t> blockAlign;
        std::optional<Rational> sampling;
        uint16_t expectAlign;
        uint32_t expectBPS;
    } cases[] = {
        {"AES3 words of the descriptor", uint16_t(4), Rational{48000, 1}, 4, 192000},
        {"worked out from 24-bit samples", std::nullopt, Rational{48000, 1}, 3, 144000},
    };
    for (const Case& c : cases) {
        FakeMedia media;
        // Bytes per second must not be built on this rate: 48000 x 4 = 192000 is expected, where
        // 25 x 4 would give 100. The duration of 250 at this rate is ten seconds.
        media.soundValues.editRate = Rational{25, 1}; // the track's rate in OP1a
        media.soundValues.duration = 250;
        media.soundValues.channelCount = 1;
        media.soundValues.quantizationBits = 24;
        media.soundValues.audioSamplingRate = c.sampling;
        media.soundValues.blockAlign = c.blockAlign;
        auto s = MXFSource(false, 1);
        Written w({s.get()}, &media);
        OpenedFile f(w.out);
        Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), 0);
        ASSERT_TRUE(file) << c.what;
        auto pcm = DescriptorAs<IAAFPCMDescriptor>(file.get());
        ASSERT_TRUE(pcm) << c.what;
        aafUInt16 align = 0;
        aafUInt32 bps = 0;
        aafRational_t sampling{};
        pcm->GetBlockAlign(&align);
        pcm->GetAverageBPS(&bps);
        pcm->GetAudioSamplingRate(&sampling);
        EXPECT_EQ(align, c.expectAlign) << c.what;
        EXPECT_EQ(bps, c.expectBPS) << c.what;
        EXPECT_EQ(sampling, (aafRational_t{48000, 1})) << c.what;
        EXPECT_EQ(Container(file.get()), kAAFContainerDef_AAFKLV) << c.what;
    }
}

// The four optional values of a sound descriptor are copied when the file has them and left out
// when it lacks them (ffmpeg writes no levels); neither case falls back to the AIFC stand-in.
TEST(WriterMXF, OptionalSoundValuesAreCopiedOrLeftOut)
{
    // The first pass fills the four optional values, the second leaves them empty. Both must give
    // a PCM descriptor, so an absent value cannot be a reason to choose another class.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "lacking");
        FakeMedia media;
        media.soundValues.editRate = Rational{48000, 1};
        media.soundValues.duration = 480000;
        media.soundValues.channelCount = 1;
        media.soundValues.quantizationBits = 16;
        if (held) {
            // False is a value of its own: it must come back as a property holding 0, while the
            // second pass expects no property.
            media.soundValues.locked = false;
            media.soundValues.audioRefLevel = -20;
            media.soundValues.dialNorm = -31;
            media.soundValues.electroSpatial = 4;
        }
        auto s = MXFSource(false, 1);
        Written w({s.get()}, &media);
        OpenedFile f(w.out);
        Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), 0);
        ASSERT_TRUE(file);
        auto pcm = DescriptorAs<IAAFPCMDescriptor>(file.get());
        ASSERT_TRUE(pcm);
        // Turns one expected number into the answer for the current pass: the number itself when
        // held, an absent property otherwise.
        auto expect = [&](int64_t v) { return held ? std::optional<int64_t>(v) : std::nullopt; };
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D02), expect(0)) << "Locked";
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D04), expect(-20)) << "AudioRefLevel";
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D0C), expect(-31)) << "DialNorm";
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D05), expect(4)) << "ElectroSpatial";
        // The channel count is expected in both passes, which shows that IntProperty does find
        // properties on this descriptor and that the absences above are real.
        EXPECT_EQ(IntProperty(pcm.get(), 0x3D07), std::optional<int64_t>(1)) << "Channels";
    }
}

// The source has two channels but a single channel path. Each channel must still reach a file and
// get its PCM descriptor, and not the AIFC class that is used when no sound values are found.
TEST(WriterMXF, EveryChannelFindsItsFileByTheLocatorsRule)
{
    FakeMedia media;
    media.soundValues.editRate = Rational{48000, 1};
    media.soundValues.duration = 480000;
    media.soundValues.channelCount = 2;
    media.soundValues.quantizationBits = 16;
    auto s = MXFSource(false, 2);
    s->AddChannelPath(u"/media/shot_audio.mxf"); // one file for both channels
    Written w({s.get()}, &media);
    OpenedFile f(w.out);
    for (size_t channel = 0; channel < 2; ++channel) {
        Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), channel);
        ASSERT_TRUE(file);
        auto pcm = DescriptorAs<IAAFPCMDescriptor>(file.get());
        ASSERT_TRUE(pcm) << channel;
        aafUInt32 channels = 0;
        // Only the success of the call is tested here, not the number; the block align below is
        // treated alike.
        EXPECT_EQ(pcm->GetChannelCount(&channels), 0) << channel;
        aafUInt16 align = 0;
        EXPECT_EQ(pcm->GetBlockAlign(&align), 0) << channel;
    }
}

TEST(WriterMXF, WithoutSoundValuesAnAIFCDescriptorStandsIn)
{
    FakeMedia media;
    // The look-up now fails outright, which is a different case from one that succeeds with
    // optional values missing.
    media.sound = false;
    auto s = MXFSource(false, 1);
    Written w({s.get()}, &media);
    OpenedFile f(w.out);
    Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), 0);
    ASSERT_TRUE(file);
    EXPECT_TRUE(DescriptorAs<IAAFAIFCDescriptor>(file.get()));
    Ptr<IAAFCodecDef> codec;
    // The descriptor that stands in must name a codec as well, so that property is asked for
    // through the general file descriptor interface.
    EXPECT_EQ(DescriptorAs<IAAFFileDescriptor>(file.get())->GetCodecDef(&codec), 0);
}

TEST(WriterMXF, AnUnreadableFileKeepsTheFootagesMasterMobID)
{
    FakeMedia media;
    // Without a material package id the writer falls back to the id set on the footage, which has
    // to come through unchanged.
    media.material = false;
    auto s = MXFSource(true, 0);
    MobID footageID = ::NewMobID();
    s->SetMasterMobID(footageID);
    Written w({s.get()}, &media);
    EXPECT_EQ(w.exporter->GetMobIDs().at(u"1"), footageID);
}

TEST(WriterMXF, TheMaterialPackageGivesTheMasterMobItsID)
{
    FakeMedia media;
    // The bytes run from 1 to 32 and are all different, so a byte that was dropped or moved in the
    // conversion would change the id.
    for (size_t i = 0; i < 32; ++i)
        media.materialUMID[i] = uint8_t(i + 1);
    auto a = MXFSource(true, 0);
    auto b = MXFSource(true, 0);
    // Both sources answer with the same material package. The first one written takes its id, and
    // the second, renamed to have an entry of its own, must be given another.
    b->SetIDText(u"2");
    Written w({a.get(), b.get()}, &media);
    MobID fromFile = MobIDFromUMID(media.materialUMID);
    EXPECT_EQ(w.exporter->GetMobIDs().at(u"1"), fromFile);
    EXPECT_NE(w.exporter->GetMobIDs().at(u"2"), fromFile) << "one package id is given once";
}

TEST(WriterWAVE, SummaryFromTheOmfiChunkWhenItFits)
{
    // Twelve bytes of other data stand before the RIFF header, so the summary is right only if the
    // header is searched for and the bytes in front of it are dropped.
    std::vector<uint8_t> riff(12, 0xEE);
    const uint8_t header[8] = {'R', 'I', 'F', 'F', 40, 0, 0, 0};
    for (uint8_t b : header)
        riff.push_back(b);
    // The buffer is now 12 + 8 + 40 = 60 bytes. The header's size field says 40 and does not count
    // its own 8 bytes, so the whole RIFF chunk is 48 bytes, the size expected in the first case.
    riff.resize(riff.size() + 40, 0x11);
    struct Case {
        const char* what;
        AAF::ExportMediaQueries::OmfiChunk chunk;
        std::vector<uint8_t> bytes;
        size_t expectSize;
    } cases[] = {
        {"the RIFF header found in the chunk", AAF::ExportMediaQueries::OmfiChunk::kFound, riff, 48},
        {"a RIFF size beyond the bytes read", AAF::ExportMediaQueries::OmfiChunk::kFound,
         std::vector<uint8_t>(riff.begin(), riff.begin() + 30), 44},
        {"no RIFF in the chunk", AAF::ExportMediaQueries::OmfiChunk::kFound, std::vector<uint8_t>(20, 0), 44},
        {"no omfi chunk", AAF::ExportMediaQueries::OmfiChunk::kNone, {}, 44},
    };
    // The second case cuts the buffer to 30 bytes: 18 are left from the RIFF header on, fewer than
    // the 48 it declares, so the chunk is not used. That case and the two without a RIFF header
    // get a 44-byte summary instead.
    for (const Case& c : cases) {
        FakeMedia media;
        media.omfi = c.chunk;
        media.omfiBytes = c.bytes;
        auto s = MakeFootage("1", "Take", false, 2);
        s->SetMediaPath(u"/media/take.wav");
        s->AddChannelPath(u"/media/take_L.wav");
        s->AddChannelPath(u"/media/take_R.wav");
        Written w({s.get()}, &media);
        OpenedFile f(w.out);
        // Index 1 is the second channel, so the summary checked belongs to a file that is not the
        // first in the list.
        Ptr<IAAFMob> file = FileMobOf(f, w.exporter->GetMobIDs().at(u"1"), 1);
        ASSERT_TRUE(file) << c.what;
        auto wave = DescriptorAs<IAAFWAVEDescriptor>(file.get());
        ASSERT_TRUE(wave) << c.what;
        aafUInt32 n = 0;
        wave->GetSummaryBufferSize(&n);
        EXPECT_EQ(n, c.expectSize) << c.what;
        // The channel count is looked at just in the 44-byte summary, where it starts at byte 22,
        // low byte first. The source has two channels, but each has its own file, so the count is
        // 1.
        if (n == 44) {
            std::vector<uint8_t> summary(n);
            wave->GetSummary(n, summary.data());
            EXPECT_EQ(summary[22], 1) << c.what << ": one channel per file";
        }
    }
}

} // namespace
