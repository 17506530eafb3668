// The reader on small files of its own, each showing one behaviour where the plain reading of
// the design goes wrong: skipped mobs, gaps, exact positions, cycles, extraction failures,
// relinking by name, channel numbering, markers, clean-up.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Model/AAFMarker.h"
#include "Model/AudioHeaderCodec.h"
#include "Model/TimeConversion.h"
#include "ReaderFileBuilder.h"
#include "ReaderRecorder.h"

using namespace readertest;

namespace {

// Each test writes a small AAF file into its own temporary folder, runs a RecordingImporter on it,
// and checks the sources, compositions and log that the recorder kept.
class ReaderMends : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests below need no check
        // of their own.
        if (!LayerReads())
            GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    }
    fs::path File(const char* name) const { return dir.path / name; }
    std::u16string U(const fs::path& p) const { return U16(p.string()); }
    TempDir dir;
};

const aafRational_t k25{25, 1};
// Edit rate of the sound slots that count in samples, and the sample rate of the descriptors made
// here.
const aafRational_t k48k{48000, 1};

// A master mob "name" (id n) with one slot of the kind, on a file mob (id n + 100).
aafMobID_t SimpleMaster(FileBuilder& b, uint8_t n, const std::u16string& name, const aafUID_t& dd = kAAFDataDef_Picture)
{
    // The path leads nowhere, so the importer has nothing but the locator's text to work with. The
    // id n + 100 has to fit in a byte, so n may go up to 155.
    aafMobID_t file = b.FileMob(static_cast<uint8_t>(n + 100), dd, u"/nonexistent/" + name + u".mxf");
    SlotSpec s;
    s.dataDef = dd;
    s.target = file;
    return b.MasterMob(n, name, {s});
}

// Gives the first source of that name, or null when there is none, which the tests use to show
// that a mob was skipped. The caller does not own the result.
const AAF::Source* SourceNamed(const RecordingImporter& r, const std::string& name)
{
    for (const AAF::Source* s : r.AllSources())
        if (U8(s->GetName()) == name)
            return s;
    return nullptr;
}

} // namespace

TEST_F(ReaderMends, FailingCompositionMobIsSkippedAndThePassesGoOn)
{
    {
        // The builder has a block of its own so that it is gone before the importer opens the same
        // path. The other tests that write a file keep to this order too.
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Clip");
        // The failing composition is added before the good one, so a pass that gave up at the
        // first error would lose Good as well.
        auto bad = b.Composition(1, u"Bad");
        auto broken = b.Make<IAAFFiller>(kAAFClassID_Filler); // no data definition
        broken->SetLength(10);
        b.AddSlot(bad.get(), 1, FileBuilder::Seg(broken));
        ASSERT_EQ(b.header->AddMob(bad.get()), AAFRESULT_SUCCESS);
        auto good = b.Composition(2, u"Good");
        b.AddSlot(good.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 50, m))})));
        ASSERT_EQ(b.header->AddMob(good.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(r.Composition("Bad"), nullptr);
    ASSERT_NE(r.Composition("Good"), nullptr);
    // The warning has to name the mob, since the log is where the skipped composition can still be
    // seen.
    EXPECT_NE(r.log.find("Cannot read CompositionMob (MobName: \"Bad\""), std::string::npos) << r.log;
}

TEST_F(ReaderMends, FailingLastMasterMobIsSkippedWithoutFailingThePass)
{
    {
        FileBuilder b(U(File("t.aaf")));
        SimpleMaster(b, 10, u"Good");
        // The last flag leaves out the essence descriptor, which makes the master mob that refers
        // to this file mob unreadable.
        aafMobID_t noDescriptor = b.FileMob(120, kAAFDataDef_Sound, u"", false, false);
        SlotSpec s;
        s.target = noDescriptor;
        // Broken is added after Good, so its failure is the last result the pass sees.
        b.MasterMob(11, u"Broken", {s});
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    // The result of the last mob must not become the result of the pass: an error code here would
    // be negative although Good was read.
    EXPECT_GE(r.masterResult, 0);
    EXPECT_NE(SourceNamed(r, "Good"), nullptr);
    EXPECT_EQ(SourceNamed(r, "Broken"), nullptr);
    EXPECT_NE(r.log.find("Cannot read MasterMob (MobName: \"Broken\""), std::string::npos) << r.log;
}

TEST_F(ReaderMends, EmptySourceListsNeverReachTheHook)
{
    {
        FileBuilder b(U(File("t.aaf")));
        // A master mob of fillers only, and a subclip of a mob that is not in the file.
        auto master = b.Make<IAAFMasterMob>(kAAFClassID_MasterMob);
        master->SetMobID(FileBuilder::ID(10));
        master->SetName(u"Fillers");
        b.AddSlot(master.get(), 1, FileBuilder::Seg(b.Filler(kAAFDataDef_Sound, 100)));
        ASSERT_EQ(b.header->AddMob(master.get()), AAFRESULT_SUCCESS);
        auto sub = b.Composition(1, u"Orphan subclip");
        sub->SetUsageCode(kAAFUsage_SubClip);
        // No mob has id 99, so the subclip resolves to no media and its source list stays empty.
        b.AddSlot(sub.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 50, FileBuilder::ID(99))));
        ASSERT_EQ(b.header->AddMob(sub.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    ASSERT_EQ(r.sourceCalls.size(), 1u); // the placeholder only
    ASSERT_EQ(r.sourceCalls[0].size(), 1u);
    EXPECT_EQ(U8(r.sourceCalls[0][0]->GetName()), "Fillers");
    // Fillers say nothing about channels; the placeholder is expected to come with two.
    EXPECT_EQ(r.sourceCalls[0][0]->GetChannelCount(), 2u);
    EXPECT_EQ(r.Composition("Orphan subclip"), nullptr); // still a clip composition
}

TEST_F(ReaderMends, DroppedClipLeavesAGapAndAWarning)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Clip");
        auto comp = b.Composition(1, u"Seq");
        // The timecode sets 25 fps and starts at 90000 frames, which is one hour. Clip positions
        // still count from 0 at the start of the sequence.
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Timecode(150, 90000, 25)));
        // Three clips of 50 frames, of which the middle one refers to a mob that does not exist.
        // They lie at 0, 50 and 100.
        auto seq = b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 50, m)),
                                                    FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 50, FileBuilder::ID(99))),
                                                    FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 50, m))});
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(seq));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* c = r.Composition("Seq");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetVideoTracks().size(), 1u);
    auto clips = Clips(*c->GetVideoTracks()[0]);
    ASSERT_EQ(clips.size(), 2u);
    const int64_t frame = 10160640000; // ticks at 25/1
    EXPECT_EQ(clips[0]->GetStart(), 0);
    // The third clip stays at 100. If the dropped clip did not count, it would move up to 50 and
    // everything after it would be out of step with the other tracks.
    EXPECT_EQ(clips[1]->GetStart(), 100 * frame);
    EXPECT_EQ(c->GetVideoTracks()[0]->GetEndPosition(), 150 * frame);
    EXPECT_NE(r.log.find("Cannot find the media of clip"), std::string::npos) << r.log;
    // The warning gives the place of the gap in frames of the sequence, without the timecode
    // start.
    EXPECT_NE(r.log.find("Position: 50"), std::string::npos) << r.log;
}

