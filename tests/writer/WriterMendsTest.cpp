// The writer's behaviours where it departs from its first description: each case fails without
// the change it covers.
#include "writer/WriterTestSupport.h"

#include <cstring>
#include <fstream>
#include <set>
#include <unistd.h>
#include <sys/stat.h>

#include "Model/AAFLibrary.h"
#include "Platform/KSLFile.h"
#include "Model/AudioHeaderCodec.h"

using namespace writertest;

namespace {

// Builds a small WAVE file in memory: the header from byte 0, the data chunk's own header at byte
// 36, and samples from byte 44. The samples are not audio, only the low byte of i * 7 + 3: 3, 10,
// 17 and so on. As 7 is odd, the pattern runs through all 256 values before it repeats, so lost or
// shifted bytes show up in a comparison.
std::vector<uint8_t> WaveFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes)
{
    std::vector<uint8_t> f(44 + dataBytes);
    uint32_t size = 0;
    BuildWAVEHeader(f.data(), dataBytes, bits, channels, rate, size);
    BuildWAVEDataChunkHeader(f.data() + 36, dataBytes, size);
    for (uint32_t i = 0; i < dataBytes; ++i)
        f[44 + i] = uint8_t(i * 7 + 3);
    return f;
}

// Replaces what is at the path. The stream is a temporary that dies at the end of the statement,
// so the bytes are flushed and the file closed before the caller hands the path to the exporter. A
// failed write isn't reported.
void Save(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A file that is missing or can't be opened gives an empty vector, so a check for three bytes also
// proves that the old file is still there.
std::vector<uint8_t> Load(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the sources and compositions given; the exporter stays for its maps.
struct Written {
    // Declared first so that it is destroyed last: the exporter is gone before the folder is, and
    // the output stays readable as long as the Written lives.
    TempDir dir;
    fs::path out;
    std::unique_ptr<TestExporter> exporter;
    std::string log;
    // Runs a whole export: create, sources, compositions, close. Sources go first because
    // compositions name them by id, and the mob ids are known only once a source is written. The
    // checks are EXPECTs because a fatal assertion can't be used in a constructor; a failed step
    // is recorded and the test carries on. The pointers are borrowed, so the caller keeps the
    // objects alive.
    Written(bool legacy, bool embed, const std::vector<AAF::Source*>& sources,
            const std::vector<AAF::Composition*>& compositions = {}, AAF::ExportMediaQueries* media = nullptr)
    {
        out = dir / "out.aaf";
        exporter = std::make_unique<TestExporter>(out, legacy, embed);
        exporter->SetMediaQueries(media);
        // The conversion log is shared by all exporters in the process. Without the clearing, a
        // warning from an earlier test or an earlier loop pass would end up in this log.
        TessAAF::ClearConversionLog();
        EXPECT_TRUE(exporter->Create());
        for (AAF::Source* s : sources)
            EXPECT_EQ(exporter->WriteSource(*s), 0);
        for (AAF::Composition* c : compositions)
            EXPECT_EQ(exporter->WriteComposition(*c), 0);
        EXPECT_EQ(exporter->CloseFile(), 0);
        // Copied after CloseFile, so that messages from closing are included and later exports
        // can't change what a test examines.
        log = U8(TessAAF::ConversionLog());
    }
    // Gives the mob id the exporter assigned to a source or composition id. An id that was never
    // written makes at() throw, which ends the test rather than giving an empty id.
    MobID Id(const std::string& idText) const { return exporter->GetMobIDs().at(U16(idText)); }
};

// ---- the file frame ------------------------------------------------------------------------------------

TEST(WriterFrame, OutputIsReplacedOnlyByACompleteFile)
{
    TempDir dir;
    fs::path out = dir / "out.aaf";
    Save(out, {'o', 'l', 'd'});
    TestExporter exporter(out, false);
    ASSERT_TRUE(exporter.Create());
    EXPECT_EQ(Load(out).size(), 3u) << "the old file stays until the new one is complete";
    // Only the successful close may replace the old file. Opening the result then proves that it
    // is a whole file, and the last check that the temporary one beside it is gone.
    ASSERT_EQ(exporter.CloseFile(), 0);
    OpenedFile f(out);
    EXPECT_TRUE(f.header);
    EXPECT_FALSE(fs::exists(dir / "out.aaf.writing"));
}

// The replacement fails at the last step, after a complete file has been written beside the
// output. The failure must come back from CloseFile, be shown to the user once, and leave both the
// old bytes and a folder without the temporary file.
TEST(WriterFrame, AReadOnlyOutputIsReportedAndLeftAsItWas)
{
    TempDir dir;
    fs::path out = dir / "out.aaf";
    Save(out, {'o', 'l', 'd'});
    // A read-only file, or (for a user who may write anyway) a replacement the system refuses.
    ::chmod(out.c_str(), 0444);
    // The fault is tied to the output's file name and stays in force for the process until Clear
    // is called.
    KSL::FileFaults::Inject(KSL::FileFaults::kMove, U16(out.filename().string()));
    TestExporter exporter(out, false);
    ASSERT_TRUE(exporter.Create());
    EXPECT_LT(exporter.CloseFile(), 0);
    // Cleared before the next ASSERT, which could leave the test early and let the fault spill
    // into later tests.
    KSL::FileFaults::Clear();
    ASSERT_EQ(exporter.messages.shown.size(), 1u);
    EXPECT_NE(U8(exporter.messages.shown[0]).find("Cannot overwrite"), std::string::npos);
    EXPECT_EQ(Load(out).size(), 3u);
    EXPECT_FALSE(fs::exists(dir / "out.aaf.writing"));
}

// The folder is never made, so nothing can be written. Either Create or CloseFile may be the one
// to fail; what matters is that success isn't reported and that no file appears.
TEST(WriterFrame, AFailedSaveIsAFailureAndLeavesNothingBehind)
{
    TempDir dir;
    fs::path out = dir / "missing-folder" / "out.aaf";
    TestExporter exporter(out, false);
    // The layer writes nothing before the save, so the missing folder shows there.
    if (exporter.Create()) {
        EXPECT_LT(exporter.CloseFile(), 0);
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "missing-folder" / "out.aaf.writing"));
}

// Writes an empty file in each form. In the legacy form the property must be absent, which shows
// as an error from the getter; in the current form it must hold exactly the value given here.
TEST(WriterFrame, OperationalPatternInTheCurrentFormOnly)
{
    for (bool legacy : {false, true}) {
        Written w(legacy, false, {});
        OpenedFile f(w.out);
        aafUID_t pattern{};
        AAFRESULT r = f.header->GetOperationalPattern(&pattern);
        if (legacy)
            EXPECT_LT(r, 0);
        else
            EXPECT_EQ(pattern, (aafUID_t{0x0d011201, 0x0100, 0x0000, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x05}}));
    }
}