// Sound slots at 48000/1 in a 25 fps composition keep their sample positions, transitions and
// clips of nested scopes too (they were once cut to the project's frames).
TEST_F(ReaderMends, TransitionsAndNestedClipsKeepTheirSamplePositions)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Sound", kAAFDataDef_Sound);
        auto comp = b.Composition(1, u"Seq");
        // At 25 fps one frame is 48000 / 25 = 1920 samples, the measure for the lengths below.
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Timecode(50, 0, 25)));
        // A transition overlaps both neighbours, so its length is taken off the total: 48000 +
        // 48000 - 9600 = 86400 samples.
        auto seq = b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 48000, m)),
                                                  FileBuilder::Comp(b.Transition(kAAFDataDef_Sound, 9600, 4800)),
                                                  FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 48000, m))});
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(seq), k48k);
        // The scope holds a bare source clip instead of a sequence, so the clip is reached by
        // another route than those on slot 2. It ends up on an audio track of its own.
        auto scope = b.Make<IAAFNestedScope>(kAAFClassID_NestedScope);
        scope->SetDataDef(b.DataDef(kAAFDataDef_Sound).get());
        scope->SetLength(24000);
        scope->AppendSegment(FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 24000, m)).get());
        b.AddSlot(comp.get(), 3, FileBuilder::Seg(scope), k48k);
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* c = r.Composition("Seq");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetAudioTracks().size(), 2u);
    const AAF::Track& track = *c->GetAudioTracks()[0];
    auto transitions = Transitions(track);
    ASSERT_EQ(transitions.size(), 1u);
    const int64_t sample = 5292000; // ticks at 48000/1
    // The transition begins 9600 samples before the first clip ends, 48000 - 9600 = 38400, which
    // is frame 20. The second clip starts at the same position.
    EXPECT_EQ(transitions[0]->GetStart(), 38400 * sample);
    EXPECT_EQ(transitions[0]->GetLength(), 9600 * sample);
    // The cut lies 4800 samples, or 2.5 frames, into the transition. Rounding to whole frames
    // would move it by half a frame, so this value shows whether samples are kept.
    EXPECT_EQ(transitions[0]->GetCutPoint(), 4800 * sample); // half a frame past frame 22
    auto clips = Clips(track);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1]->GetStart(), 38400 * sample);
    EXPECT_EQ(clips[1]->GetLength(), 48000 * sample);
    EXPECT_EQ(track.GetEndPosition(), 86400 * sample);
    auto nested = Clips(*c->GetAudioTracks()[1]);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0]->GetLength(), 24000 * sample); // 12.5 frames
}

TEST_F(ReaderMends, PositionsOfManyShortClipsDoNotDrift)
{
    const int n = 100;
    // The length is no whole number of frames on purpose. Rounded up to a frame each, 100 clips
    // would end at 192000 samples instead of 160100, an error that grows with every clip.
    const aafLength_t len = 1601; // 0.83 frames at 25 fps
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Sound", kAAFDataDef_Sound);
        auto comp = b.Composition(1, u"Seq");
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Timecode(100, 0, 25)));
        std::vector<Ptr<IAAFComponent>> clips;
        for (int i = 0; i < n; ++i)
            clips.push_back(FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, len, m)));
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, clips)), k48k);
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* c = r.Composition("Seq");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetAudioTracks().size(), 1u);
    auto clips = Clips(*c->GetAudioTracks()[0]);
    ASSERT_EQ(clips.size(), static_cast<size_t>(n));
    // The last clip starts at 99 * 1601 = 158499 samples. The product in ticks needs more than 32
    // bits; len is 64 bits wide and is multiplied in first, so the arithmetic is wide enough.
    EXPECT_EQ(clips.back()->GetStart(), (n - 1) * len * 5292000);
    EXPECT_EQ(c->GetAudioTracks()[0]->GetEndPosition(), n * len * 5292000);
    // Start and length are converted separately, so this checks that the two meet at the end of
    // the track without a tick between them.
    EXPECT_EQ(clips.back()->GetStart() + clips.back()->GetLength(), c->GetAudioTracks()[0]->GetEndPosition());
}

TEST_F(ReaderMends, AClipStandsOnItsTrackOnce)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Clip");
        auto comp = b.Composition(1, u"Seq");
        b.AddSlot(comp.get(), 3, FileBuilder::Seg(b.Timecode(70, 0, 25)));
        // A group with two source clip inputs, then a clip after it.
        auto group = b.Group(kAAFDataDef_Picture, 50,
                             {FileBuilder::Seg(b.Clip(kAAFDataDef_Picture, 50, m)),
                              FileBuilder::Seg(b.Clip(kAAFDataDef_Picture, 50, m, 1, 10))});
        auto seq = b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(group), FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 20, m))});
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(seq));
        // A group over a sequence of two clips: each clip in its own place.
        auto inner = b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 20, m)),
                                                      FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 30, m))});
        // Here the group has a single input that is itself a sequence, so its clips must be placed
        // one after the other and not both at the start of the group.
        auto overSequence = b.Group(kAAFDataDef_Picture, 50, {FileBuilder::Seg(inner)});
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(overSequence)})));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* c = r.Composition("Seq");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetVideoTracks().size(), 2u);
    auto first = Clips(*c->GetVideoTracks()[0]);
    // One clip for the group and one for the clip behind it. The second input must not appear as a
    // clip of its own.
    ASSERT_EQ(first.size(), 2u);
    // Source start 0 shows that the first input was the one placed; the group itself is kept as an
    // effect on that clip.
    EXPECT_EQ(first[0]->GetSourceStart(), 0);
    EXPECT_EQ(first[0]->GetEffectCount(), 1u);
    const int64_t frame = 10160640000; // ticks at 25/1
    // The group takes up its 50 frames once. Had both inputs advanced the position, this clip
    // would start at 100 and the track would end at 120.
    EXPECT_EQ(first[1]->GetStart(), 50 * frame);
    EXPECT_EQ(c->GetVideoTracks()[0]->GetEndPosition(), 70 * frame);
    auto second = Clips(*c->GetVideoTracks()[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->GetStart(), 0);
    EXPECT_EQ(second[0]->GetLength(), 20 * frame);
    EXPECT_EQ(second[1]->GetStart(), 20 * frame);
    EXPECT_EQ(second[1]->GetLength(), 30 * frame);
}

TEST_F(ReaderMends, CyclesInScopesAndSourceChainsEnd)
{
    {
        FileBuilder b(U(File("t.aaf")));
        // Two file mobs that refer to each other, without locators.
        for (uint8_t n : {20, 21}) {
            auto mob = b.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
            mob->SetMobID(FileBuilder::ID(n));
            auto pcm = b.Make<IAAFPCMDescriptor>(kAAFClassID_PCMDescriptor);
            pcm->SetSampleRate(k48k);
            mob->SetEssenceDescriptor(pcm.As<IAAFEssenceDescriptor>().get());
            // Mob 20 points to 21 and mob 21 back to 20, so a walk along the source chain comes
            // round to where it began.
            b.AddSlot(mob.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 100, FileBuilder::ID(n == 20 ? 21 : 20))));
            ASSERT_EQ(b.header->AddMob(mob.get()), AAFRESULT_SUCCESS);
        }
        SlotSpec s;
        s.target = FileBuilder::ID(20);
        aafMobID_t m = b.MasterMob(10, u"Looped", {s});
        // A nested scope whose second segment refers to the first, which refers to itself.
        auto comp = b.Composition(1, u"Seq");
        // Makes a new reference at each call, as two segments each need their own. The check is an
        // EXPECT because an ASSERT cannot be used in a lambda that returns a value.
        auto ref = [&] {
            auto r = b.Make<IAAFScopeReference>(kAAFClassID_ScopeReference);
            EXPECT_EQ(r->Initialize(b.DataDef(kAAFDataDef_Sound).get(), 0, 1), AAFRESULT_SUCCESS);
            r->SetLength(50);
            return r;
        };
        auto scope = b.Make<IAAFNestedScope>(kAAFClassID_NestedScope);
        scope->SetDataDef(b.DataDef(kAAFDataDef_Sound).get());
        scope->SetLength(50);
        // One reference sits inside a group and the other inside a sequence, so the cycle has to
        // be noticed through both kinds of segment.
        scope->AppendSegment(FileBuilder::Seg(b.Group(kAAFDataDef_Sound, 50, {FileBuilder::Seg(ref())})).get());
        scope->AppendSegment(FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(ref())})).get());
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(scope));
        // An ordinary clip on the looped master mob makes the composition pass meet the source
        // chain as well as the scope.
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 50, m))})));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    // That Run comes back at all is the main point: following either cycle without a stop would
    // not end.
    ASSERT_TRUE(r.Run());
    ASSERT_NE(SourceNamed(r, "Looped"), nullptr);
    // The chain has no tape mob, so the walk must end with an empty name and not with a guess.
    EXPECT_TRUE(SourceNamed(r, "Looped")->GetTapeName().empty());
    ASSERT_NE(r.Composition("Seq"), nullptr);
}