// ---- media sources --------------------------------------------------------------------------------------

TEST(WriterSources, TapeMobsAreSharedOnlyByMatchingLayouts)
{
    // Three sources name the same tape. A and B both have a picture and two channels, so they
    // share one tape mob; C has no picture and four channels, so it needs its own. That makes the
    // two tapes counted below, where matching on the name alone would give one.
    auto a = MakeFootage("1", "A", true, 2);
    a->SetTapeName(u"T");
    auto b = MakeFootage("2", "B", true, 2);
    b->SetTapeName(u"T");
    auto c = MakeFootage("3", "C", false, 4); // same tape, more channels and no picture
    c->SetTapeName(u"T");
    Written w(false, false, {a.get(), b.get(), c.get()});
    OpenedFile f(w.out);
    int tapes = 0;
    for (const auto& mob : f.Mobs(kAAFAllMob)) {
        auto d = Descriptor(mob.get());
        Ptr<IAAFTapeDescriptor> tape;
        // Mobs without a descriptor, such as master mobs, and those with another kind of
        // descriptor are passed over, so only tape mobs are counted.
        if (!d || d->QueryInterface(IAAFTapeDescriptor::kIID, tape.outv()) < 0)
            continue;
        ++tapes;
        EXPECT_EQ(MobName(mob.get()), "T");
        // Audio slots carry their channel as physical number.
        for (const auto& slot : Slots(mob.get())) {
            std::string name = SlotName(slot.get());
            // The digit is read from the name, so "A2" must have physical number 2. One digit is
            // enough here, as no source has more than four channels.
            if (name.size() == 2 && name[0] == 'A') {
                EXPECT_EQ(Physical(slot.get()), uint32_t(name[1] - '0'));
            }
        }
    }
    EXPECT_EQ(tapes, 2);

    // Channel 2's file source mob refers to the tape's slot of channel 2: one slot on past a picture.
    auto referencedSlot = [&](const MobID& master, const std::string& slotName) -> aafSlotID_t {
        Ptr<IAAFMob> m = f.Mob(master);
        if (!m)
            return 0;
        for (const auto& slot : Slots(m.get()))
            if (SlotName(slot.get()) == slotName) {
                auto fileMob = f.Mob(Ref(SlotSourceClip(slot.get()).get()).sourceID);
                if (!fileMob)
                    return 0;
                return Ref(SlotSourceClip(Slots(fileMob.get())[0].get()).get()).sourceSlotID;
            }
        return 0;
    };
    // Source 1 has a picture in slot 1, so its second channel is A3 on the master and slot 3 on
    // the tape. Source 3 has no picture, so its second channel is A2 and slot 2.
    EXPECT_EQ(referencedSlot(w.Id("1"), "A3"), 3u);
    EXPECT_EQ(referencedSlot(w.Id("3"), "A2"), 2u);
}

// Only one path is set for the whole source, none for its channels. The second channel's file
// source mob must therefore point at that shared stereo file and describe it as having two
// channels, not one.
TEST(WriterSources, ChannelsPerFileWithoutChannelPaths)
{
    auto s = MakeFootage("1", "Stereo", false, 2);
    s->SetMediaPath(u"/media/stereo.wav");
    Written w(false, false, {s.get()});
    OpenedFile f(w.out);
    Ptr<IAAFMob> master = f.Mob(w.Id("1"));
    ASSERT_TRUE(master);
    auto slots = Slots(master.get());
    ASSERT_GE(slots.size(), 2u);
    auto fileMob = f.Mob(Ref(SlotSourceClip(slots[1].get()).get()).sourceID);
    ASSERT_TRUE(fileMob);
    Ptr<IAAFLocator> locator;
    ASSERT_EQ(Descriptor(fileMob.get())->GetLocatorAt(0, &locator), 0);
    // The length is in bytes and includes the closing null, so half of it is the number of UTF-16
    // units. Comparing through c_str() below stops at that null; the string itself would be one
    // unit too long.
    aafUInt32 n = 0;
    locator->GetPathBufLen(&n);
    std::u16string path(n / 2, u'\0');
    locator->GetPath(path.data(), n);
    EXPECT_EQ(U8(path.c_str()), "/media/stereo.wav");
    // The canonical summary of that file: two channels per file.
    Ptr<IAAFWAVEDescriptor> wave;
    ASSERT_EQ(Descriptor(fileMob.get())->QueryInterface(IAAFWAVEDescriptor::kIID, wave.outv()), 0);
    std::vector<uint8_t> summary(44);
    ASSERT_EQ(wave->GetSummary(44, summary.data()), 0);
    // Byte 22 of a canonical WAVE header is the low byte of the channel count.
    EXPECT_EQ(summary[22], 2);
}

// Both sources last 250 frames at 25 fps, which is 10 seconds. Song at 44100 Hz must be 441000
// samples long; Take keeps the default rate and must be 480000, which is 48000 Hz. The container
// must be the AAF one for both, whatever the extension of the media file.
TEST(WriterSources, SoundLengthsFollowTheSampleRateAndContainersTheFile)
{
    auto s = MakeFootage("1", "Song", false, 1, 250, Rational{25, 1});
    s->SetSampleRate(Rational{44100, 1});
    s->SetMediaPath(u"/media/song.aif");
    auto w2 = MakeFootage("2", "Take", false, 1, 250, Rational{25, 1});
    w2->SetMediaPath(u"/media/take.wav");
    Written w(false, false, {s.get(), w2.get()});
    OpenedFile f(w.out);
    for (const char* id : {"1", "2"}) {
        Ptr<IAAFMob> master = f.Mob(w.Id(id));
        ASSERT_TRUE(master);
        auto fileMob = f.Mob(Ref(SlotSourceClip(Slots(master.get())[0].get()).get()).sourceID);
        ASSERT_TRUE(fileMob);
        Ptr<IAAFFileDescriptor> fd;
        ASSERT_EQ(Descriptor(fileMob.get())->QueryInterface(IAAFFileDescriptor::kIID, fd.outv()), 0);
        aafLength_t length = 0;
        fd->GetLength(&length);
        EXPECT_EQ(length, std::string(id) == "1" ? 441000 : 480000);
        Ptr<IAAFContainerDef> container;
        ASSERT_EQ(fd->GetContainerFormat(&container), 0);
        aafUID_t cid{};
        // GetAUID belongs to the definition object interface, so the container has to be asked for
        // that one first.
        Ptr<IAAFDefObject>(container.As<IAAFDefObject>())->GetAUID(&cid);
        EXPECT_EQ(cid, kAAFContainerDef_AAF);
    }
}