namespace {

// Builds a 16-bit stereo WAVE file at 48000 Hz in memory. With 4 bytes to a sample frame,
// dataBytes should be a multiple of 4; 4000 gives 1000 frames.
std::vector<uint8_t> WaveBytes(size_t dataBytes)
{
    // 44 bytes are 36 for the RIFF and format part and 8 for the header of the data chunk, which
    // is why the second call writes at offset 36.
    std::vector<uint8_t> out(44);
    uint32_t n = 0;
    BuildWAVEHeader(out.data(), static_cast<uint32_t>(dataBytes), 16, 2, 48000, n);
    BuildWAVEDataChunkHeader(out.data() + 36, static_cast<uint32_t>(dataBytes), n);
    // The bytes follow a pattern that repeats after 256 of them, so lost or shifted data shows in
    // a comparison.
    for (size_t i = 0; i < dataBytes; ++i)
        out.push_back(static_cast<uint8_t>(i * 13));
    return out;
}

// A master mob whose sound is embedded: WAVE essence with a WAVE descriptor, or PCM with a
// codec that is neither WAVE nor AIFC.
void EmbeddedMaster(FileBuilder& b, const std::vector<uint8_t>& essence, bool otherCodec)
{
    // The file mob comes first, then its essence data, then the master mob that refers to it by id
    // 20. The ASSERT macros return without a value, so the function has to be void.
    auto file = b.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
    file->SetMobID(FileBuilder::ID(20));
    Ptr<IAAFFileDescriptor> fd;
    if (otherCodec) {
        auto pcm = b.Make<IAAFPCMDescriptor>(kAAFClassID_PCMDescriptor);
        auto codec = b.Make<IAAFCodecDef>(kAAFClassID_CodecDefinition);
        EXPECT_EQ(codec.As<IAAFDefObject>()->Initialize(kTestCodecID, u"Other", u"Other"), AAFRESULT_SUCCESS);
        // The codec definition goes into the dictionary before the descriptor refers to it.
        EXPECT_EQ(b.dict->RegisterCodecDef(codec.get()), AAFRESULT_SUCCESS);
        fd = pcm.As<IAAFFileDescriptor>();
        EXPECT_EQ(fd->SetCodecDef(codec.get()), AAFRESULT_SUCCESS);
    } else {
        fd = b.Make<IAAFWAVEDescriptor>(kAAFClassID_WAVEDescriptor).As<IAAFFileDescriptor>();
    }
    fd->SetSampleRate(k48k);
    file->SetEssenceDescriptor(fd.As<IAAFEssenceDescriptor>().get());
    b.AddSlot(file.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 1000, aafMobID_t{}, 0)), k48k);
    ASSERT_EQ(b.header->AddMob(file.get()), AAFRESULT_SUCCESS);
    auto data = b.Make<IAAFEssenceData>(kAAFClassID_EssenceData);
    // This ties the bytes to the file mob, which is how they can be found again from the slot of
    // the master mob.
    ASSERT_EQ(data->Initialize(file.get()), AAFRESULT_SUCCESS);
    aafUInt32 written = 0;
    ASSERT_EQ(data->Write(aafUInt32(essence.size()), essence.data(), &written), AAFRESULT_SUCCESS);
    ASSERT_EQ(b.header->AddEssenceData(data.get()), AAFRESULT_SUCCESS);
    SlotSpec s;
    s.target = FileBuilder::ID(20);
    s.rate = k48k;
    b.MasterMob(10, u"Embedded", {s});
}

} // namespace

TEST_F(ReaderMends, ExtractionThatCannotWriteLeavesAPlaceholder)
{
    std::vector<uint8_t> essence = WaveBytes(4000);
    {
        FileBuilder b(U(File("t.aaf")));
        EmbeddedMaster(b, essence, false);
        b.Save();
    }
    {
        RecordingImporter r(File("t.aaf"));
        r.questions.answers = {true};
        // The folder does not exist, so the file cannot be created although the question was
        // answered with yes.
        r.questions.savePaths = {U(File("no such folder") / "x.wav")};
        ASSERT_TRUE(r.Run());
        const AAF::Source* s = SourceNamed(r, "Embedded");
        // The failed write must not cost the source: it stays in the list with an empty path, so
        // clips can still refer to it.
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->GetMediaPath().empty());
        EXPECT_NE(r.log.find("Cannot extract the embedded audio"), std::string::npos) << r.log;
    }
    {
        RecordingImporter r(File("t.aaf"));
        r.questions.answers = {true};
        // The same file with a path that can be written. It shows that the failure above came from
        // the path and not from the essence.
        r.questions.savePaths = {U(File("x.wav"))};
        ASSERT_TRUE(r.Run());
        const AAF::Source* s = SourceNamed(r, "Embedded");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(U8(s->GetMediaPath()), File("x.wav").string());
        EXPECT_EQ(s->GetChannelCount(), 2u);
        std::ifstream in(File("x.wav"), std::ios::binary);
        std::vector<uint8_t> written(std::istreambuf_iterator<char>(in), {});
        // A single WAVE record is written out byte for byte, its 44 header bytes included.
        EXPECT_EQ(written, essence);
    }
}