// The source is 48000 * 60 samples long, which is 60 seconds. At 25 fps its timecode must
// therefore last 25 * 60 = 1500 frames. The start of 90000 is already a frame count and must pass
// through unscaled.
TEST(WriterSources, TimecodeSlotsRunAtAFrameRate)
{
    // An audio-rate source: its timecode at the project's rate, never 48000 fps, never drop frame at 25.
    auto s = MakeFootage("1", "Samples", false, 1, 48000 * 60, Rational{48000, 1});
    s->SetMediaPath(u"/media/samples.aif");
    s->SetDropFrame(true);
    s->SetTimecodeStart(90000);
    TempDir dir;
    TestExporter exporter(dir / "out.aaf", false);
    // The rate is set before Create, so this test drives an exporter of its own: Written offers no
    // place to set it.
    exporter.SetFrameRate(25.0);
    ASSERT_TRUE(exporter.Create());
    ASSERT_EQ(exporter.WriteSource(*s), 0);
    ASSERT_EQ(exporter.CloseFile(), 0);
    OpenedFile f(dir / "out.aaf");
    Ptr<IAAFMob> master = f.Mob(exporter.GetMobIDs().at(u"1"));
    ASSERT_TRUE(master);
    // Without this flag a master mob with no timecode slot would pass, as none of the checks in
    // the loop would run.
    bool found = false;
    for (const auto& slot : Slots(master.get()))
        if (auto tc = SegmentAs<IAAFTimecode>(slot.get())) {
            found = true;
            aafTimecode_t t;
            tc->GetTimecode(&t);
            EXPECT_EQ(t.fps, 25);
            EXPECT_EQ(t.drop, kAAFTcNonDrop);
            EXPECT_EQ(t.startFrame, 90000);
            aafLength_t len = 0;
            Ptr<IAAFComponent>(tc.As<IAAFComponent>())->GetLength(&len);
            EXPECT_EQ(len, 25 * 60);
            Ptr<IAAFTimelineMobSlot> tl = SegmentAs<IAAFTimelineMobSlot>(slot.get());
            aafRational_t rate;
            // The slot's edit rate is stored apart from the timecode's fps. Both must be 25, or
            // the length would be counted in other units than the timecode.
            Ptr<IAAFTimelineMobSlot>(slot.As<IAAFTimelineMobSlot>())->GetEditRate(&rate);
            EXPECT_EQ(rate, (aafRational_t{25, 1}));
        }
    EXPECT_TRUE(found);
}

// ---- embedding -------------------------------------------------------------------------------------------

TEST(WriterEmbedding, EssenceIsTheFileAndItsSlotComesLastWithAnIdOfItsOwn)
{
    // Exports a real stereo file with embedding on, then checks the extra master slot, the essence
    // it leads to and the descriptor's summary. The file has to exist on disk because the exporter
    // reads it during WriteSource.
    TempDir media;
    fs::path wav = media / "voice.wav";
    std::vector<uint8_t> bytes = WaveFile(2, 48000, 24, 6000);
    Save(wav, bytes);
    auto s = MakeFootage("1", "Voice", false, 2);
    s->SetMediaPath(U16(wav.string()));
    Written w(false, true, {s.get()});
    EXPECT_EQ(w.log, "");
    OpenedFile f(w.out);
    Ptr<IAAFMob> master = f.Mob(w.Id("1"));
    ASSERT_TRUE(master);
    auto slots = Slots(master.get());
    std::set<aafSlotID_t> ids;
    for (const auto& slot : slots)
        EXPECT_TRUE(ids.insert(SlotID(slot.get())).second) << "two slots share id " << SlotID(slot.get());
    ASSERT_EQ(slots.size(), 4u); // A1, A2, TC1, the embedded one
    EXPECT_EQ(SlotName(slots[0].get()), "A1");
    EXPECT_EQ(SlotName(slots[1].get()), "A2");
    // The embedded slot comes last in the list but has the id after those of the two sound slots.
    // The timecode slot, which stands before it, must therefore hold some other id.
    EXPECT_EQ(SlotID(slots[3].get()), 3u);
    auto embedded = f.Mob(Ref(SlotSourceClip(slots[3].get()).get()).sourceID);
    ASSERT_TRUE(embedded);
    aafMobID_t eid;
    embedded->GetMobID(&eid);
    Ptr<IAAFEssenceData> essence;
    // Essence is found through the id of the file source mob it belongs to, so this lookup also
    // proves that the two are tied together.
    ASSERT_EQ(f.header->LookupEssenceData(eid, &essence), 0);
    aafLength_t size = 0;
    essence->GetSize(&size);
    // The size covers the header too: 44 + 6000 = 6044 bytes. It is asserted before the read so
    // that the buffer fits exactly.
    ASSERT_EQ(size_t(size), bytes.size());
    std::vector<uint8_t> back(bytes.size());
    aafUInt32 got = 0;
    essence->Read(aafUInt32(back.size()), back.data(), &got);
    EXPECT_EQ(back, bytes);
    // The summary is the file's own header: 24 bits.
    Ptr<IAAFWAVEDescriptor> wave;
    ASSERT_EQ(Descriptor(embedded.get())->QueryInterface(IAAFWAVEDescriptor::kIID, wave.outv()), 0);
    aafUInt32 n = 0;
    wave->GetSummaryBufferSize(&n);
    std::vector<uint8_t> summary(n);
    wave->GetSummary(n, summary.data());
    ASSERT_GE(summary.size(), 36u);
    // Byte 34 of the header holds the low byte of the bits per sample, byte 22 that of the channel
    // count. The source object is never told about 24 bits, so the value can only come from the
    // file.
    EXPECT_EQ(summary[34], 24);
    EXPECT_EQ(summary[22], 2);
}

TEST(WriterEmbedding, LargeEssenceEqualsTheFile)
{
    TempDir media;
    fs::path wav = media / "long.wav";
    // 9 << 20 is 9437184 bytes of samples, with the 44-byte header on top.
    std::vector<uint8_t> bytes = WaveFile(2, 48000, 16, 9u << 20); // past the layer's spill size
    Save(wav, bytes);
    auto s = MakeFootage("1", "Long", false, 2);
    s->SetMediaPath(U16(wav.string()));
    Written w(false, true, {s.get()});
    OpenedFile f(w.out);
    Ptr<IEnumAAFEssenceData> all;
    ASSERT_EQ(f.header->EnumEssenceData(&all), 0);
    Ptr<IAAFEssenceData> essence;
    ASSERT_EQ(all->NextOne(&essence), 0);
    // One byte more than the file, so that essence with something left over at its end is noticed:
    // got would then be larger than the file. The read is expected to succeed with a short count,
    // and the buffer is cut to that count before the comparison.
    std::vector<uint8_t> back(bytes.size() + 1);
    aafUInt32 got = 0;
    ASSERT_EQ(essence->Read(aafUInt32(back.size()), back.data(), &got), 0);
    back.resize(got);
    EXPECT_TRUE(back == bytes);
}

// Makes embedding fail halfway, when mobs and descriptors for it have already been started. All of
// that must be undone: the file keeps the ordinary mobs, and the master mob keeps its sound and
// timecode slots only.
TEST(WriterEmbedding, AReadErrorWhileCopyingLeavesNoEssence)
{
    TempDir media;
    fs::path wav = media / "voice.wav";
    Save(wav, WaveFile(1, 48000, 16, 3u << 20));
    // The file reads for the embedding's header check; then, while its descriptors are written,
    // its reads start to fail.
    struct FailingLater : AAF::ExportMediaQueries {
        UTF16String path;
        // Used as a hook for its timing: the exporter calls it after the header check has
        // succeeded, so the reads that follow are the ones that fail. It returns no chunk and
        // clears the bytes, so it adds nothing to the descriptors itself.
        OmfiChunk ReadOmfiChunk(const UTF16String&, std::vector<uint8_t>& bytes) override
        {
            bytes.clear();
            KSL::FileFaults::Inject(KSL::FileFaults::kRead, path);
            return OmfiChunk::kNone;
        }
    } failing;
    failing.path = U16(wav.string());
    auto s = MakeFootage("1", "Voice", false, 1);
    s->SetMediaPath(U16(wav.string()));
    // The exporter holds a plain pointer to failing, which is declared before w and so outlives
    // it. The path must be set by now, since the hook fires during this export.
    Written w(false, true, {s.get()}, {}, &failing);
    // Cleared before the output is opened and before an assertion can end the test, so that no
    // later read meets the fault.
    KSL::FileFaults::Clear();
    EXPECT_NE(w.log.find("error occurred when writing essence"), std::string::npos) << w.log;
    OpenedFile f(w.out);
    aafUInt32 essence = 0;
    f.header->CountEssenceData(&essence);
    EXPECT_EQ(essence, 0u);
    EXPECT_EQ(f.Mobs(kAAFAllMob).size(), 3u); // import, file source and master mob
    Ptr<IAAFMob> master = f.Mob(w.Id("1"));
    ASSERT_TRUE(master);
    EXPECT_EQ(Slots(master.get()).size(), 2u);
}

TEST(WriterEmbedding, WhatCannotBeEmbeddedLeavesNoTraceButTheWarning)
{
    TempDir media;
    fs::path wav = media / "voice.wav";
    Save(wav, WaveFile(1, 48000, 16, 100));
    // Five bytes of text under a sound file's extension: it must be refused for its content, as
    // the name looks right.
    fs::path text = media / "notes.aif";
    Save(text, {'h', 'e', 'l', 'l', 'o'});
    // Each case gives one reason for refusal and the part of the warning that tells it apart. A
    // file that can't be opened must be reported differently from one with an unsupported format.
    struct Case {
        const char* what;
        bool legacy;
        fs::path file;
        const char* warning;
    } cases[] = {
        {"WAVE in the legacy form", true, wav, "codec is not supported"},
        {"neither WAVE nor AIFC", false, text, "codec is not supported"},
        {"a missing file", false, media / "gone.wav", "cannot be opened"},
    };
    for (const Case& c : cases) {
        auto s = MakeFootage("1", "Voice", false, 1);
        s->SetMediaPath(U16(c.file.string()));
        Written w(c.legacy, true, {s.get()});
        EXPECT_NE(w.log.find(c.warning), std::string::npos) << c.what << ": " << w.log;
        OpenedFile f(w.out);
        aafUInt32 essence = 0;
        f.header->CountEssenceData(&essence);
        EXPECT_EQ(essence, 0u) << c.what;
        // Import mob, one file source mob and the master mob: nothing else.
        EXPECT_EQ(f.Mobs(kAAFAllMob).size(), 3u) << c.what;
        Ptr<IAAFMob> master = f.Mob(w.Id("1"));
        ASSERT_TRUE(master);
        // The sound slot and the timecode slot; a third would be a slot left over from the refused
        // embedding.
        EXPECT_EQ(Slots(master.get()).size(), 2u) << c.what;
    }
}