namespace {

// A master mob with one sound slot per essence, each on its own file mob with a WAVE descriptor.
void EmbeddedRecords(FileBuilder& b, const std::vector<std::vector<uint8_t>>& essences)
{
    std::vector<SlotSpec> slots;
    for (size_t i = 0; i < essences.size(); ++i) {
        // File mobs take the ids from 20 up and slots the ids from 1 up, so record 0 is mob 20 on
        // slot 1 and record 1 is mob 21 on slot 2. Id 10 belongs to the master mob.
        uint8_t n = static_cast<uint8_t>(20 + i);
        auto file = b.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
        file->SetMobID(FileBuilder::ID(n));
        auto fd = b.Make<IAAFWAVEDescriptor>(kAAFClassID_WAVEDescriptor).As<IAAFFileDescriptor>();
        fd->SetSampleRate(k48k);
        file->SetEssenceDescriptor(fd.As<IAAFEssenceDescriptor>().get());
        b.AddSlot(file.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 1000, aafMobID_t{}, 0)), k48k);
        ASSERT_EQ(b.header->AddMob(file.get()), AAFRESULT_SUCCESS);
        auto data = b.Make<IAAFEssenceData>(kAAFClassID_EssenceData);
        ASSERT_EQ(data->Initialize(file.get()), AAFRESULT_SUCCESS);
        aafUInt32 written = 0;
        ASSERT_EQ(data->Write(aafUInt32(essences[i].size()), essences[i].data(), &written), AAFRESULT_SUCCESS);
        ASSERT_EQ(b.header->AddEssenceData(data.get()), AAFRESULT_SUCCESS);
        SlotSpec s;
        s.slotID = static_cast<aafSlotID_t>(i + 1);
        s.target = FileBuilder::ID(n);
        s.rate = k48k;
        slots.push_back(s);
    }
    b.MasterMob(10, u"Embedded", slots);
}

// Like WaveBytes but with one channel, so a sample takes 2 bytes. The seed shifts the pattern,
// which lets two records be told apart.
std::vector<uint8_t> MonoWave(size_t samples, uint8_t seed)
{
    std::vector<uint8_t> out(44);
    uint32_t n = 0;
    BuildWAVEHeader(out.data(), static_cast<uint32_t>(samples * 2), 16, 1, 48000, n);
    BuildWAVEDataChunkHeader(out.data() + 36, static_cast<uint32_t>(samples * 2), n);
    for (size_t i = 0; i < samples * 2; ++i)
        out.push_back(static_cast<uint8_t>(seed + i * 3));
    return out;
}

} // namespace

TEST_F(ReaderMends, EmbeddedRecordsInterleaveAndBadHeadersAreRefused)
{
    // With seeds 1 and 100 the two records differ by 99 at every data byte, so swapped or doubled
    // channels cannot pass the comparison below.
    auto left = MonoWave(1000, 1), right = MonoWave(1000, 100);
    {
        FileBuilder b(U(File("two.aaf")));
        EmbeddedRecords(b, {left, right});
        b.Save();
    }
    {
        RecordingImporter r(File("two.aaf"));
        r.questions.answers = {true};
        r.questions.savePaths = {U(File("two.wav"))};
        ASSERT_TRUE(r.Run());
        const AAF::Source* s = SourceNamed(r, "Embedded");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetChannelCount(), 2u);
        std::ifstream in(File("two.wav"), std::ios::binary);
        std::vector<uint8_t> wav(std::istreambuf_iterator<char>(in), {});
        // Two records of 2000 data bytes become one stereo file: one header of 44 bytes and 4000
        // bytes of sound.
        ASSERT_EQ(wav.size(), 44u + 4000u);
        uint16_t bits = 0, channels = 0;
        uint32_t rate = 0, size = 0;
        uint64_t offset = 0;
        bool ext = false;
        ASSERT_EQ(ParseWAVEHeader(wav.data(), wav.size(), bits, channels, rate, offset, size, ext), 0);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(size, 4000u);
        // Steps of 111 take in ten frames, among them the first, 0, and the last, 999.
        for (size_t k = 0; k < 1000; k += 111) {
            // A stereo frame is 4 bytes, left sample first, while a mono sample is 2. For k = 111
            // the left byte at 266 must be at 488 and the right one at 490. The low byte of each
            // sample is compared.
            EXPECT_EQ(wav[44 + 4 * k], left[44 + 2 * k]);
            EXPECT_EQ(wav[44 + 4 * k + 2], right[44 + 2 * k]);
        }
    }
    // A header with "fmt " but no "data" chunk: nothing is extracted, a warning says why.
    auto headless = MonoWave(10, 1);
    // Cutting at 36 bytes takes away the header of the data chunk together with all samples.
    headless.resize(36);
    {
        FileBuilder b(U(File("bad.aaf")));
        EmbeddedRecords(b, {headless});
        b.Save();
    }
    RecordingImporter r(File("bad.aaf"));
    r.questions.answers = {true};
    r.questions.savePaths = {U(File("bad.wav"))};
    ASSERT_TRUE(r.Run());
    const AAF::Source* s = SourceNamed(r, "Embedded");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->GetMediaPath().empty());
    // The refusal has to come before the output is opened, or an empty or partial file would be
    // left behind at the chosen path.
    EXPECT_FALSE(fs::exists(File("bad.wav")));
    EXPECT_NE(r.log.find("Cannot extract the embedded audio"), std::string::npos) << r.log;
}