// ---- compositions ------------------------------------------------------------------------------------------

TEST(WriterCompositions, EveryCompositionHasItsPictureSlotFirst)
{
    // A nested sequence without video tracks: its sound slot 2 is channel 1.
    auto inner = MakeComposition("30", "Inner", 100);
    // The track is handed on to the composition below through a unique_ptr, as are the clips to
    // their tracks; the plain pointers are only for setting them up.
    auto* track = new TessAAF::Track();
    track->SetChannelType(1);
    auto music = MakeFootage("11", "Music", false, 1, 800);
    music->SetMediaPath(u"/media/music.aif");
    track->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("11", 0, 100, 0, {1}, 1)));
    inner->AddAudioTrack(std::unique_ptr<AAF::Track>(track));
    auto outer = MakeComposition("31", "Outer", 100);
    auto* a1 = new TessAAF::Track();
    auto* nested = MakeClip("30", 0, 100, 0);
    nested->SetNestedSequence(true);
    a1->AddLayer(std::unique_ptr<TessAAF::Layer>(nested));
    outer->AddAudioTrack(std::unique_ptr<AAF::Track>(a1));
    // The inner sequence is written first, so its mob id is known by the time the outer one refers
    // to it.
    Written w(false, false, {music.get()}, {inner.get(), outer.get()});
    // Sequence 30 has no video track, yet it must count as having video, because its picture slot
    // is written all the same. Slot numbers worked out from this entry would otherwise be one too
    // low.
    EXPECT_TRUE(w.exporter->GetHasVideo().at(u"30"));
    OpenedFile f(w.out);
    Ptr<IAAFMob> innerMob = f.Mob(w.Id("30"));
    ASSERT_TRUE(innerMob);
    auto innerSlots = Slots(innerMob.get());
    ASSERT_GE(innerSlots.size(), 2u);
    EXPECT_TRUE(SegmentAs<IAAFNestedScope>(innerSlots[0].get()));
    Ptr<IAAFMob> outerMob = f.Mob(w.Id("31"));
    // Index 1, because index 0 is the picture slot, which the outer sequence also gets without
    // having a video track.
    auto sequence = SegmentAs<IAAFSequence>(Slots(outerMob.get())[1].get());
    ASSERT_TRUE(sequence);
    Ptr<IAAFComponent> first;
    sequence->GetComponentAt(0, &first);
    Ptr<IAAFSourceClip> clip;
    ASSERT_EQ(first->QueryInterface(IAAFSourceClip::kIID, clip.outv()), 0);
    // The nested clip must point at slot 2 of the inner sequence, where its sound is. Slot 1 would
    // be the picture slot. The last check confirms that the inner mob really uses that number.
    EXPECT_EQ(Ref(clip.get()).sourceSlotID, 2u);
    aafSlotID_t innerSoundSlot = SlotID(innerSlots[1].get());
    EXPECT_EQ(innerSoundSlot, 2u);
}

// The source has a picture in slot 1, so channel 1 is in slot 2 and channel 2 in slot 3. Two clips
// on one track each use a different channel, so the slot has to be worked out for each clip, not
// once for the track.
TEST(WriterCompositions, EachAudioClipFindsTheSlotOfItsOwnChannel)
{
    auto src = MakeFootage("10", "Dual", true, 2);
    src->SetMediaPath(u"/media/dual.mov");
    auto seq = MakeComposition("20", "Seq", 300);
    auto* a1 = new TessAAF::Track();
    a1->SetChannelType(0);
    a1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 0, 100, 0, {1}, 2)));
    a1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 100, 100, 0, {2}, 2))); // the same track, the other channel
    seq->AddAudioTrack(std::unique_ptr<AAF::Track>(a1));
    Written w(false, false, {src.get()}, {seq.get()});
    OpenedFile f(w.out);
    Ptr<IAAFMob> mob = f.Mob(w.Id("20"));
    auto sequence = SegmentAs<IAAFSequence>(Slots(mob.get())[1].get());
    ASSERT_TRUE(sequence);
    std::vector<aafSlotID_t> slots;
    std::vector<std::vector<aafUInt32>> channelIDs;
    aafUInt32 n = 0;
    sequence->CountComponents(&n);
    for (aafUInt32 i = 0; i < n; ++i) {
        Ptr<IAAFComponent> c;
        sequence->GetComponentAt(i, &c);
        Ptr<IAAFSourceClip> clip;
        // A sequence may also hold components that aren't source clips, such as fillers; only
        // source clips carry the references collected here.
        if (c->QueryInterface(IAAFSourceClip::kIID, clip.outv()) < 0)
            continue;
        slots.push_back(Ref(clip.get()).sourceSlotID);
        aafUInt32 count = 0;
        clip->CountChannelIDs(&count);
        std::vector<aafUInt32> ids(count);
        if (count)
            clip->GetChannelIDs(count, ids.data());
        channelIDs.push_back(ids);
    }
    EXPECT_EQ(slots, (std::vector<aafSlotID_t>{2, 3}));
    ASSERT_EQ(channelIDs.size(), 2u);
    // The list has four entries, the unused ones zero. The first is the slot number 3, not the
    // channel number 2.
    EXPECT_EQ(channelIDs[1], (std::vector<aafUInt32>{3, 0, 0, 0}));
}

// The subclip has a clip on its video track and an empty audio track. Only the first may become a
// slot, so exactly one is expected.
TEST(WriterCompositions, SubclipSlotsOnlyOverClips)
{
    auto src = MakeFootage("10", "Clip", true, 1);
    src->SetMediaPath(u"/media/clip.mov");
    auto sub = MakeComposition("40", "Sub", 100);
    sub->SetSubclip(true);
    auto* v = new TessAAF::Track();
    v->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 5, 100, 5)));
    sub->AddVideoTrack(std::unique_ptr<AAF::Track>(v));
    sub->AddAudioTrack(std::make_unique<TessAAF::Track>()); // no clip on it
    Written w(false, false, {src.get()});
    TestExporter& e = *w.exporter;
    (void)e;
    TempDir dir;
    TestExporter exporter(dir / "sub.aaf", false);
    ASSERT_TRUE(exporter.Create());
    ASSERT_EQ(exporter.WriteSource(*src), 0);
    // The subclip needs the mob id of its source, which exists only after WriteSource. So the
    // steps are done by hand here, as Written would write everything in one go.
    sub->SetSubclipSourceMobID(exporter.GetMobIDs().at(u"10"));
    ASSERT_EQ(exporter.WriteComposition(*sub), 0);
    ASSERT_EQ(exporter.CloseFile(), 0);
    OpenedFile f(dir / "sub.aaf");
    Ptr<IAAFMob> mob = f.Mob(exporter.GetMobIDs().at(u"40"));
    ASSERT_TRUE(mob);
    EXPECT_EQ(Slots(mob.get()).size(), 1u);
}

// ---- effects -----------------------------------------------------------------------------------------------

TEST(WriterEffects, GroupsInsideATimeWarpPlayTheSourceLength)
{
    // The clip takes 50 frames in the sequence but plays 100 frames of source. The speed effect is
    // the outer group and lasts 50; the blur is its input, before the time change, and must last
    // 100. A blur of 50 would cover only half the source that the speed effect takes in.
    auto src = MakeFootage("10", "Clip", true, 0, 1000);
    src->SetMediaPath(u"/media/clip.mov");
    auto seq = MakeComposition("20", "Seq", 50);
    auto* v = new TessAAF::Track();
    auto* clip = MakeClip("10", 0, 50, 0);
    clip->SetSourceLength(Frames(100)); // played at twice the speed
    clip->AddEffect(std::unique_ptr<AAF::Effect>(MakeEffect(kSpeed, "Speed", 1, 1)));
    auto* blur = MakeEffect(kBlur, "Blur");
    // A value type the file has no definition for. The parameter must be left out with a warning
    // while the blur itself is still written.
    AUID unknownType = MakeAUID(0x99999999, 0x99999999, 0x99999999, 0x99999999);
    auto* odd = MakeRational(kLevelParam, "Odd", 1, 2);
    odd->SetValueTypeID(unknownType);
    blur->AddParam(odd);
    clip->AddEffect(std::unique_ptr<AAF::Effect>(blur));
    v->AddLayer(std::unique_ptr<TessAAF::Layer>(clip));
    seq->AddVideoTrack(std::unique_ptr<AAF::Track>(v));
    Written w(false, false, {src.get()}, {seq.get()});
    EXPECT_NE(w.log.find("Cannot export parameter \"Odd\""), std::string::npos) << w.log;
    OpenedFile f(w.out);
    Ptr<IAAFMob> mob = f.Mob(w.Id("20"));
    // The path down to the effects is picture slot, nested scope, the track's segment, its
    // sequence and that sequence's first component, which must be the speed group.
    auto scope = SegmentAs<IAAFNestedScope>(Slots(mob.get())[0].get());
    ASSERT_TRUE(scope);
    Ptr<IAAFSegment> track;
    scope->GetSegmentAt(0, &track);
    Ptr<IAAFSequence> sequence = track.As<IAAFSequence>();
    Ptr<IAAFComponent> c;
    sequence->GetComponentAt(0, &c);
    Ptr<IAAFOperationGroup> speed = c.As<IAAFOperationGroup>();
    ASSERT_TRUE(speed);
    aafLength_t outer = 0, inner = 0;
    c->GetLength(&outer);
    Ptr<IAAFSegment> in;
    speed->GetInputSegmentAt(0, &in);
    Ptr<IAAFOperationGroup> blurGroup = in.As<IAAFOperationGroup>();
    ASSERT_TRUE(blurGroup);
    in.As<IAAFComponent>()->GetLength(&inner);
    EXPECT_EQ(outer, 50);
    EXPECT_EQ(inner, 100);
    // Starts at 1 so that a call that fails and leaves it untouched can't pass for a count of
    // zero.
    aafUInt32 params = 1;
    blurGroup->CountParameters(&params);
    EXPECT_EQ(params, 0u);
}