TEST_F(ReaderMends, UnsupportedEmbeddedCodecGivesOneMasterClip)
{
    {
        FileBuilder b(U(File("t.aaf")));
        EmbeddedMaster(b, WaveBytes(400), true);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    // Giving up on the codec must not report the mob a second time: one call, with the name of the
    // master mob.
    ASSERT_EQ(r.sourceCalls.size(), 1u);
    EXPECT_EQ(U8(r.sourceCalls[0][0]->GetName()), "Embedded");
    EXPECT_NE(r.log.find("neither AIFC nor WAVE"), std::string::npos) << r.log;
}

TEST_F(ReaderMends, RelinkingComparesTheWholeFileName)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t file = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/media/clip.wav");
        SlotSpec s;
        s.target = file;
        b.MasterMob(10, u"Clip", {s});
        b.Save();
    }
    // The name ends in clip.wav, so a comparison of the ending alone would take it for the missing
    // file. The temporary stream closes at the end of the statement, before the importer looks.
    std::ofstream(File("xclip.wav")) << "not it";
    {
        RecordingImporter r(File("t.aaf"));
        // The yes is ready so that a wrong offer would be accepted and show up in the media path.
        r.questions.answers = {true};
        ASSERT_TRUE(r.Run());
        // No match means no question, and the path of the locator stays as it was.
        EXPECT_TRUE(r.questions.asked.empty());
        ASSERT_NE(SourceNamed(r, "Clip"), nullptr);
        EXPECT_EQ(U8(SourceNamed(r, "Clip")->GetMediaPath()), "/nonexistent/media/clip.wav");
    }
    fs::create_directories(File("sub"));
    // This one differs from the wanted name in case alone and lies a folder deeper, so the search
    // must ignore case and go into subfolders. The wrong candidate is still there.
    std::ofstream(File("sub") / "CLIP.wav") << "this one";
    {
        RecordingImporter r(File("t.aaf"));
        r.questions.answers = {true};
        ASSERT_TRUE(r.Run());
        // One question for the one missing file; the yes then replaces the path with that of the
        // file found, in its own spelling.
        EXPECT_EQ(r.questions.asked.size(), 1u);
        EXPECT_EQ(U8(SourceNamed(r, "Clip")->GetMediaPath()), (File("sub") / "CLIP.wav").string());
    }
}

TEST_F(ReaderMends, ALocatorWithoutFileNameIsNotRelinked)
{
    {
        FileBuilder b(U(File("t.aaf")));
        // The path ends in a slash, so nothing is left after the folder. An empty name must not be
        // searched for, as it could match any file.
        aafMobID_t file = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/media/");
        SlotSpec s;
        s.target = file;
        b.MasterMob(10, u"Clip", {s});
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    r.questions.answers = {true};
    ASSERT_TRUE(r.Run());
    EXPECT_TRUE(r.questions.asked.empty());
    ASSERT_NE(SourceNamed(r, "Clip"), nullptr);
    // The path is passed on unchanged, since there was nothing to replace it with.
    EXPECT_EQ(U8(SourceNamed(r, "Clip")->GetMediaPath()), "/nonexistent/media/");
}

namespace {

// Makes the folder search public, so that the test can call it directly without importing a file.
class FolderSearch : public RecordingImporter {
public:
    using RecordingImporter::RecordingImporter;
    using Importer::FindMediaInFolder;
};

} // namespace

TEST_F(ReaderMends, EachFolderTreeIsListedOncePerImport)
{
    fs::create_directories(File("one/deep"));
    fs::create_directories(File("two"));
    std::ofstream(File("one/deep") / "a.wav") << "a";
    // The AAF file is not written here: the search is called alone and the file is not opened.
    FolderSearch r(File("t.aaf"));
    EXPECT_EQ(U8(r.FindMediaInFolder(u"a.wav", U(File("one")))), (File("one/deep") / "a.wav").string());
    // The listing of the first folder must not answer for the second, so listings have to be kept
    // apart by folder.
    EXPECT_TRUE(r.FindMediaInFolder(u"a.wav", U(File("two"))).empty());
    // A file added later to the first tree is not seen: its listing was kept, not made again.
    std::ofstream(File("one/deep") / "b.wav") << "b";
    EXPECT_TRUE(r.FindMediaInFolder(u"b.wav", U(File("one"))).empty());
    // The listing of the first tree is still in use after another folder has been searched.
    EXPECT_EQ(U8(r.FindMediaInFolder(u"a.wav", U(File("one")))), (File("one/deep") / "a.wav").string());
}

TEST_F(ReaderMends, TextLocatorFirstDoesNotDropTheMasterMob)
{
    {
        FileBuilder b(U(File("t.aaf")));
        // The file mob is given a text locator and an empty path, so the first locator met has no
        // file to offer.
        aafMobID_t file = b.FileMob(20, kAAFDataDef_Sound, u"", true);
        SlotSpec s;
        s.target = file;
        b.MasterMob(10, u"Noted", {s});
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    // A locator that names no file is to be passed over; it must not count as an error that drops
    // the whole mob.
    EXPECT_NE(SourceNamed(r, "Noted"), nullptr);
    EXPECT_EQ(r.log.find("Cannot read MasterMob"), std::string::npos) << r.log;
}

TEST_F(ReaderMends, SubclipStartIsReadForEachMob)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Clip", kAAFDataDef_Sound);
        Ptr<IAAFClassDef> cls;
        ASSERT_EQ(b.dict->LookupClassDef(kAAFClassID_CompositionMob, &cls), AAFRESULT_SUCCESS);
        Ptr<IAAFTypeDef> int64;
        ASSERT_EQ(b.dict->LookupTypeDef(kAAFTypeID_Int64, &int64), AAFRESULT_SUCCESS);
        Ptr<IAAFPropertyDef> begin;
        // The property is not sure to be in the dictionary, so it is registered when the lookup
        // fails. Either way begin is set for the loop below.
        if (cls->LookupPropertyDef(kSubclipBeginID, &begin) < 0) {
            ASSERT_EQ(cls->RegisterOptionalPropertyDef(kSubclipBeginID, u"SubclipBegin", int64.get(), &begin),
                      AAFRESULT_SUCCESS);
        }
        // The mob with the property comes first. A start left over from it would then turn up in
        // the second mob, which has none.
        for (uint8_t n : {1, 2}) {
            auto sub = b.Composition(n, n == 1 ? u"With start" : u"Without start");
            sub->SetUsageCode(kAAFUsage_SubClip);
            b.AddSlot(sub.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 50, m, 1, n == 1 ? 100 : 0)));
            if (n == 1) {
                int64_t start = 100;
                Ptr<IAAFPropertyValue> value;
                // The 8 is the size in bytes of the 64-bit start value.
                ASSERT_EQ(int64.As<IAAFTypeDefInt>()->CreateValue(&start, 8, &value), AAFRESULT_SUCCESS);
                ASSERT_EQ(sub->SetPropertyValue(begin.get(), value.get()), AAFRESULT_SUCCESS);
            }
            ASSERT_EQ(b.header->AddMob(sub.get()), AAFRESULT_SUCCESS);
        }
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    // The cast gives null both when the source is missing and when it is of another type, so the
    // checks below cover the two cases.
    auto* with = dynamic_cast<const TessAAF::Footage*>(SourceNamed(r, "With start"));
    auto* without = dynamic_cast<const TessAAF::Footage*>(SourceNamed(r, "Without start"));
    ASSERT_NE(with, nullptr);
    ASSERT_NE(without, nullptr);
    // 100 frames at 25 fps, which is four seconds.
    EXPECT_EQ(with->GetClipIn().GetTicks(), UnitsToTicks(100, Rational{25, 1}));
    EXPECT_EQ(without->GetClipIn().GetTicks(), 0);
}

TEST_F(ReaderMends, ChannelsAreNumberedPerSource)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t f1 = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/f1.wav");
        aafMobID_t f2 = b.FileMob(21, kAAFDataDef_Sound, u"/nonexistent/f2.wav");
        std::vector<SlotSpec> slots;
        for (aafSlotID_t id = 1; id <= 4; ++id) {
            SlotSpec s;
            s.slotID = id;
            // Odd slots go to the first file and even slots to the second, so f1 has slots 1 and 3
            // and f2 has slots 2 and 4.
            s.target = id % 2 ? f1 : f2;
            slots.push_back(s);
        }
        b.MasterMob(10, u"Interleaved", slots);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    ASSERT_EQ(r.sourceCalls.size(), 1u);
    ASSERT_EQ(r.sourceCalls[0].size(), 2u);
    for (const AAF::Source* s : r.sourceCalls[0]) {
        SCOPED_TRACE(U8(s->GetMediaPath()));
        EXPECT_EQ(s->GetChannelCount(), 2u);
        // Each file counts its own channels from 0. A count running over the whole mob would give
        // 0 and 2 for one file and 1 and 3 for the other.
        EXPECT_EQ(s->GetChannelIDs(), (std::vector<uint32_t>{0, 1}));
    }
    MobID master;
    aafMobID_t id = FileBuilder::ID(10);
    // The map is keyed by the model's own id type, so the bytes of the AAF id are copied over;
    // this relies on both having the same layout.
    std::memcpy(static_cast<void*>(&master), &id, sizeof master);
    // Four slots over two files still make 2, the channels of a single source, not the sum.
    EXPECT_EQ(r.GetChannelCountMap().at(master), 2u);
}

TEST_F(ReaderMends, OnlyPictureAndSoundSlotsCarryMedia)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t fs = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/s.wav");
        aafMobID_t fd = b.FileMob(21, kAAFDataDef_Data, u"/nonexistent/d.bin");
        // A sound slot and a data slot in one master mob, each on its own file mob.
        SlotSpec sound, data;
        sound.target = fs;
        data.slotID = 2;
        data.dataDef = kAAFDataDef_Data;
        data.target = fd;
        aafMobID_t m = b.MasterMob(10, u"Mixed", {sound, data});
        auto comp = b.Composition(1, u"Seq");
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 50, m))})));
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Sequence(kAAFDataDef_Data, {FileBuilder::Comp(b.Clip(kAAFDataDef_Data, 50, m, 2))})));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    ASSERT_EQ(r.sourceCalls.size(), 1u);
    // The file behind the data slot gives no source, although it has a locator like the other.
    EXPECT_EQ(r.sourceCalls[0].size(), 1u);
    ASSERT_NE(r.Composition("Seq"), nullptr);
    // The clip on the data slot must not be taken for sound, and the rest of the composition is
    // still read.
    EXPECT_EQ(r.Composition("Seq")->GetAudioTracks().size(), 1u);
}