// A parameter whose value the file refuses (a Boolean of four bytes) is left out with a warning;
// the parameters after it are still written.
TEST(WriterEffects, ARefusedValueLeavesOutThatParameterOnly)
{
    auto src = MakeFootage("10", "Clip", true, 0, 1000);
    src->SetMediaPath(u"/media/clip.mov");
    auto seq = MakeComposition("20", "Seq", 50);
    auto* v = new TessAAF::Track();
    auto* clip = MakeClip("10", 0, 50, 0);
    auto* blur = MakeEffect(kBlur, "Blur");
    blur->AddParam(MakeRational(MakeAUID(0x1, 0x2, 0x3, 0x4), "Before", 1, 2));
    auto* flag = new AAF::ConstantParam();
    flag->SetParameterDefID(MakeAUID(0x5, 0x6, 0x7, 0x8));
    flag->SetValueTypeID(kAAFTypeID_Boolean);
    flag->SetName(u"Flag");
    // An AAF Boolean is a single byte, so the four bytes don't fit the type although the type
    // itself is known. The fault is in the value alone, unlike a parameter with an unknown type.
    const uint8_t fourBytes[4] = {1, 0, 0, 0};
    flag->SetValue(fourBytes, sizeof fourBytes);
    blur->AddParam(flag);
    blur->AddParam(MakeRational(MakeAUID(0x9, 0xa, 0xb, 0xc), "After", 3, 4));
    clip->AddEffect(std::unique_ptr<AAF::Effect>(blur));
    v->AddLayer(std::unique_ptr<TessAAF::Layer>(clip));
    seq->AddVideoTrack(std::unique_ptr<AAF::Track>(v));
    Written w(false, false, {src.get()}, {seq.get()});
    EXPECT_NE(w.log.find("Cannot export parameter \"Flag\" of effect \"Blur\""), std::string::npos) << w.log;

    // Reads the file back through the reader into a composition, so the parameters are checked as
    // a later import would see them. w must still be alive here, because the output lies in its
    // folder.
    ReadBack reader(w.out);
    ASSERT_TRUE(reader.Run()) << reader.log;
    const AAF::Composition* read = reader.Composition("Seq");
    ASSERT_NE(read, nullptr) << reader.log;
    ASSERT_EQ(read->GetVideoTracks().size(), 1u);
    auto clips = Clips(*read->GetVideoTracks()[0]);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(clips[0]->GetEffects().size(), 1u);
    std::vector<std::pair<int32_t, int32_t>> values;
    for (const AAF::Param* p : clips[0]->GetEffects()[0]->GetParams()) {
        auto* constant = dynamic_cast<const AAF::ConstantParam*>(p);
        // A rational is two 32-bit integers, 8 bytes in all. The size is checked before the copy
        // below, and a Boolean that had slipped through would fail here.
        ASSERT_TRUE(constant && constant->GetValueSize() == 8);
        int32_t v[2];
        std::memcpy(v, constant->GetValue(), sizeof v);
        values.emplace_back(v[0], v[1]);
    }
    // Both neighbours must survive in their original order: 1/2 from before the refused parameter
    // and 3/4 from after it. If writing stopped at the refusal, only the first pair would be left.
    EXPECT_EQ(values, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}}));
}

} // namespace