TEST_F(ReaderMends, ChannelIDsOutOfRangeArePassedOver)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t f1 = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/f1.wav");
        SlotSpec a, z;
        a.target = f1;
        z.slotID = 2;
        z.target = f1;
        // Physical numbers count from 1, so 0 is below the range and yields no channel.
        z.physical = 0;
        aafMobID_t m = b.MasterMob(10, u"Clip", {a, z});
        auto comp = b.Composition(1, u"Seq");
        auto clip = b.Clip(kAAFDataDef_Sound, 50, m);
        // Three ids on a master mob with two sound slots: 9 is above the range, whichever way it
        // is looked up.
        const aafUInt32 ids[] = {2, 1, 9};
        ASSERT_EQ(clip->SetChannelIDs(3, ids), AAFRESULT_SUCCESS);
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(clip)})));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* c = r.Composition("Seq");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetAudioTracks().size(), 1u);
    auto clips = Clips(*c->GetAudioTracks()[0]);
    ASSERT_EQ(clips.size(), 1u);
    // One id remains and is given as 0, since the model counts channels from 0. Ids out of range
    // are dropped without failing the clip.
    EXPECT_EQ(clips[0]->GetChannelIDs(), (std::vector<uint32_t>{0}));
}

TEST_F(ReaderMends, MarkersCountInTheirEventSlotsEditRate)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Clip");
        auto comp = b.Composition(1, u"Seq");
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 200, m))})));
        auto marker = b.Make<IAAFCommentMarker>(kAAFClassID_CommentMarker);
        marker->SetDataDef(b.DataDef(kAAFDataDef_Timecode).get());
        marker->SetLength(1);
        // The position counts in units of the event slot, which runs at 50 per second, while the
        // picture slot next to it counts in frames.
        marker->SetPosition(100);
        marker->SetComment(u"half way");
        auto ev = b.Make<IAAFEventMobSlot>(kAAFClassID_EventMobSlot);
        ev->SetEditRate(aafRational_t{50, 1});
        ev->SetSlotID(1000);
        ev->SetPhysicalNum(1);
        ASSERT_EQ(ev->SetSegment(marker.As<IAAFSegment>().get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(comp->AppendSlot(ev.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* c = r.Composition("Seq");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetMarkers().size(), 1u);
    // There are 254016000000 ticks to a second, so 100 units of 1/50 second make 508032000000.
    // Read at 25 per second, the marker would land at four seconds.
    EXPECT_EQ(c->GetMarkers()[0]->GetPosition(), 100 * (254016000000LL / 50)); // two seconds
    EXPECT_EQ(U8(c->GetMarkers()[0]->GetComment()), "half way");
}

namespace {

// Clips and tracks alive at the moment. CountingImporter has them made as the counted types, so
// objects that are created but not placed show up here.
int gLiveClips = 0;
int gLiveTracks = 0;
struct CountedClip : AAF::Clip {
    CountedClip() { ++gLiveClips; }
    ~CountedClip() override { --gLiveClips; }
};
struct CountedTrack : AAF::Track {
    CountedTrack() { ++gLiveTracks; }
    ~CountedTrack() override { --gLiveTracks; }
};
// Replaces the factories for clips and tracks. The importer deletes the objects through the base
// types, whose virtual destructors keep the counts right.
class CountingImporter : public RecordingImporter {
public:
    using RecordingImporter::RecordingImporter;
    std::unique_ptr<AAF::Clip> NewClip() override { return std::make_unique<CountedClip>(); }
    std::unique_ptr<AAF::Track> NewTrack() override { return std::make_unique<CountedTrack>(); }
};

} // namespace

TEST_F(ReaderMends, ClipsAndTracksNotPlacedAreDeleted)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t m = SimpleMaster(b, 10, u"Clip");
        auto comp = b.Composition(1, u"Seq");
        auto missing = FileBuilder::ID(99);
        // Two clips without media, one plain and one inside a group, and then one that can be
        // placed. The first two are to be dropped, each on its own path through the reader.
        b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Picture, {FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 50, missing)),
                                                                                  FileBuilder::Comp(b.Group(kAAFDataDef_Picture, 50, {FileBuilder::Seg(b.Clip(kAAFDataDef_Picture, 50, missing))})),
                                                                                  FileBuilder::Comp(b.Clip(kAAFDataDef_Picture, 50, m))})));
        auto scope = b.Make<IAAFNestedScope>(kAAFClassID_NestedScope);
        scope->SetDataDef(b.DataDef(kAAFDataDef_Picture).get());
        scope->SetLength(50);
        // The only clip of this scope has no media either, so the track made for slot 2 stays
        // empty.
        scope->AppendSegment(FileBuilder::Seg(b.Clip(kAAFDataDef_Picture, 50, missing)).get());
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(scope));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    {
        CountingImporter r(File("t.aaf"));
        ASSERT_TRUE(r.Run());
        const AAF::Composition* c = r.Composition("Seq");
        ASSERT_NE(c, nullptr);
        // The empty track of slot 2 is not added to the composition, so it has to be deleted by
        // the reader.
        EXPECT_EQ(c->GetVideoTracks().size(), 1u);
        EXPECT_EQ(gLiveClips, 1);  // the one placed clip
        EXPECT_EQ(gLiveTracks, 1); // the one track added
    }
    // With the importer gone the placed clip and its track must be gone too. A count below 0 would
    // mean that something was deleted twice.
    EXPECT_EQ(gLiveClips, 0);
    EXPECT_EQ(gLiveTracks, 0);
}
